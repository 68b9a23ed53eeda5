// SPDX-License-Identifier: GPL-3.0-or-later
// The real program killed at every step of its saves: every file is wholly
// its old or wholly its new content, and the next session cleans up after
// the interrupted one and saves normally.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::Issue;
using essai::Lancement;

const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\nzz\n";  // partly read: the save keeps a backup
const std::string MDP = "sdwurq 3";                       // "patron"
// An article, a customer and a new password, then both saves.
const std::string SESSION = "1\npatron\n5\n60 1 1 1\n8\n7\n11\n0\nhibou\nhibou\n2\n12\n";
const char* const FICHIERS[] = {"articles.txt", "client.txt", "client.txt.bak", "mdp.txt"};

using Etat = std::map<std::string, std::optional<std::string>>;

Etat etat() {
  Etat r;
  for (const char* nom : FICHIERS) {
    const fs::path chemin = fs::path("donnee") / nom;
    if (!fs::exists(chemin)) {
      r[nom] = std::nullopt;
      continue;
    }
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    r[nom] = s.str();
  }
  return r;
}

// Names in donnee/ other than the data files and the lock.
std::set<std::string> debris() {
  std::set<std::string> r;
  for (const auto& entree : fs::directory_iterator("donnee")) {
    const std::string nom = entree.path().filename();
    bool connu = nom == ".verrou" || nom == "evenements.txt";
    for (const char* f : FICHIERS) connu = connu || nom == f;
    if (!connu) r.insert(nom);
  }
  return r;
}

void preparer(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", MDP);
}

TEST(Coupure, ToutFichierEstLAncienOuLeNouveau) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  Etat ancien;
  Etat nouveau;
  {
    DossierDonnees d;
    preparer(d);
    ancien = etat();
    Lancement l;
    l.saisie = SESSION;
    l.dossier = d.racine();
    ASSERT_EQ(essai::lancerProgramme(l).statut, 0);
    nouveau = etat();
  }
  for (const char* nom : FICHIERS) ASSERT_NE(ancien[nom], nouveau[nom]) << nom;

  int coupures = 0;
  int avecDebris = 0;
  for (const char* appel : {"openat", "fchmod", "write", "fsync", "close", "rename"}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(appel) + " n°" + std::to_string(n));
      DossierDonnees d;
      preparer(d);
      Lancement l;
      l.saisie = SESSION;
      l.devant = {"strace",
                  "-f",
                  "-qq",
                  "-o",
                  "/dev/null",
                  "-e",
                  std::string("trace=") + appel,
                  "-e",
                  std::string("inject=") + appel + ":signal=KILL:when=" + std::to_string(n)};
      l.dossier = d.racine();
      if (essai::lancerProgramme(l).statut == 0) break;  // past the last call
      ASSERT_LT(n, 500);
      ++coupures;
      const Etat apres = etat();
      for (const char* nom : FICHIERS) {
        EXPECT_TRUE(apres.at(nom) == ancien[nom] || apres.at(nom) == nouveau[nom]) << nom;
      }
      if (!debris().empty()) ++avecDebris;

      // The next session: cleans up, loads, saves.
      const bool nouveauMdp = apres.at("mdp.txt") == nouveau["mdp.txt"];
      const essai::Issue suite = essai::lancerProgramme(
          {.dossier = d.racine(),
           .saisie = std::string("1\n") + (nouveauMdp ? "hibou" : "patron") + "\n12\n"});
      EXPECT_EQ(suite.statut, 0);
      const std::string fin = "Sauvegarde des clients effectuée.\nAu revoir !\n";
      EXPECT_TRUE(suite.combine.size() >= fin.size() &&
                  suite.combine.compare(suite.combine.size() - fin.size(), fin.size(), fin) == 0)
          << suite.combine;
      EXPECT_EQ(debris(), std::set<std::string>{});
    }
  }
  // The kills did land inside the saves, some between a temporary file's
  // creation and its rename.
  EXPECT_GT(coupures, 20);
  EXPECT_GT(avecDebris, 0);
}

// Stopped by a signal in the middle of a save, the program removes its
// temporary file itself before it ends.
TEST(Coupure, SignalPendantUneSauvegardeNeLaissePasDeDebris) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  // Each save syncs its temporary file, then the directory; the events log
  // syncs the login (and its new name), the password change and the save:
  // calls 3, 6, 8 and 10 are the temporary files of mdp.txt, articles.txt,
  // the backup, client.txt.
  for (const char* quand : {"3", "6", "8", "10"}) {
    SCOPED_TRACE(quand);
    DossierDonnees d;
    preparer(d);
    Lancement l;
    l.saisie = SESSION;
    l.devant = {"strace",      "-f",        "-qq",
                "-o",          "/dev/null", "-e",
                "trace=fsync", "-e",        std::string("inject=fsync:signal=TERM:when=") + quand};
    l.dossier = d.racine();
    const Issue r = essai::lancerProgramme(l);
    EXPECT_TRUE(r.signal == SIGTERM || r.statut == 128 + SIGTERM) << r.statut << " " << r.signal;
    const std::string fin = "\nInterruption : le programme s'arrête sans enregistrer.\n";
    ASSERT_GE(r.combine.size(), fin.size());
    EXPECT_EQ(r.combine.substr(r.combine.size() - fin.size()), fin);
    EXPECT_EQ(debris(), std::set<std::string>{});
    EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);  // saved last, never reached
  }
}

}  // namespace
