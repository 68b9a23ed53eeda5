#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-program timing of drive against a baseline program.

The baseline is any program of the same behaviour: an older build of drive,
or another implementation. Writes a data directory and the typed input of
three sessions, runs one visit through checkout on it with the candidate (a
shop in use: the files a checkout appends to exist), then runs the candidate
and the baseline in pairs, the order alternating from pair to pair, each run
in a fresh copy of that data, standard output and error to /dev/null. Prints
the medians, their ratio, the median of the ratios of the pairs and the peak
resident memory of each program.

All of this is done on each place given with --dossier, by default twice: on
a disk (the directory holding the candidate program, a build tree) and on a
tmpfs where one is mounted (/dev/shm), where the saves' fsync costs nothing.

  python3 bench/comparer.py BASELINE [--drive build/drive] [--tours 15] [--sessions visite]
                                     [--dossier DIR]... [--cle] [--plancher-cat]

With --cle the shop signs its records (DRIVE_CLE, a key made by drive
--creer-cle): every checkout then signs its record.

With --plancher-cat the baseline is `cat` (BASELINE names it, /bin/cat say)
of the very bytes the candidate writes in that session, captured once: the
floor of a session that does nothing but write its output.

The three sessions:
  client   a customer fills a 100-line cart, then asks for 20,000 summaries;
  liste    the manager lists the 100-article catalogue 20,000 times;
  visite   a three-line visit: customer 1, no budget, two limits, leave, answer 0.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

NB_ARTICLES = 100
RESUMES = 20000
LISTES = 20000


def articles():
    lignes = []
    for i in range(1, NB_ARTICLES + 1):
        poids = (i * 37 % 2000) / 100 + 0.25
        volume = (i * 53 % 3000) / 100 + 0.5
        prix = (i * 71 % 5000) / 100 + 0.99
        lignes.append(f"\t {i}\t  {poids:.2f}\t {volume:.2f}\t {prix:.2f}\n")
    return "".join(lignes)


def ecrire_donnees(dossier):
    donnee = os.path.join(dossier, "donnee")
    os.makedirs(donnee, exist_ok=True)
    with open(os.path.join(donnee, "articles.txt"), "w") as f:
        f.write(articles())
    with open(os.path.join(donnee, "client.txt"), "w") as f:
        f.write("1 0.00 0\n2 12.50 0\n3 5.00 1\n")
    with open(os.path.join(donnee, "mdp.txt"), "w") as f:
        f.write("sdwurq 3")  # "patron" shifted by 3


def saisies():
    panier = "".join(f"3\n{i}\n{1 + i % 9}\n" for i in range(1, NB_ARTICLES + 1))
    # Limits no cart of this catalogue reaches: every summary is the plain one.
    client = "2\n1\n0\n100000\n100000\n" + panier + "1\n" * RESUMES + "9\n0\n"
    liste = "1\npatron\n" + "1\n" * LISTES + "12\n"
    visite = "2\n1\n0\n100\n50\n9\n0\n"
    return {"client": client, "liste": liste, "visite": visite}


# A small timer in C: it forks and runs the program itself, so that neither
# Python's start-up nor Python's memory (which a child spawned from Python
# reports as its own peak) is in the figures. Prints "seconds maxrss_kib".
CHRONO_C = r"""
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  int entree = open(argv[2], O_RDONLY), nul = open("/dev/null", O_WRONLY);
  if (entree < 0 || nul < 0 || chdir(argv[3]) != 0) return 2;
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(entree, 0); dup2(nul, 1); dup2(nul, 2);
    argv[3] = argv[1];  /* the program's name, then its own arguments */
    execv(argv[1], argv + 3);
    _exit(127);
  }
  int statut; struct rusage u;
  if (pid < 0 || wait4(pid, &statut, 0, &u) < 0) return 2;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  printf("%.9f %ld\n", (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9, u.ru_maxrss);
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 3;
}
"""


def compiler_chrono(dossier):
    source = os.path.join(dossier, "chrono.c")
    binaire = os.path.join(dossier, "chrono")
    with open(source, "w") as f:
        f.write(CHRONO_C)
    subprocess.run(["cc", "-O2", "-o", binaire, source], check=True)
    return binaire


def executer(chrono, programme, donnees, fichier_saisie, travail, arguments=()):
    """One run in a fresh copy of the data: (wall seconds, peak RSS in KiB)."""
    shutil.rmtree(travail, ignore_errors=True)
    shutil.copytree(donnees, travail)
    r = subprocess.run([chrono, programme, fichier_saisie, travail, *arguments],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"{programme} ended with status {r.returncode}")
    secondes, rss = r.stdout.split()
    return float(secondes), int(rss)


def systeme_de_fichiers(chemin):
    """The type of the file system holding `chemin`, as /proc/mounts names it."""
    chemin = os.path.realpath(chemin)
    meilleur, genre = "", "?"
    try:
        with open("/proc/self/mounts") as f:
            for ligne in f:
                champs = ligne.split()
                point = champs[1].replace("\\040", " ")
                dedans = chemin == point or chemin.startswith(point.rstrip("/") + "/")
                if dedans and len(point) >= len(meilleur):
                    meilleur, genre = point, champs[2]
    except OSError:
        pass
    return genre


def dossiers_par_defaut(drive):
    """A disk, then a tmpfs where there is one."""
    dossiers = [os.path.dirname(drive)]
    for candidat in ["/dev/shm", os.environ.get("XDG_RUNTIME_DIR", "")]:
        if candidat and os.access(candidat, os.W_OK) and systeme_de_fichiers(candidat) == "tmpfs":
            dossiers.append(candidat)
            break
    else:
        print("(no tmpfs mounted here: the disk only)")
    return dossiers


def ecrire_saisie(dossier, session):
    fichier = os.path.join(dossier, session + ".txt")
    with open(fichier, "w") as f:
        f.write(saisies()[session])
    return fichier


def comparer(args, programmes, dossier):
    with tempfile.TemporaryDirectory(prefix="drive-comparer-", dir=dossier) as tmp:
        donnees = os.path.join(tmp, "donnees")
        ecrire_donnees(donnees)
        if args.cle:
            cle = os.path.join(tmp, "cle.pem")
            subprocess.run([programmes["drive"], "--creer-cle=" + cle], cwd=donnees, check=True,
                           capture_output=True)
            os.environ["DRIVE_CLE"] = cle
        travail = os.path.join(tmp, "travail")
        chrono = compiler_chrono(tmp)
        # A shop in use: one visit has already gone through checkout, so the
        # files a checkout adds to (the sales journal, where there is one)
        # exist, as after the first sale.
        executer(chrono, programmes["drive"], donnees, ecrire_saisie(tmp, "visite"), travail)
        shutil.rmtree(donnees)
        shutil.copytree(travail, donnees)
        signe = ", every record signed" if args.cle else ""
        print(f"\n{dossier} ({systeme_de_fichiers(tmp)}{signe})")
        print(f"{'session':8} {'drive ms':>10} {'baseline ms':>12} {'ratio':>7} {'paires':>7}"
              f" {'drive KiB':>10} {'baseline KiB':>13}")
        choisies = args.sessions.split(",")
        for session in saisies():
            if session not in choisies:
                continue
            fichier = ecrire_saisie(tmp, session)
            arguments = {nom: () for nom in programmes}
            if args.plancher_cat:
                # The candidate's output of this session, for cat to write again.
                sortie = os.path.join(tmp, session + ".sortie")
                shutil.rmtree(travail, ignore_errors=True)
                shutil.copytree(donnees, travail)
                with open(fichier) as entree, open(sortie, "wb") as f:
                    subprocess.run([programmes["drive"]], stdin=entree, stdout=f,
                                   stderr=subprocess.DEVNULL, cwd=travail, check=True)
                arguments["baseline"] = (sortie,)
            tours = args.tours * (10 if session == "visite" else 1)
            temps = {nom: [] for nom in programmes}
            memoire = {nom: 0 for nom in programmes}
            for tour in range(tours):
                # Alternate which one goes first, so neither always runs warm.
                ordre = list(programmes) if tour % 2 == 0 else list(reversed(programmes))
                for nom in ordre:
                    duree, rss = executer(chrono, programmes[nom], donnees, fichier, travail,
                                          arguments[nom])
                    temps[nom].append(duree)
                    memoire[nom] = max(memoire[nom], rss)
            m = {nom: statistics.median(v) * 1000 for nom, v in temps.items()}
            paires = statistics.median(d / b for d, b in zip(temps["drive"], temps["baseline"]))
            print(f"{session:8} {m['drive']:10.3f} {m['baseline']:12.3f}"
                  f" {m['drive'] / m['baseline']:7.3f} {paires:7.3f} {memoire['drive']:10d}"
                  f" {memoire['baseline']:13d}", flush=True)


def main():
    racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parseur = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parseur.add_argument("baseline", help="the program to compare with")
    parseur.add_argument("--drive", default=os.path.join(racine, "build", "drive"))
    parseur.add_argument("--tours", type=int, default=15, help="paired runs per session")
    parseur.add_argument("--sessions", default="client,liste,visite",
                         help="the sessions to run, separated by commas")
    parseur.add_argument("--dossier", action="append", default=None,
                         help="where the data is written, once per place to measure (default: "
                              "the candidate's directory, then /dev/shm when it is a tmpfs)")
    parseur.add_argument("--cle", action="store_true",
                         help="the candidate signs every record with a key (DRIVE_CLE)")
    parseur.add_argument("--plancher-cat", action="store_true",
                         help="the baseline (cat) writes the candidate's own output of each "
                              "session again")
    args = parseur.parse_args()
    programmes = {"drive": os.path.abspath(args.drive), "baseline": os.path.abspath(args.baseline)}
    for nom, chemin in programmes.items():
        if not os.access(chemin, os.X_OK):
            sys.exit(f"{nom}: {chemin} is not an executable")
    for dossier in args.dossier or dossiers_par_defaut(programmes["drive"]):
        comparer(args, programmes, dossier)


if __name__ == "__main__":
    main()
