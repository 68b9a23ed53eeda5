// SPDX-License-Identifier: GPL-3.0-or-later
// Two sessions completing the same unfinished checkout at once, the
// manager's and the customer's own, one of them killed at every system
// call: the sale's pot reaches the register once, however the other went
// on and whatever the next sessions find.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/stockage/horloge.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;

const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
const std::string MDP = "sdwurq 3";  // "patron"
// Customer 2 buys ten (3.25 of credit): its pot goes from 12.50 to 15.75.
const std::string ACHAT_2 = "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n";
// Its next visit completes that (15.75), buys ten more (19.00) and spends
// 6.50: the pot is 12.50 again, the one from before the lost sale.
const std::string VISITE_2 = "2\n2\n0\n100\n100\n3\n1\n10\n9\n1\n6.5\n";
const std::string RESPONSABLE = "1\npatron\n12\n";

essai::Issue lancer(const fs::path& racine, const std::string& saisie) {
  essai::Lancement l;
  l.saisie = saisie;
  l.dossier = racine;
  return essai::lancerProgramme(l);
}

// Every recorded sale's pot is in the register, and no sale is completed
// twice.
void verifierRegistre(const DossierDonnees& d) {
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  essai::verifierChaine(lignes);
  std::map<int, std::string> derniers;
  std::map<std::string, int> reprises;
  for (const auto& c : lignes) {
    if (!essai::vente(c)) continue;
    if (c[2] == "PAIEMENT" || c[2] == "REFUS") derniers[std::stoi(c[3])] = c[12];
    if (c[2] == "REPRISE") ++reprises[c[4]];
  }
  for (const auto& [vente, n] : reprises) EXPECT_EQ(n, 1) << "vente " << vente;
  const std::string registre = d.lire("donnee/client.txt");
  for (const auto& [client, p] : derniers) {
    EXPECT_EQ(essai::cagnotteDuRegistre(registre, client), p) << "client " << client << "\n"
                                                              << registre;
  }
}

// Kills the manager's login (`tuerResponsable`) or the customer's visit at
// the n-th call of each system call named, for every n, the other session
// running at once; then the manager and the customer come again.
int couperPartout(const std::vector<std::string>& appels, bool tuerResponsable) {
  int tuees = 0;
  for (const std::string& appel : appels) {
    // The other session may take the sale first and cut this one short:
    // past the last call only when three runs in a row end by themselves.
    int entieres = 0;
    for (int n = 1; entieres < 3; ++n) {
      SCOPED_TRACE(appel + " n°" + std::to_string(n) +
                   (tuerResponsable ? " (responsable)" : " (client)"));
      DossierDonnees d;
      d.ecrire("donnee/articles.txt", ARTICLES);
      d.ecrire("donnee/client.txt", CLIENTS);
      d.ecrire("donnee/mdp.txt", MDP);
      {
        essai::ConsoleMemoire cm(ACHAT_2);
        HorlogeFixe horloge(1797944709);
        EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
      }
      d.ecrire("donnee/client.txt", CLIENTS);  // the rename lost

      essai::Lancement l;
      l.saisie = tuerResponsable ? RESPONSABLE : VISITE_2;
      l.devant = {"strace",
                  "-f",
                  "-qq",
                  "-o",
                  "/dev/null",
                  "-e",
                  "trace=" + appel,
                  "-e",
                  "inject=" + appel + ":signal=KILL:when=" + std::to_string(n)};
      // The traced program starts slower: the manager, untraced, comes a
      // little after it, at times that vary, so that both orders are seen.
      std::thread autre([&] {
        if (!tuerResponsable) std::this_thread::sleep_for(std::chrono::milliseconds(25 * (n % 8)));
        lancer(d.racine(), tuerResponsable ? VISITE_2 : RESPONSABLE);
      });
      l.dossier = d.racine();
      const essai::Issue r = essai::lancerProgramme(l);
      autre.join();
      entieres = r.signal == 0 ? entieres + 1 : 0;
      EXPECT_LT(n, 400);
      if (n >= 400) break;
      if (r.signal != 0) ++tuees;
      // What the kill left is never a pot given twice.
      const std::string registre = d.lire("donnee/client.txt");
      const std::string p = essai::cagnotteDuRegistre(registre, 2);
      EXPECT_TRUE(p == "12.50" || p == "15.75" || p == "19.00") << registre;
      // The next sessions finish what was left.
      EXPECT_EQ(lancer(d.racine(), RESPONSABLE).statut, 0);
      EXPECT_EQ(lancer(d.racine(), "2\n2\n0\n100\n100\n9\n0\n").statut, 0);
      verifierRegistre(d);
      for (const auto& entree : fs::directory_iterator("donnee")) {
        EXPECT_EQ(entree.path().filename().string().find(".ecriture-drive-"), std::string::npos);
      }
    }
  }
  return tuees;
}

TEST(CoupureReprise, DeuxSessionsCompletentLaMemeVente) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  EXPECT_GE(couperPartout({"rename", "fsync"}, true), 4);
  EXPECT_GE(couperPartout({"rename", "fsync"}, false), 3);
}

TEST(LourdCoupureReprise, AChaqueAppelDeLUneOuLAutre) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  const std::vector<std::string> appels = {"openat", "read",   "pread64",  "write", "pwrite64",
                                           "fsync",  "close",  "rename",   "fcntl", "flock",
                                           "lseek",  "fchmod", "ftruncate"};
  EXPECT_GT(couperPartout(appels, true), 40);
  EXPECT_GT(couperPartout(appels, false), 40);
}

}  // namespace
