// SPDX-License-Identifier: GPL-3.0-or-later
// Two servers, one shop: a primary with a synchronous standby, the primary
// killed while tills run, the standby promoted. The tills' connection string
// names both hosts (target_session_attrs=read-write).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/grappe.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::lireFichier;

constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n4 7.00 0\n5 1.00 0\n6 2.00 0\n";
constexpr std::string_view REESSAI = "Réessayer l'enregistrement ? (1 pour Oui, 0 pour Non) : ";

std::size_t occurrences(const std::string& texte, std::string_view motif) {
  std::size_t n = 0;
  for (std::size_t i = texte.find(motif); i != std::string::npos;
       i = texte.find(motif, i + motif.size())) {
    ++n;
  }
  return n;
}

// One session of the real program on `base`: `saisie` typed at once, `fin`
// (the answer that starts the save) after a pause of `pause`, then "1"
// (retry) after a pause each time the save fails, as a cashier would while
// the servers change over. Gives what it printed.
std::string seance(const fs::path& dossier, const std::string& base, const std::string& saisie,
                   const std::string& fin, std::chrono::milliseconds pause) {
  ::signal(SIGPIPE, SIG_IGN);  // a session that stopped early reads no more
  int entree[2];
  int sortie[2];
  if (::pipe2(entree, O_CLOEXEC) != 0 || ::pipe2(sortie, O_CLOEXEC) != 0) return {};
  const std::string argument = "--base=" + base;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(entree[0], 0);
    ::dup2(sortie[1], 1);
    ::dup2(sortie[1], 2);
    if (::chdir(dossier.c_str()) != 0) ::_exit(127);
    ::execl(DRIVE_BINAIRE, DRIVE_BINAIRE, argument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(entree[0]);
  ::close(sortie[1]);
  std::string recu;
  bool ouverte =
      ::write(entree[1], saisie.data(), saisie.size()) == static_cast<ssize_t>(saisie.size());
  std::size_t reponses = 0;
  bool finie = false;
  const auto debut = std::chrono::steady_clock::now();
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < limite) {
    pollfd p{.fd = sortie[0], .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 20) > 0) {
      char tampon[4096];
      const ssize_t n = ::read(sortie[0], tampon, sizeof tampon);
      if (n <= 0) break;
      recu.append(tampon, static_cast<std::size_t>(n));
    }
    if (ouverte && !finie && std::chrono::steady_clock::now() - debut >= pause) {
      finie = true;
      ouverte = ::write(entree[1], fin.data(), fin.size()) == static_cast<ssize_t>(fin.size());
    }
    if (ouverte && occurrences(recu, REESSAI) > reponses) {
      ++reponses;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ouverte = reponses < 60 && ::write(entree[1], "1\n", 2) == 2;
      if (!ouverte) ::close(entree[1]);
    }
  }
  if (ouverte) ::close(entree[1]);
  ::close(sortie[0]);
  ::kill(pid, SIGKILL);  // only when it outlived the bound
  ::waitpid(pid, nullptr, 0);
  return recu;
}

struct Poste {
  int client;
  std::string saisie;   // up to the deduction question, whose answer saves
  int faites = 0;       // checkouts the till showed as done (their commit acknowledged)
  int tentees = 0;      // sessions run
  int faitesApres = 0;  // done, in sessions started once the standby was promoted
};

TEST(LourdBaseBascule, PrimaireTueEtSecoursPromuSansPerdreUnPaiement) {
  EXIGER_GRAPPE();
  essai::Grappe primaire;
  ASSERT_TRUE(primaire.prete()) << primaire.raison();
  const std::string uriPrimaire = primaire.nouvelleBase();
  const std::string nom = uriPrimaire.substr(uriPrimaire.rfind('=') + 1);
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  ASSERT_EQ(essai::lancerProgramme({.dossier = d.racine(),
                                    .arguments = {"--base=" + uriPrimaire, "--initialiser-base"},
                                    .saisie = ""})
                .statut,
            0);
  essai::Grappe secours(primaire, true);
  ASSERT_TRUE(secours.prete()) << secours.raison();
  // Commits wait for the standby from now on (set after the copy, so the
  // standby, once promoted, waits for none).
  ASSERT_EQ(
      primaire.sql(primaire.uri("postgres"), "ALTER SYSTEM SET synchronous_standby_names = '*'"),
      "");
  ASSERT_EQ(primaire.sql(primaire.uri("postgres"), "SELECT pg_reload_conf()"), "t");
  bool synchrone = false;
  for (int i = 0; i < 500 && !synchrone; ++i) {
    synchrone = primaire.sql(primaire.uri("postgres"),
                             "SELECT sync_state FROM pg_stat_replication") == "sync";
    if (!synchrone) ::usleep(20000);
  }
  ASSERT_TRUE(synchrone) << "the standby never became synchronous";

  const std::string deux = "host=" + primaire.dossier() + "," + secours.dossier() +
                           " port=5432 user=drive dbname=" + nom +
                           " target_session_attrs=read-write";
  std::vector<Poste> postes;
  for (const int client : {2, 4, 5, 6}) {
    postes.push_back(
        {client, "2\n" + std::to_string(client) + "\n0\n100\n100\n3\n1\n2\n3\n2\n1\n9\n"});
  }
  std::atomic<bool> bascule{false};
  std::vector<std::thread> fils;
  for (Poste& p : postes) {
    fils.emplace_back([&, &poste = p] {
      // Sessions go on until a while after the changeover.
      int apres = 0;
      while (apres < 3 && poste.tentees < 40) {
        const bool promu = bascule;
        if (promu) ++apres;
        // The save starts 0 to 300 ms after the session's data is loaded.
        const std::string r =
            seance(d.racine(), deux, poste.saisie, "0\n",
                   std::chrono::milliseconds((poste.client * 37 + poste.tentees * 71) % 300));
        ++poste.tentees;
        if (r.find("Payement effectué.") != std::string::npos && r.ends_with("Au revoir !\n") &&
            r.find("Fin de la saisie") == std::string::npos) {
          ++poste.faites;
          if (promu) ++poste.faitesApres;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(primaire.arreter());
  ASSERT_TRUE(secours.promouvoir());
  bascule = true;
  for (std::thread& f : fils) f.join();

  // The new primary holds every checkout a till showed as done, once.
  const std::string uriSecours = secours.uri(nom);
  ASSERT_EQ(essai::lancerProgramme({.dossier = d.racine(),
                                    .arguments = {"--base=" + uriSecours, "--exporter=copie"},
                                    .saisie = ""})
                .statut,
            0);
  const auto lignes = essai::champsDuJournal(lireFichier(d.racine() / "copie/donnee/journal.txt"));
  essai::verifierChaine(lignes);
  const essai::Issue verification =
      essai::lancerProgramme({.dossier = d.racine(),
                              .arguments = {"--base=" + uriSecours, "-j"},
                              .saisie = "",
                              .fluxSepares = true});
  EXPECT_EQ(verification.statut, 0) << verification.erreur;
  std::map<int, int> ventes;
  std::map<int, std::string> potApres;
  std::map<int, std::string> pots = {{2, "12.50"}, {4, "7.00"}, {5, "1.00"}, {6, "2.00"}};
  for (const auto& l : lignes) {
    ASSERT_TRUE(essai::vente(l));
    ASSERT_EQ(l[2], "PAIEMENT");
    const int client = std::stoi(l[3]);
    ++ventes[client];
    // Each record starts from the pot the previous one left.
    EXPECT_EQ(l[9], pots[client]) << "record " << l[0];
    pots[client] = l[12];
  }
  int faites = 0;
  for (const Poste& p : postes) {
    SCOPED_TRACE("customer " + std::to_string(p.client));
    faites += p.faites;
    EXPECT_GE(ventes[p.client], p.faites);
    EXPECT_LE(ventes[p.client], p.tentees);
    // The till's sessions went on, on the new primary.
    EXPECT_GT(p.faitesApres, 0);
  }
  EXPECT_GT(faites, 4) << "no till got through";
  // The register holds the pots the records leave.
  const std::string registre = lireFichier(d.racine() / "copie/donnee/client.txt");
  EXPECT_EQ(registre, "1 0.00 0\n2 " + pots[2] + " 0\n3 5.00 1\n4 " + pots[4] + " 0\n5 " + pots[5] +
                          " 0\n6 " + pots[6] + " 0\n");
}

}  // namespace
