// SPDX-License-Identifier: GPL-3.0-or-later
// The power cut at every disk call of a checkout and of the manager's save,
// on the disk in memory: what was not synced is lost, then the next sessions
// run on what is left. And a full disk or an I/O error at every call: the
// session reports it and nothing stored is wrong. Milliseconds a run, where
// the kill-based tests start the program at every step.

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/disque/memoire.h"
#include "app/disque/pannes.h"
#include "app/interface/accueil.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
const std::string MDP = "sdwurq 3";  // "patron"
// Customer 3 looks and pays nothing: the journal exists, as in a shop.
const std::string VISITE_3 = "2\n3\n0\n100\n100\n9\n";
// Customer 2 buys ten of article 1 and pays: its pot goes from 12.50 to 15.75.
const std::string ACHAT_2 = "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n";
const std::string VISITE_1 = "2\n1\n0\n100\n100\n9\n0\n";
const std::string VISITE_2 = "2\n2\n0\n100\n100\n9\n0\n";
const std::string RESPONSABLE = "1\npatron\n12\n";

struct Session {
  int statut;
  essai::Journal journal;
};

// One whole session on `disque`.
Session session(Disque& disque, const std::string& saisie) {
  essai::ConsoleMemoire cm(saisie);
  essai::HorlogeSansAttente horloge;
  StockageTexte stockage(cm.console, horloge, disque);
  const int statut = demarrer(cm.console, stockage);
  return {statut, cm.resultat()};
}

std::string lire(const DisqueMemoire& disque, const std::string& chemin) {
  return disque.contenu(chemin).value_or("");
}

// The last sale (PAIEMENT or REFUS) of each customer in the journal: its
// final pot.
std::map<int, std::string> dernieresVentes(const std::string& journal) {
  std::map<int, std::string> r;
  for (const auto& champs : essai::champsDuJournal(journal)) {
    if (essai::vente(champs) && (champs[2] == "PAIEMENT" || champs[2] == "REFUS")) {
      r[std::stoi(champs[3])] = champs[12];
    }
  }
  return r;
}

int reprises(const std::string& journal, int client) {
  int n = 0;
  for (const auto& champs : essai::champsDuJournal(journal)) {
    if (essai::vente(champs) && champs[2] == "REPRISE" && champs[3] == std::to_string(client)) ++n;
  }
  return n;
}

void sansDebris(const DisqueMemoire& disque) {
  for (const std::string& nom : disque.noms("donnee")) {
    EXPECT_EQ(nom.find(".ecriture-drive-"), std::string::npos) << nom;
  }
}

// A shop's data after a first visit, as a restart finds it.
void preparerCaisse(DisqueMemoire& disque) {
  disque.poser("donnee/articles.txt", ARTICLES);
  disque.poser("donnee/client.txt", CLIENTS);
  disque.poser("donnee/mdp.txt", MDP, 0600);
  ASSERT_EQ(session(disque, VISITE_3).statut, 0);
  disque.couperCourant();
  ASSERT_FALSE(lire(disque, "donnee/journal.txt").empty()) << "a first sale lost to a power cut";
}

const std::string ERREUR_JOURNAL =
    "\033[31mERREUR : Le journal des ventes n'a pas pu être écrit.\033[0m\n";

// What the sessions after a failed or cut checkout of customer 2 must find:
// a whole register, then, once that customer's or the manager's session ran,
// every recorded sale's pot in it, once, and a journal that verifies. A
// checkout that said its record could not be written still saved its pot.
void verifierCaisse(DisqueMemoire& disque, bool parLeClient, const essai::Journal& dit = {}) {
  const std::string registre = lire(disque, "donnee/client.txt");
  const std::string pot = essai::cagnotteDuRegistre(registre, 2);
  ASSERT_TRUE(pot == "12.50" || pot == "15.75") << registre;
  ASSERT_EQ(std::count(registre.begin(), registre.end(), '\n'), 3) << registre;
  // The pot of customer 2's last sale recorded, if any.
  const auto ventes = dernieresVentes(lire(disque, "donnee/journal.txt"));
  const bool sansEnregistrement = dit.erreur.find(ERREUR_JOURNAL) != std::string::npos;
  const std::string attendu =
      ventes.contains(2) ? ventes.at(2) : (sansEnregistrement ? pot : "12.50");

  // Another customer's session neither completes nor disturbs the sale.
  const Session autre = session(disque, VISITE_1);
  EXPECT_EQ(autre.statut, 0);
  EXPECT_EQ(autre.journal.sortie.find("Attention : la vente"), std::string::npos);
  EXPECT_EQ(essai::cagnotteDuRegistre(lire(disque, "donnee/client.txt"), 2), pot);

  const Session suite = session(disque, parLeClient ? VISITE_2 : RESPONSABLE);
  EXPECT_EQ(suite.statut, 0) << suite.journal.erreur;
  const std::string apres = lire(disque, "donnee/client.txt");
  const std::string journal = lire(disque, "donnee/journal.txt");
  EXPECT_EQ(essai::cagnotteDuRegistre(apres, 2), attendu) << suite.journal.erreur;
  EXPECT_LE(reprises(journal, 2), 1);
  for (const auto& [client, final] : dernieresVentes(journal)) {
    EXPECT_EQ(essai::cagnotteDuRegistre(apres, client), final) << "client " << client;
  }
  essai::verifierChaine(essai::champsDuJournal(journal));
  sansDebris(disque);
}

// The calls a run of `saisie` makes, once the data is prepared, by name,
// and what it printed.
struct Appels {
  std::vector<std::string> noms;
  essai::Journal journal;
};
Appels compterAppels(const std::function<void(DisqueMemoire&)>& preparer,
                     const std::string& saisie) {
  DisqueMemoire memoire;
  preparer(memoire);
  DisquePannes pannes(memoire);
  const Session s = session(pannes, saisie);
  EXPECT_EQ(s.statut, 0);
  return {{pannes.noms().begin(), pannes.noms().end()}, s.journal};
}

// Whether a full disk can make that call fail: those that may allocate.
bool peutManquerDePlace(const std::string& appel) {
  constexpr std::array<std::string_view, 12> NOMS = {
      "ouvrir",       "creerTemporaire",     "ecrire",         "ecrireA",
      "synchroniser", "synchroniserDonnees", "tronquer",       "renommer",
      "lier",         "creerDossier",        "ecrireAttribut", "fermer"};
  return std::ranges::any_of(NOMS, [&](std::string_view nom) { return appel == nom; });
}

// What a session that met a failure printed differs from a run without.
bool ditLaPanne(const essai::Journal& obtenu, const essai::Journal& sansPanne) {
  return obtenu.sortie != sansPanne.sortie || obtenu.erreur != sansPanne.erreur;
}

// Every test runs in a directory holding an empty donnee/, which must stay
// so: nothing of a session on the disk in memory reaches the real one.
class CoupureMemoire : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& entree : std::filesystem::recursive_directory_iterator(dossier_.racine())) {
      if (entree.path() == dossier_.racine() / "donnee") continue;
      ADD_FAILURE() << "the real disk was written: " << entree.path().filename();
    }
  }
  essai::DossierDonnees dossier_;
};

TEST_F(CoupureMemoire, CaisseACoupureAChaqueAppel) {
  const std::size_t appels = compterAppels(preparerCaisse, ACHAT_2).noms.size();
  RecordProperty("appels", static_cast<int>(appels));
  ASSERT_GT(appels, 20U);
  int perdues = 0;
  for (std::size_t n = 1; n <= appels; ++n) {
    SCOPED_TRACE("power cut at call " + std::to_string(n) + " of " + std::to_string(appels));
    DisqueMemoire memoire;
    preparerCaisse(memoire);
    DisquePannes pannes(memoire);
    pannes.couperA(n);
    session(pannes, ACHAT_2);
    const std::string nom = pannes.noms()[n - 1];
    memoire.couperCourant();
    if (!dernieresVentes(lire(memoire, "donnee/journal.txt")).contains(2)) ++perdues;
    verifierCaisse(memoire, n % 2 == 0);
    if (HasFailure()) {
      ADD_FAILURE() << "cut at " << nom;
      return;
    }
  }
  // Early cuts lose the sale, late ones keep it.
  EXPECT_GT(perdues, 0);
  EXPECT_LT(perdues, static_cast<int>(appels));
}

TEST_F(CoupureMemoire, CaisseSurUnDisqueQuiEchoue) {
  const Appels sansPanne = compterAppels(preparerCaisse, ACHAT_2);
  for (const int erreur : {ENOSPC, EIO}) {
    for (std::size_t n = 1; n <= sansPanne.noms.size(); ++n) {
      if (erreur == ENOSPC && !peutManquerDePlace(sansPanne.noms[n - 1])) continue;
      SCOPED_TRACE(std::string(erreur == EIO ? "EIO" : "ENOSPC") + " at call " + std::to_string(n));
      DisqueMemoire memoire;
      preparerCaisse(memoire);
      DisquePannes pannes(memoire);
      pannes.echouerA(n, erreur);
      const Session s = session(pannes, ACHAT_2);
      const std::string nom = pannes.noms()[n - 1];
      EXPECT_EQ(memoire.ouverts(), 0U) << "a descriptor left open after " << nom;
      // A sale not recorded, or whose pot did not reach the register, is
      // said.
      const auto ventes = dernieresVentes(lire(memoire, "donnee/journal.txt"));
      const bool vendu = ventes.contains(2) && ventes.at(2) == "15.75";
      const bool pose = essai::cagnotteDuRegistre(lire(memoire, "donnee/client.txt"), 2) == "15.75";
      if (!vendu || !pose) {
        EXPECT_TRUE(ditLaPanne(s.journal, sansPanne.journal)) << "failed silently at " << nom;
      }
      verifierCaisse(memoire, n % 2 == 0, s.journal);
      if (HasFailure()) {
        ADD_FAILURE() << "failed at " << nom << "\n" << s.journal.sortie << s.journal.erreur;
        return;
      }
    }
  }
}

// The manager adds an article and a customer, changes the password, and
// saves (choice 12); the register is read only in part, so its save keeps a
// backup first.
const std::string CLIENTS_PARTIELS = "1 0.00 0\n2 12.50 0\nzz\n";
const std::string EDITION = "1\npatron\n5\n60 1 1 1\n8\n7\n11\n0\nhibou\nhibou\n2\n12\n";
const char* const FICHIERS[] = {"donnee/articles.txt", "donnee/client.txt", "donnee/client.txt.bak",
                                "donnee/mdp.txt"};

void preparerResponsable(DisqueMemoire& disque) {
  disque.poser("donnee/articles.txt", ARTICLES);
  disque.poser("donnee/client.txt", CLIENTS_PARTIELS);
  disque.poser("donnee/mdp.txt", MDP, 0600);
}

using Etat = std::map<std::string, std::optional<std::string>>;

Etat etat(const DisqueMemoire& disque) {
  Etat r;
  for (const char* nom : FICHIERS) r[nom] = disque.contenu(nom);
  return r;
}

// Every file wholly old or wholly new; then the next manager's session
// cleans up, loads and saves.
void verifierResponsable(DisqueMemoire& disque, const Etat& ancien, const Etat& nouveau) {
  const Etat apres = etat(disque);
  for (const char* nom : FICHIERS) {
    EXPECT_TRUE(apres.at(nom) == ancien.at(nom) || apres.at(nom) == nouveau.at(nom))
        << nom << ": " << apres.at(nom).value_or("(none)");
  }
  // The backup is never missing once the register it keeps was replaced.
  if (apres.at("donnee/client.txt") == nouveau.at("donnee/client.txt")) {
    EXPECT_EQ(apres.at("donnee/client.txt.bak"), nouveau.at("donnee/client.txt.bak"));
  }
  const bool nouveauMdp = apres.at("donnee/mdp.txt") == nouveau.at("donnee/mdp.txt");
  const Session suite =
      session(disque, std::string("1\n") + (nouveauMdp ? "hibou" : "patron") + "\n12\n");
  EXPECT_EQ(suite.statut, 0);
  const std::string fin = "Sauvegarde des clients effectuée.\nAu revoir !\n";
  const std::string& sortie = suite.journal.sortie;
  EXPECT_TRUE(sortie.size() >= fin.size() &&
              sortie.compare(sortie.size() - fin.size(), fin.size(), fin) == 0)
      << sortie << suite.journal.erreur;
  sansDebris(disque);
}

TEST_F(CoupureMemoire, SauvegardeDuResponsableACoupureAChaqueAppel) {
  Etat ancien;
  Etat nouveau;
  {
    DisqueMemoire memoire;
    preparerResponsable(memoire);
    ancien = etat(memoire);
    ASSERT_EQ(session(memoire, EDITION).statut, 0);
    memoire.couperCourant();  // a save is durable once it said so
    nouveau = etat(memoire);
  }
  for (const char* nom : FICHIERS) ASSERT_NE(ancien[nom], nouveau[nom]) << nom;
  const std::size_t appels = compterAppels(preparerResponsable, EDITION).noms.size();
  RecordProperty("appels", static_cast<int>(appels));
  int anciens = 0;
  for (std::size_t n = 1; n <= appels; ++n) {
    SCOPED_TRACE("power cut at call " + std::to_string(n) + " of " + std::to_string(appels));
    DisqueMemoire memoire;
    preparerResponsable(memoire);
    DisquePannes pannes(memoire);
    pannes.couperA(n);
    session(pannes, EDITION);
    const std::string nom = pannes.noms()[n - 1];
    memoire.couperCourant();
    if (etat(memoire) == ancien) ++anciens;
    verifierResponsable(memoire, ancien, nouveau);
    if (HasFailure()) {
      ADD_FAILURE() << "cut at " << nom;
      return;
    }
  }
  EXPECT_GT(anciens, 0);
  EXPECT_LT(anciens, static_cast<int>(appels));
}

TEST_F(CoupureMemoire, SauvegardeDuResponsableSurUnDisqueQuiEchoue) {
  Etat ancien;
  Etat nouveau;
  {
    DisqueMemoire memoire;
    preparerResponsable(memoire);
    ancien = etat(memoire);
    ASSERT_EQ(session(memoire, EDITION).statut, 0);
    nouveau = etat(memoire);
  }
  const Appels sansPanne = compterAppels(preparerResponsable, EDITION);
  for (const int erreur : {ENOSPC, EIO}) {
    for (std::size_t n = 1; n <= sansPanne.noms.size(); ++n) {
      if (erreur == ENOSPC && !peutManquerDePlace(sansPanne.noms[n - 1])) continue;
      SCOPED_TRACE(std::string(erreur == EIO ? "EIO" : "ENOSPC") + " at call " + std::to_string(n));
      DisqueMemoire memoire;
      preparerResponsable(memoire);
      DisquePannes pannes(memoire);
      pannes.echouerA(n, erreur);
      const Session s = session(pannes, EDITION);
      const std::string nom = pannes.noms()[n - 1];
      EXPECT_EQ(memoire.ouverts(), 0U) << "a descriptor left open after " << nom;
      // A save that did not all go through is said.
      if (etat(memoire) != nouveau) {
        EXPECT_TRUE(ditLaPanne(s.journal, sansPanne.journal)) << "failed silently at " << nom;
      }
      verifierResponsable(memoire, ancien, nouveau);
      if (HasFailure()) {
        ADD_FAILURE() << "failed at " << nom << "\n" << s.journal.sortie << s.journal.erreur;
        return;
      }
    }
  }
}

}  // namespace
