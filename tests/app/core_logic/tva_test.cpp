// SPDX-License-Identifier: GPL-3.0-or-later
// The money of a receipt: VAT per rate in exact cents, the rounding
// difference of the cart's single-precision total, the pot spent read as a
// reduction or as a payment; and a sale's record of format 2 read back as
// its receipt.

#include "app/core_logic/tva.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/argent.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/recu.h"

namespace {

// Rates are in hundredths of a percent, so 2000 is 20 % and 1000 cents become 1000 × 10000 / 12000
// = 833. Halves round away from zero, which makes a counter-entry cancel its sale to the cent.
TEST(Tva, HorsTaxeArrondiAuDemiSuperieur) {
  struct Cas {
    Centimes ttc;
    TauxTva taux;
    Centimes ht;
  };
  const Cas cas[] = {
      {1000, 2000, 833},  // 8.333...
      {1055, 550, 1000},  // exact
      {3, 2000, 3},       // 2.5: the half goes up
      {-3, 2000, -3},     // and a counter-entry's is the opposite
      {1, 2000, 1},       // 0.83
      {0, 2000, 0},      {1000, 0, 1000}, {110, 1000, 100}, {102, 210, 100},  // 99.9...
      {1085, 850, 1000},                                                      // overseas rate
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(static_cast<long long>(c.ttc)) + " at " + texte_taux(c.taux));
    EXPECT_EQ(hors_taxe(c.ttc, c.taux), c.ht);
  }
}

// One row of the table per rate, in cents. Rows are compared by position, so the order of the
// rates, lowest first, is part of what is expected.
struct Attendu {
  TauxTva taux;
  Centimes ht, tva, ttc;
};

TEST(Tva, TableDesPaniers) {
  struct Cas {
    const char* nom;
    std::vector<LigneMontant> lignes;
    Centimes total;
    Centimes cagnotte;
    TraitementCagnotte traitement;
    Centimes ecart;
    std::vector<Attendu> parTaux;
  };
  const auto R = TraitementCagnotte::Remise;
  const auto P = TraitementCagnotte::Paiement;
  // Each line is quantity, unit price in cents and rate. The rounding difference is the total less
  // the lines, 4001 - 4000 = 1, and goes whole to the rate with the largest amount. A pot of 100
  // read as a reduction over 1000 and 2000 takes 33 from the first and the remaining 67 from the
  // largest, leaving 967 and 1933.
  const Cas cas[] = {
      {"un taux", {{2, 500, 550}}, 1000, 0, R, 0, {{550, 948, 52, 1000}}},
      {"deux taux, en ordre",
       {{1, 1200, 2000}, {3, 100, 550}, {1, 250, 550}},
       1750,
       0,
       R,
       0,
       {{550, 521, 29, 550}, {2000, 1000, 200, 1200}}},
      {"l'écart d'arrondi au plus gros montant",
       {{1, 1000, 550}, {1, 3000, 2000}},
       4001,
       0,
       R,
       1,
       {{550, 948, 52, 1000}, {2000, 2501, 500, 3001}}},
      {"un écart négatif",
       {{1, 1000, 550}, {1, 3000, 2000}},
       3999,
       0,
       R,
       -1,
       {{550, 948, 52, 1000}, {2000, 2499, 500, 2999}}},
      {"montants égaux : le plus haut taux",
       {{1, 1000, 550}, {1, 1000, 2000}},
       2001,
       0,
       R,
       1,
       {{550, 948, 52, 1000}, {2000, 834, 167, 1001}}},
      {"cagnotte en remise, au prorata, le reste au plus gros",
       {{1, 1000, 550}, {1, 2000, 2000}},
       3000,
       100,
       R,
       0,
       {{550, 917, 50, 967}, {2000, 1611, 322, 1933}}},
      {"cagnotte réglée comme un paiement : la TVA sur le prix entier",
       {{1, 1000, 550}, {1, 2000, 2000}},
       3000,
       100,
       P,
       0,
       {{550, 948, 52, 1000}, {2000, 1667, 333, 2000}}},
      {"cagnotte du prix entier",
       {{1, 700, 550}, {1, 300, 2000}},
       1000,
       1000,
       R,
       0,
       {{550, 0, 0, 0}, {2000, 0, 0, 0}}},
      {"une contrepassation : l'opposé exact",
       {{-1, 1000, 550}, {-1, 2000, 2000}},
       -3000,
       -100,
       R,
       0,
       {{550, -917, -50, -967}, {2000, -1611, -322, -1933}}},
      {"panier vide", {}, 0, 0, R, 0, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Ventilation v;
    // The empty cart passes a count of 0, and its data() may be null: the pointer must not be read
    // then.
    ventiler(c.lignes.data(), static_cast<int>(c.lignes.size()), c.total, c.cagnotte, c.traitement,
             v);
    EXPECT_EQ(v.ecart, c.ecart);
    ASSERT_EQ(v.nbTaux, static_cast<int>(c.parTaux.size()));
    Centimes somme = 0;
    for (std::size_t r = 0; r < c.parTaux.size(); ++r) {
      const TotalTaux& t = v.parTaux[r];
      EXPECT_EQ(t.taux, c.parTaux[r].taux) << r;
      EXPECT_EQ(t.ht, c.parTaux[r].ht) << r;
      EXPECT_EQ(t.tva, c.parTaux[r].tva) << r;
      EXPECT_EQ(t.ttc, c.parTaux[r].ttc) << r;
      // VAT is what remains of the price once the net amount is rounded. Rounding both separately
      // could leave a row one cent off.
      EXPECT_EQ(t.ht + t.tva, t.ttc);
      somme += t.ttc;
    }
    // What the rates add up to: the total charged, less a pot read as a reduction.
    if (!c.parTaux.empty()) {
      EXPECT_EQ(somme, c.total - (c.traitement == R ? c.cagnotte : 0));
    }
  }
}

// A random cart totalled as the checkout does it (single precision, one
// fused multiply-add a line), recorded, then read back as its receipt.
TEST(Tva, DixMillePaniersAuHasardTombentJuste) {
  // A fixed seed and plain remainders, rather than the library's distributions, give the same
  // carts on each platform, so a failure can be replayed.
  std::mt19937 hasard(20261230);
  const TauxTva taux[] = {0, 210, 550, 1000, 2000, 850, 1300};
  int ecarts = 0;
  for (int essai = 0; essai < 10'000; ++essai) {
    Panier panier;
    DetailVente detail;
    // One cart in three pays with the pot and the others take it as a reduction, so both readings
    // meet small and large prices.
    detail.traitement = essai % 3 == 0 ? TraitementCagnotte::Paiement : TraitementCagnotte::Remise;
    panier.nbLignes = 1 + static_cast<int>(hasard() % CAPACITE_PANIER);
    float total = 0.0f;
    for (int i = 0; i < panier.nbLignes; ++i) {
      const auto l = static_cast<std::size_t>(i);
      panier.reference[l] = i + 1;
      panier.quantite[l] = 1 + static_cast<int>(hasard() % 12);
      // Prices as a catalogue holds them: a two-decimal text read as a float.
      const long cents = 1 + static_cast<long>(hasard() % (essai % 2 == 0 ? 2'000 : 200'000));
      // Adding 100 and dropping the first digit keeps the leading zero of the cents: 1205 gives
      // "12" and "105" cut to "05", hence "12.05".
      detail.prix[l] = std::strtof(
          (std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1)).c_str(),
          nullptr);
      detail.taux[l] = taux[hasard() % std::size(taux)];
      // From 131072.00 upwards neighbouring floats are 1/64 apart, more than a cent, so a large
      // total can miss the exact sum of its lines.
      total = std::fmaf(detail.prix[l], static_cast<float>(panier.quantite[l]), total);
    }
    Vente vente{.type = TypeVente::Paiement, .numeroClient = 7, .prix = total};
    // A pot spent of up to the whole price, to the cent.
    vente.deduit = au_centime(total * static_cast<float>(hasard() % 101) / 100.0f);
    vente.detail = &detail;
    CalculEmpreinte calcul;
    std::string ligne;
    Empreinte empreinte{};
    // Each record is number 1 and follows the initial fingerprint, so the new VerificationJournal
    // made for each cart can read it as the start of a journal.
    ASSERT_TRUE(formater_enregistrement(calcul, 1, 1797944709, vente, panier, EMPREINTE_INITIALE,
                                        ligne, empreinte, {.poste = 3, .cle = {}}));
    // The readers take a record without its line end.
    ligne.pop_back();
    VerificationJournal verification;
    Enregistrement e;
    ASSERT_EQ(verification.lire(ligne, e), Alteration::Aucune) << ligne;
    Recu recu;
    ASSERT_TRUE(recu_de_ligne(ligne, recu)) << ligne;
    // The amount charged is the float total rounded to the cent, even where the lines add up to
    // something else; the difference shows in ecartArrondi.
    EXPECT_EQ(recu.total, static_cast<Centimes>(centimes(total)));
    EXPECT_EQ(recu.sommeLignes + recu.ecartArrondi, recu.total);
    if (recu.ecartArrondi != 0) ++ecarts;
    Centimes ttc = 0;
    for (const TotalTaux& t : recu.parTaux) {
      EXPECT_EQ(t.ht + t.tva, t.ttc);
      ttc += t.ttc;
    }
    const bool remise = detail.traitement == TraitementCagnotte::Remise;
    // As a reduction, the pot has already left the rates and must be added back; as a payment, the
    // rates carry the whole price. ASSERT stops at the first wrong cart and prints its record.
    ASSERT_EQ(ttc + (remise ? recu.cagnotteUtilisee : 0), recu.total) << ligne;
    EXPECT_EQ(recu.reste + recu.cagnotteUtilisee, recu.total);
    EXPECT_EQ(recu.poste, 3);
  }
  // Large carts of dear articles do show another cent than their lines.
  EXPECT_GT(ecarts, 0);
}

// A sale's record carries its lines, its rates, the till and the program;
// its receipt gives them back.
TEST(Tva, EnregistrementEtRecuDUneVente) {
  Panier panier;
  panier.nbLignes = 2;
  panier.reference = {7, 1};
  panier.quantite = {2, 3};
  DetailVente detail;
  detail.prix = {12.5f, 1.1f};
  detail.taux = {2000, 550};
  // The second name is empty on purpose: the record then holds "Article 1", made from the
  // reference, and the receipt shows the same.
  detail.nom = {"Café moulu « Arabica » 250 g", ""};
  // The amounts agree with each other: 2 × 12.50 + 3 × 1.10 = 28.30, and the pot goes 3.00 - 3.00
  // + 2.83 = 2.83.
  const Vente vente{.type = TypeVente::Paiement,
                    .numeroClient = 4,
                    .prix = 28.3f,
                    .volume = 1.0f,
                    .poids = 2.0f,
                    .cagnotteInitiale = 3.0f,
                    .credits = 2.83f,
                    .deduit = 3.0f,
                    .cagnotteFinale = 2.83f,
                    .detail = &detail};
  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  // recu_de_ligne reads one line by itself, so record 5 may follow the initial fingerprint here
  // without records 1 to 4.
  ASSERT_TRUE(formater_enregistrement(calcul, 5, 1797944709, vente, panier, EMPREINTE_INITIALE,
                                      ligne, empreinte, {.poste = 12, .cle = {}}));
  // Pins the order and text of the fields from the customer on: rates are written in percent (20,
  // 5.5), each article takes five fields, and the count of rates precedes their rows. It stops at
  // the first net amount, 2.96 / 1.055 = 2.81.
  const std::string debut = "4\t7*2 1*3\t28.30\t1.00\t2.00\t-\t3.00\t2.83\t3.00\t2.83\tv2\t12\t" +
                            std::string(DRIVE_VERSION) +
                            "\tremise\t-\t2\t7\t2\t12.50\t20\tCafé moulu « Arabica » 250 g\t1\t3\t"
                            "1.10\t5.5\tArticle 1\t2\t5.5\t2.81\t";
  // 10 is the length of the kind with its two tabs, which puts the start on the customer and
  // leaves out the number and time before it.
  const std::size_t client = ligne.find("\tPAIEMENT\t") + 10;
  EXPECT_EQ(ligne.substr(client, debut.size()), debut);
  ligne.pop_back();
  Recu recu;
  ASSERT_TRUE(recu_de_ligne(ligne, recu));
  EXPECT_EQ(recu.numero, 5);
  EXPECT_EQ(recu.poste, 12);
  EXPECT_EQ(recu.client, 4);
  ASSERT_EQ(recu.lignes.size(), 2u);
  EXPECT_EQ(recu.lignes[0].nom, "Café moulu « Arabica » 250 g");
  EXPECT_EQ(recu.lignes[0].montant, 2500);
  EXPECT_EQ(recu.lignes[1].nom, "Article 1");
  EXPECT_EQ(recu.lignes[1].montant, 330);
  EXPECT_EQ(recu.total, 2830);
  EXPECT_EQ(recu.ecartArrondi, 0);
  EXPECT_EQ(recu.cagnotteUtilisee, 300);
  EXPECT_EQ(recu.reste, 2530);
  EXPECT_EQ(recu.cagnotteCreditee, 283);
  EXPECT_EQ(recu.empreinte, std::string(empreinte.data(), empreinte.size()));
  // 3.00 of pot over 28.30: 0.34 on 5.5 %, the rest on 20 %.
  ASSERT_EQ(recu.parTaux.size(), 2u);
  // The share is cut, not rounded: 300 × 330 / 2830 = 34.98 gives 34, so 330 - 34 = 296. The
  // larger rate takes the other 266, leaving 2500 - 266 = 2234.
  EXPECT_EQ(recu.parTaux[0].ttc, 296);
  EXPECT_EQ(recu.parTaux[1].ttc, 2234);

  // A refusal, a completion and a sale of format 1 hold no receipt.
  Vente refus = vente;
  // Only the kind changes and the detail stays attached, so a sale with all its lines still gives
  // no receipt once refused.
  refus.type = TypeVente::Refus;
  ASSERT_TRUE(formater_enregistrement(calcul, 6, 1797944709, refus, panier, EMPREINTE_INITIALE,
                                      ligne, empreinte));
  ligne.pop_back();
  EXPECT_FALSE(recu_de_ligne(ligne, recu));
  // In this older record the two fingerprints come straight after the pots: there is no v2 field,
  // no till and no article lines from which to build a receipt.
  EXPECT_FALSE(
      recu_de_ligne("1\t2026-12-22T14:05:09+01:00\tPAIEMENT\t2\t7*5\t50.00\t15.00\t10.00\t"
                    "32.50\t12.50\t5.00\t17.50\t0.00\t" +
                        std::string(64, '0') + "\t" + std::string(64, 'a'),
                    recu));
}

}  // namespace
