// SPDX-License-Identifier: GPL-3.0-or-later
// Unfinished checkouts completed by two sessions at once, the manager's and
// the customer's own: each sale is completed once, whatever the timing,
// and even when the customer's visit brings the pot back to where it was
// before that sale.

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

using essai::DossierDonnees;

constexpr int CLIENTS = 40;
const std::string ARTICLES = "\t 1\t  1.00\t 1.00\t 10.00\n";  // 1.00 of credit
const std::string MDP = "sdwurq 3";                            // "patron"

std::string registre() {
  std::string r;
  for (int i = 1; i <= CLIENTS; ++i) r += std::to_string(i) + " 5.00 0\n";
  return r;
}

// Customer N buys one article and pays: its pot goes from 5.00 to 6.00.
std::string achat(int client) {
  return "2\n" + std::to_string(client) + "\n0\n100\n100\n3\n1\n1\n9\n0\n";
}
// The visit that completes the last one (6.00), buys one (7.00) and spends
// 2.00 of it: the pot is 5.00 again, the one from before the lost sale.
std::string visiteRetourAuPot(int client) {
  return "2\n" + std::to_string(client) + "\n0\n100\n100\n3\n1\n1\n9\n1\n2\n";
}

std::size_t occurrences(const std::string& texte, const std::string& motif) {
  std::size_t n = 0;
  for (std::size_t i = texte.find(motif); i != std::string::npos; i = texte.find(motif, i + 1)) {
    ++n;
  }
  return n;
}

essai::Issue lancer(const DossierDonnees& d, const std::string& saisie) {
  essai::Lancement l;
  l.saisie = saisie;
  l.dossier = d.racine();
  return essai::lancerProgramme(l);
}

// One try: every customer's sale recorded and its pot lost (as a kill at
// the register's rename leaves it), then the manager's login and the last
// customer's visit at once. Gives whether the last customer's sale was
// completed more than once.
void essayer(int essai) {
  SCOPED_TRACE("essai " + std::to_string(essai));
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", registre());
  d.ecrire("donnee/mdp.txt", MDP);
  for (int i = 1; i <= CLIENTS; ++i) {
    essai::ConsoleMemoire cm(achat(i));
    HorlogeFixe horloge(1797944709);
    ASSERT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
  }
  d.ecrire("donnee/client.txt", registre());  // every rename lost

  essai::Issue responsable;
  std::thread gestion([&] { responsable = lancer(d, "1\npatron\n12\n"); });
  const essai::Issue visite = lancer(d, visiteRetourAuPot(CLIENTS));
  gestion.join();
  ASSERT_EQ(visite.statut, 0) << visite.combine;
  ASSERT_EQ(responsable.statut, 0) << responsable.combine;

  const std::string journal = d.lire("donnee/journal.txt");
  const auto lignes = essai::champsDuJournal(journal);
  essai::verifierChaine(lignes);
  // Each sale completed once, by one session or the other.
  std::map<std::string, int> reprises;
  std::map<int, std::string> derniers;  // each customer's last pot in the journal
  for (const auto& c : lignes) {
    if (!essai::vente(c)) continue;
    if (c[2] == "REPRISE") ++reprises[c[4]];
    if (c[2] == "PAIEMENT" || c[2] == "REFUS") derniers[std::stoi(c[3])] = c[12];
  }
  ASSERT_EQ(reprises.size(), static_cast<std::size_t>(CLIENTS)) << journal;
  for (const auto& [vente, n] : reprises) EXPECT_EQ(n, 1) << "vente " << vente;
  const std::string notice = "Attention : la vente n°" + std::to_string(CLIENTS) + " du client " +
                             std::to_string(CLIENTS) + " n'avait pas";
  EXPECT_EQ(occurrences(responsable.combine + visite.combine, notice), 1u)
      << responsable.combine << visite.combine;
  // The register holds every customer's last sale, the last one's visit
  // included.
  const std::string apres = d.lire("donnee/client.txt");
  EXPECT_EQ(essai::cagnotteDuRegistre(apres, CLIENTS), "5.00") << apres;
  for (const auto& [client, p] : derniers)
    EXPECT_EQ(essai::cagnotteDuRegistre(apres, client), p) << "client " << client;
}

TEST(CourseReprise, ResponsableEtClientEnMemeTemps) {
  for (int i = 1; i <= 4; ++i) essayer(i);
}

TEST(LourdCourseReprise, ResponsableEtClientEnMemeTempsEnBoucle) {
  for (int i = 1; i <= 40; ++i) essayer(i);
}

}  // namespace
