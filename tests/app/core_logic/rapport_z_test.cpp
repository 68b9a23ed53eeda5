// SPDX-License-Identifier: GPL-3.0-or-later
// The day's reports: the Z and X layouts against golden files (text at 32,
// 48 and 80 columns, ESC/POS), and their figures gathered from a journal:
// a Z is its day's closure, an X of the day in progress says what that
// closure will say, and a day without a closure says why.

#include "app/core_logic/rapport_z.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "app/core_logic/ticket.h"
#include "support/dossier.h"
#include "support/journal_essai.h"
#include "support/recu_essai.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

// The golden files live beside this test. DRIVE_ECRIRE_ORS=1 writes them
// afresh from the layouts (then read them before committing).
fs::path chemin_or(const std::string& nom) {
  return fs::path(DRIVE_RACINE) / "tests/app/core_logic/rapports_z" / nom;
}

std::string lire_or(const std::string& nom) {
  std::ifstream fichier(chemin_or(nom), std::ios::binary);
  std::ostringstream contenu;
  contenu << fichier.rdbuf();
  return contenu.str();
}

void comparer_or(const std::string& nom, const std::string& produit) {
  const char* ecrire = std::getenv("DRIVE_ECRIRE_ORS");
  if (ecrire != nullptr && std::string(ecrire) == "1") {
    std::ofstream(chemin_or(nom), std::ios::binary) << produit;
  }
  EXPECT_EQ(produit, lire_or(nom)) << "golden file " << nom;
}

Total total(Centimes centimes) { return {.centimes = centimes}; }

// The closure of 2026-12-22, number 57, written the next morning: twelve
// sales over three rates, a refusal, a correction, 15.00 of pot spent as a
// reduction; the month, the year and the journal since its start.
RapportJour rapport_essai() {
  RapportJour r;
  r.jour = "2026-12-22";
  r.dateIso = "2026-12-23T08:01:02+01:00";
  r.sequence = 57;
  r.empreinte = "3f9a0c7e12b45d68e0a1b2c3d4e5f60718293a4b5c6d7e8f9012345678abcdef";
  r.version = "1.4.0";
  r.jourSommes = {
      .paiements = 12,
      .refus = 1,
      .chiffre = total(41235),
      .credits = total(4124),
      .deduit = total(1500),
      .corrections = 1,
      .montantCorrections = total(-1719),
      .parTaux = {{{550, 17100, 940, 18040}, {1000, 5751, 575, 6326}, {2000, 11375, 2275, 13650}}}};
  r.mois = {.paiements = 187,
            .refus = 9,
            .chiffre = total(620490),
            .credits = total(62049),
            .deduit = total(20000),
            .corrections = 3,
            .montantCorrections = total(-8840),
            .parTaux = {{{550, 275367, 15145, 290512},
                         {1000, 91848, 9185, 101033},
                         {2000, 166754, 33351, 200105}}}};
  r.annee = {.paiements = 2210,
             .refus = 40,
             .chiffre = total(7154410),
             .credits = total(715441),
             .deduit = total(210000),
             .corrections = 21,
             .montantCorrections = total(-61025),
             .parTaux = {{{550, 3128076, 172044, 3300120},
                          {1000, 1075695, 107570, 1183265},
                          {2000, 2000000, 400000, 2400000}}}};
  r.grandTotal = total(25431075);
  r.grandParTaux = {{{550, 11412332, 627678, 12040010},
                     {1000, 3659091, 365909, 4025000},
                     {2000, 7083333, 1416667, 8500000}}};
  return r;
}

TEST(RapportZ, TexteAuxTroisLargeurs) {
  for (const int largeur : LARGEURS_TICKET) {
    comparer_or("z_" + std::to_string(largeur) + ".txt",
                rapport_jour_texte(rapport_essai(), essai::boutique_essai(), 0, largeur));
  }
}

TEST(RapportZ, EscPos) {
  comparer_or("z_48.escpos", rapport_jour_escpos(rapport_essai(), essai::boutique_essai(), 0, 48));
}

// The X says the same but for its heading: the day in progress, the time
// of the report, the last record instead of a closure.
TEST(RapportZ, RapportX) {
  RapportJour x = rapport_essai();
  x.z = false;
  x.dateIso = "2026-12-22T18:30:00+01:00";
  x.sequence = 56;
  comparer_or("x_48.txt", rapport_jour_texte(x, essai::boutique_essai(), 0, 48));
}

// A copy is the original with "DUPLICATA n" under the shop's header.
TEST(RapportZ, Duplicata) {
  const std::string original = rapport_jour_texte(rapport_essai(), essai::boutique_essai(), 0, 48);
  const std::string copie = rapport_jour_texte(rapport_essai(), essai::boutique_essai(), 2, 48);
  const std::string marque = "                  DUPLICATA 2\n";
  const std::size_t ou = copie.find(marque);
  ASSERT_NE(ou, std::string::npos) << copie;
  EXPECT_EQ(copie.substr(0, ou) + copie.substr(ou + marque.size()), original);
}

// ---------------------------------------------------------------- gathering

// 2026-12-18T10:00:00+01:00 and the days after, Paris time.
constexpr std::time_t JOUR_18 = 1797584400;
constexpr std::time_t JOUR = 86400;

struct LigneEssai {
  int reference;
  int quantite;
  float prix;
  TauxTva taux;
};

// One record through the program's own append, its lines named and rated.
void vendre(Console& console, std::time_t quand, TypeVente type,
            const std::vector<LigneEssai>& lignes, float deduit = 0.0f, int corrigee = 0,
            const ReglagesJournal& reglages = {}) {
  Panier panier;
  DetailVente detail;
  float prix = 0.0f;
  for (const LigneEssai& l : lignes) {
    const auto i = static_cast<std::size_t>(panier.nbLignes++);
    panier.reference[i] = l.reference;
    panier.quantite[i] = l.quantite;
    detail.prix[i] = l.prix;
    detail.taux[i] = l.taux;
    prix += l.prix * static_cast<float>(l.quantite);
  }
  const Vente vente{.type = type,
                    .numeroClient = 3,
                    .prix = prix,
                    .cagnotteInitiale = 20.0f,
                    .credits = type == TypeVente::Refus ? 0.0f : prix / 10.0f,
                    .deduit = deduit,
                    .cagnotteFinale = 20.0f,
                    .venteCorrigee = corrigee,
                    .detail = &detail};
  ASSERT_TRUE(ajouter_vente(console, vente, panier, quand, attendre_vraiment, nullptr, reglages));
}

CollecteRapportJour collecter(const std::string& jour) {
  CollecteRapportJour c(jour);
  const std::string journal = essai::lireFichier(CHEMIN_JOURNAL);
  std::string_view reste = journal;
  while (!reste.empty() && !c.fini()) {
    const std::size_t fin = reste.find('\n');
    EXPECT_EQ(c.lire(reste.substr(0, fin)), Alteration::Aucune);
    reste.remove_prefix(fin + 1);
  }
  return c;
}

// A day of three rates, the pot spent, a refusal and a correction.
void journee(Console& console, std::time_t matin) {
  vendre(console, matin, TypeVente::Paiement, {{1, 2, 3.25f, 550}, {2, 1, 24.90f, 2000}}, 10.0f);
  // The day's first sale follows the closures it owed: the journal's last.
  const auto premiere =
      static_cast<int>(essai::champsDuJournal(essai::lireFichier(CHEMIN_JOURNAL)).size());
  vendre(console, matin + 600, TypeVente::Refus, {{3, 9, 5.00f, 1000}});
  vendre(console, matin + 1200, TypeVente::Paiement, {{3, 3, 5.00f, 1000}, {1, 1, 3.25f, 550}});
  vendre(console, matin + 1800, TypeVente::Correction, {{2, -1, 24.90f, 2000}}, -7.93f, premiere);
}

void comparer_chiffres(const RapportJour& x, const RapportJour& z) {
  EXPECT_EQ(x.jour, z.jour);
  EXPECT_EQ(x.jourSommes, z.jourSommes);
  EXPECT_EQ(x.mois, z.mois);
  EXPECT_EQ(x.annee, z.annee);
  EXPECT_EQ(x.grandTotal, z.grandTotal);
  EXPECT_EQ(x.grandParTaux, z.grandParTaux);
}

// The X of a day, then its Z once a sale the next day has closed it: the
// same figures, the day's and the month's (an earlier day of the month
// closed, another month's before).
TEST(CollecteRapportJour, LeXDitCeQueLeZDira) {
  essai::FuseauParis fuseau;
  essai::DossierDonnees d;
  essai::ConsoleMemoire cm("");
  vendre(cm.console, JOUR_18 - 30 * JOUR, TypeVente::Paiement, {{1, 4, 3.25f, 550}});
  journee(cm.console, JOUR_18);
  journee(cm.console, JOUR_18 + JOUR);
  RapportJour x;
  collecter("").rapportX(JOUR_18 + JOUR + 7200, x);
  EXPECT_FALSE(x.z);
  EXPECT_EQ(x.jour, "2026-12-19");
  EXPECT_EQ(x.jourSommes.paiements, 2);
  EXPECT_EQ(x.jourSommes.refus, 1);
  EXPECT_EQ(x.jourSommes.corrections, 1);
  EXPECT_EQ(x.mois.paiements, 4);
  EXPECT_EQ(x.annee.paiements, 5);
  EXPECT_EQ(x.grandTotal.centimes, 4 * 325 + 2 * (650 + 2490 + 1500 + 325));
  // Nothing was written by the X.
  const std::string avant = d.lire(CHEMIN_JOURNAL);

  vendre(cm.console, JOUR_18 + 2 * JOUR, TypeVente::Paiement, {{1, 1, 3.25f, 550}});
  RapportJour z;
  ASSERT_EQ(collecter("2026-12-19").rapportZ(JOUR_18 + 2 * JOUR, z),
            CollecteRapportJour::Absence::Aucune);
  EXPECT_TRUE(z.z);
  comparer_chiffres(x, z);
  EXPECT_TRUE(d.lire(CHEMIN_JOURNAL).starts_with(avant));
  // The Z's anchor is its closure's.
  for (const auto& champs : essai::champsDuJournal(d.lire(CHEMIN_JOURNAL))) {
    if (champs[2] == "CLOTURE_JOUR" && champs[3] == "2026-12-19") {
      EXPECT_EQ(z.sequence, std::stoi(champs[0]));
      EXPECT_EQ(z.empreinte, essai::empreinte(champs));
      EXPECT_EQ(z.dateIso, champs[1]);
    }
  }
  // Per rate, the day's table is what every sale and correction of the day
  // says, summed.
  Sommes jour;
  for (const auto& champs : essai::champsDuJournal(d.lire(CHEMIN_JOURNAL))) {
    std::string ligne;
    for (const std::string& champ : champs) ligne += champ + "\t";
    ligne.pop_back();
    Recu recu;
    if (champs[1].starts_with("2026-12-19") && recu_de_ligne(ligne, recu)) {
      for (const TotalTaux& t : recu.parTaux) jour.parTaux.ajouter(t);
    }
  }
  EXPECT_EQ(jour.parTaux, z.jourSommes.parTaux);
}

// A Z that cannot be printed says why, whatever the day asked.
TEST(CollecteRapportJour, UneJourneeSansCloture) {
  essai::FuseauParis fuseau;
  essai::DossierDonnees d;
  essai::ConsoleMemoire cm("");
  vendre(cm.console, JOUR_18, TypeVente::Paiement, {{1, 1, 3.25f, 550}});
  vendre(cm.console, JOUR_18 + 2 * JOUR, TypeVente::Paiement, {{1, 1, 3.25f, 550}});
  // A sale of the 20th moved to the 21st, the chain made again: the 20th's
  // closure is owed on the 21st (as a journal rewritten by hand would leave it).
  vendre(cm.console, JOUR_18 + 2 * JOUR + 3600, TypeVente::Paiement, {{1, 1, 3.25f, 550}});
  {
    std::vector<std::string> lignes;
    std::istringstream texte(d.lire("donnee/journal.txt"));
    for (std::string ligne; std::getline(texte, ligne);) lignes.push_back(ligne);
    std::string& derniere = lignes.back();
    const std::size_t date = derniere.find('\t') + 1;
    ASSERT_EQ(derniere.substr(date, 10), "2026-12-20");
    derniere.replace(date, 10, "2026-12-21");
    essai::rechainer(lignes);
    std::string journal;
    for (const std::string& ligne : lignes) journal += ligne + "\n";
    d.ecrire("donnee/journal.txt", journal);
  }
  using Absence = CollecteRapportJour::Absence;
  struct Cas {
    std::string jour;
    std::time_t maintenant;
    Absence absence;
  };
  const Cas cas[] = {
      {"2026-12-18", JOUR_18 + 3 * JOUR, Absence::Aucune},
      {"2026-12-17", JOUR_18 + 3 * JOUR, Absence::SansVente},
      {"2026-12-19", JOUR_18 + 3 * JOUR, Absence::SansVente},
      {"2026-12-20", JOUR_18 + 3 * JOUR, Absence::NonClose},
      {"2026-12-21", JOUR_18 + 3 * JOUR, Absence::EnCours},
      // A day past the last record's is in progress until the clock says
      // it is over, and then had no record.
      {"2026-12-22", JOUR_18 + 3 * JOUR, Absence::EnCours},
      {"2026-12-22", JOUR_18 + 4 * JOUR, Absence::EnCours},
      {"2026-12-22", JOUR_18 + 5 * JOUR, Absence::SansVente},
      // A clock put back: the last record's day is still in progress.
      {"2026-12-21", JOUR_18, Absence::EnCours},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.jour);
    RapportJour r;
    EXPECT_EQ(collecter(c.jour).rapportZ(c.maintenant, r), c.absence);
  }
}

// An X on a journal with nothing yet, and on a day with no record yet: the
// grand totals are the journal's.
TEST(CollecteRapportJour, UnXSansVenteDuJour) {
  essai::FuseauParis fuseau;
  essai::DossierDonnees d;
  RapportJour x;
  CollecteRapportJour("").rapportX(JOUR_18, x);
  EXPECT_EQ(x.jour, "2026-12-18");
  EXPECT_EQ(x.sequence, 0);
  EXPECT_EQ(x.jourSommes, Sommes{});
  EXPECT_NE(rapport_jour_texte(x, Boutique{}, 0, 48).find("Aucun enregistrement\n"),
            std::string::npos);
  essai::ConsoleMemoire cm("");
  vendre(cm.console, JOUR_18, TypeVente::Paiement, {{1, 2, 3.25f, 550}});
  collecter("").rapportX(JOUR_18 + 2 * JOUR, x);
  EXPECT_EQ(x.jour, "2026-12-20");
  EXPECT_EQ(x.jourSommes, Sommes{});
  EXPECT_EQ(x.mois.paiements, 1);
  EXPECT_EQ(x.grandTotal.centimes, 650);
  ASSERT_EQ(x.grandParTaux.taux.size(), 1U);
  EXPECT_EQ(x.grandParTaux.taux[0].ttc, 650);
}

}  // namespace
