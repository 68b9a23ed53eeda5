// SPDX-License-Identifier: GPL-3.0-or-later
// The checkout's decisions, at the cent as shown.

#include "app/core_logic/caisse.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/core_logic/client.h"
#include "app/core_logic/tables.h"

namespace {

constexpr float NAN_ = std::numeric_limits<float>::quiet_NaN();

TEST(Caisse, DecisionSelonLesLimitesLaCagnotteEtSonEtat) {
  const struct {
    const char* nom;
    // A budget of -1 stands for no budget: the rows that have it are not refused for money, even
    // with a suspended pot.
    EntreeCaisse entree;
    IssueCaisse issue;
    // What the pot must pay at least, the price less the budget: 12.5 - 10 = 2.5. It is also
    // expected when the pot is too small to pay it, and is 0 when the budget covers the price or
    // the pot is suspended.
    float minimum;
  } cas[] = {
      // prix, volume, poids, volumeVehicule, chargeMax, budget, cagnotte, etat
      {"dans les limites",
       {10, 5, 5, 10, 10, -1, 3, ETAT_ACTIF},
       IssueCaisse::DeductionPossible,
       0},
      {"volume dépassé", {10, 11, 5, 10, 10, -1, 3, ETAT_ACTIF}, IssueCaisse::RefusCoffre, 0},
      {"charge dépassée", {10, 5, 11, 10, 10, -1, 3, ETAT_ACTIF}, IssueCaisse::RefusCoffre, 0},
      // The boot is looked at before the pot, suspended or not.
      {"coffre avant carte", {10, 5, 11, 10, 10, 5, 3, ETAT_SUSPENDU}, IssueCaisse::RefusCoffre, 0},
      // Half a cent over a limit is not over it.
      {"volume à un demi-centime",
       {10, 10.004f, 5, 10, 10, -1, 0, ETAT_ACTIF},
       IssueCaisse::DeductionPossible,
       0},
      {"suspendue sans budget",
       {10, 5, 5, 10, 10, -1, 3, ETAT_SUSPENDU},
       IssueCaisse::SansCagnotte,
       0},
      {"suspendue dans le budget",
       {10, 5, 5, 10, 10, 10, 3, ETAT_SUSPENDU},
       IssueCaisse::SansCagnotte,
       0},
      {"suspendue au-delà du budget",
       {10, 5, 5, 10, 10, 9.99f, 30, ETAT_SUSPENDU},
       IssueCaisse::RefusSuspendue,
       0},
      {"budget au centime près",
       {10, 5, 5, 10, 10, 10, 0, ETAT_ACTIF},
       IssueCaisse::DeductionPossible,
       0},
      {"budget dépassé, cagnotte juste",
       {12.5f, 5, 5, 10, 10, 10, 2.5f, ETAT_ACTIF},
       IssueCaisse::DeductionRequise,
       2.5f},
      {"budget dépassé, un centime manque",
       {12.5f, 5, 5, 10, 10, 10, 2.49f, ETAT_ACTIF},
       IssueCaisse::RefusCagnotte,
       2.5f},
      // Any other state is not suspended: the pot may pay.
      {"état inconnu", {12.5f, 5, 5, 10, 10, 10, 5, 2}, IssueCaisse::DeductionRequise, 2.5f},
      {"cagnotte NaN",
       {12.5f, 5, 5, 10, 10, 10, NAN_, ETAT_ACTIF},
       IssueCaisse::DeductionRequise,
       2.5f},
  };
  for (const auto& c : cas) {
    const DecisionCaisse d = decider_caisse(c.entree);
    EXPECT_EQ(d.issue, c.issue) << c.nom;
    // The minimum comes from a float subtraction, so a few units in the last place are tolerated;
    // the maximum is the price itself and is compared exactly, refusals included.
    EXPECT_FLOAT_EQ(d.minimum, c.minimum) << c.nom;
    EXPECT_EQ(d.maximum, c.entree.prix) << c.nom;
  }
}

TEST(Caisse, DeductionJugeeAuCentimeLeMinimumPuisLeMaximum) {
  const DecisionCaisse requise{
      .issue = IssueCaisse::DeductionRequise, .minimum = 2.5f, .maximum = 12.5f};
  // The minimum is left out on purpose, so it takes its default, and a deduction of 0 must then be
  // accepted.
  const DecisionCaisse possible{.issue = IssueCaisse::DeductionPossible, .maximum = 12.5f};
  const struct {
    // A reference to one of the two decisions above, which must outlive the table.
    const DecisionCaisse& decision;
    float montant;
    AvisDeduction avis;
  } cas[] = {
      {requise, 2.49f, AvisDeduction::SousLeMinimum},
      {requise, 2.5f, AvisDeduction::Acceptee},
      {requise, 12.5f, AvisDeduction::Acceptee},
      {requise, 12.51f, AvisDeduction::AuDessusDuPrix},
      {possible, 0.0f, AvisDeduction::Acceptee},  // no minimum without a required deduction
      {possible, 12.51f, AvisDeduction::AuDessusDuPrix},
      {possible, 12.504f, AvisDeduction::Acceptee},  // shows 12.50
  };
  for (const auto& c : cas) {
    // The bounds themselves are accepted and one cent outside is not: 2.49 is under 2.50 and 12.51
    // is over 12.50, while 12.504 rounds to 12.50 and passes.
    EXPECT_EQ(juger_deduction(c.decision, c.montant), c.avis) << c.montant;
  }
}

TEST(Caisse, LaCagnotteDonneCeQuElleMontre) {
  EXPECT_TRUE(cagnotte_suffit(2.5f, 2.5f));
  // The pot is compared as displayed: 2.504 shows 2.50, which is enough for 2.50, whereas 2.49 is
  // a cent short.
  EXPECT_TRUE(cagnotte_suffit(2.504f, 2.5f));
  EXPECT_FALSE(cagnotte_suffit(2.49f, 2.5f));
  // The whole pot as shown leaves exactly 0, not a float's remainder.
  EXPECT_EQ(cagnotte_apres_deduction(2.504f, 2.5f), 0.0f);
  // EXPECT_EQ with 0.0f would also accept -0.0f, which prints as "-0.00", so the sign is checked
  // by itself.
  EXPECT_FALSE(std::signbit(cagnotte_apres_deduction(0.1f, 0.1f)));
  // When something is left, the result is the plain difference, 5.00 - 2.50 = 2.50.
  EXPECT_FLOAT_EQ(cagnotte_apres_deduction(5.0f, 2.5f), 2.5f);
}

}  // namespace

namespace {

// The pot a checkout saves: the visit's own when nobody moved the stored
// pot, else the visit's moves applied to the stored one, never below 0.
TEST(Caisse, CagnotteEnregistreeDepuisLaCagnotteStockee) {
  const struct {
    const char* nom;
    float stockee, initiale, finale, deduit, credits;
    bool possible;
    float cagnotte;
  } cas[] = {
      {"personne n'y a touché", 12.50f, 12.50f, 11.99f, 2.50f, 1.99f, true, 11.99f},
      // The visit's float, with what the screens showed, is kept to the bit.
      {"sous le centime gardé", 12.50f, 12.50f, 12.825f, 0.0f, 0.33f, true, 12.825f},
      {"même centime, autre flottant", 12.5000005f, 12.50f, 14.99f, 0.0f, 2.49f, true, 14.99f},
      {"refus sans autre passage", 5.00f, 5.00f, 5.00f, 0.0f, 0.0f, true, 5.00f},
      {"un autre passage a crédité", 14.99f, 12.50f, 11.99f, 2.50f, 1.99f, true, 14.48f},
      {"un autre passage a déduit", 2.00f, 12.50f, 14.99f, 0.0f, 2.49f, true, 4.49f},
      {"refusé après un autre passage", 7.25f, 12.50f, 12.50f, 0.0f, 0.0f, true, 7.25f},
      {"juste assez", 1.00f, 12.50f, 11.50f, 1.49f, 0.49f, true, 0.0f},
      {"plus assez", 1.00f, 12.50f, 11.49f, 1.50f, 0.49f, false, 1.00f},
      {"vidée ailleurs", 0.0f, 3.00f, 3.30f, 0.0f, 0.30f, true, 0.30f},
      {"vidée ailleurs, puis déduite", 0.0f, 3.00f, 0.0f, 3.30f, 0.30f, false, 0.0f},
      {"grands montants", 100000.00f, 0.0f, 10.0f, 0.0f, 10.0f, true, 100010.00f},
      {"pas un nombre", NAN_, 3.00f, 3.00f, 0.0f, 0.0f, false, NAN_},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const CagnotteEnregistree r =
        cagnotte_a_enregistrer(c.stockee, c.initiale, c.finale, c.deduit, c.credits);
    EXPECT_EQ(r.possible, c.possible);
    if (std::isnan(c.cagnotte)) {
      EXPECT_TRUE(std::isnan(r.cagnotte));
    } else {
      EXPECT_EQ(r.cagnotte, c.cagnotte);
    }
  }
}

}  // namespace

namespace {

// A deduction is made at the cent the pot shows; an unpaid cart leaves the
// pot the visit started from; a paid one keeps its credits at the cent.
TEST(Caisse, DeductionAnnulationEtCreditsConserves) {
  const struct {
    const char* nom;
    float cagnotte, montant;
    bool faite;
    float apres;
  } deductions[] = {
      {"une partie", 5.0f, 2.5f, true, 2.5f},
      {"tout ce qu'elle montre", 2.504f, 2.5f, true, 0.0f},
      {"rien", 3.0f, 0.0f, true, 3.0f},
      {"un centime de trop", 2.49f, 2.5f, false, 2.49f},
      {"cagnotte vide", 0.0f, 0.01f, false, 0.0f},
  };
  for (const auto& c : deductions) {
    SCOPED_TRACE(c.nom);
    const DeductionCagnotte d = decider_deduction(c.cagnotte, c.montant);
    EXPECT_EQ(d.faite, c.faite);
    EXPECT_FLOAT_EQ(d.cagnotte, c.apres);
    EXPECT_FALSE(std::signbit(d.cagnotte));
  }

  EXPECT_EQ(cagnotte_sans_paiement(12.5f), 12.5f);
  EXPECT_FALSE(std::signbit(cagnotte_sans_paiement(-0.0f)));

  const struct {
    const char* nom;
    bool paye;
    float avant, initiale, credits;
  } credits[] = {
      {"payé", true, 14.99f, 12.50f, 2.49f},
      {"payé sans crédit", true, 12.50f, 12.50f, 0.0f},
      {"refusé", false, 14.99f, 12.50f, 0.0f},
      // Credits taken back to a float's remainder below the start: +0.
      {"crédits repris", true, 12.499f, 12.50f, 0.0f},
  };
  for (const auto& c : credits) {
    SCOPED_TRACE(c.nom);
    const float r = credits_conserves(c.paye, c.avant, c.initiale);
    EXPECT_FLOAT_EQ(r, c.credits);
    EXPECT_FALSE(std::signbit(r));
  }
}

// A line's credit: a tenth of its price, given when it is added and moved
// with its quantity.
TEST(Caisse, CreditsDesLignesDuPanier) {
  const struct {
    const char* nom;
    float cagnotte, prix;
    int ancienne, nouvelle;
    float apresAjout, apresChangement;
  } cas[] = {
      {"une ligne", 0.0f, 2.5f, 2, 4, 0.5f, 0.5f},
      {"quantité baissée", 3.0f, 10.0f, 3, 1, 6.0f, 1.0f},
      {"inchangée", 1.0f, 10.0f, 3, 3, 4.0f, 1.0f},
      {"quantité nulle", 3.0f, 9.99f, 0, 0, 3.0f, 3.0f},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_FLOAT_EQ(cagnotte_apres_ajout(c.cagnotte, c.prix, c.ancienne), c.apresAjout);
    EXPECT_FLOAT_EQ(cagnotte_apres_changement(c.cagnotte, c.prix, c.ancienne, c.nouvelle),
                    c.apresChangement);
  }
}

}  // namespace
