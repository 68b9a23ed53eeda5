// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/caisse.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "app/core_logic/argent.h"
#include "app/core_logic/tables.h"

// Sorts a cart into one outcome, then judges and applies the deduction typed for it. The caller
// passes the decision on to juger_deduction, which reads its issue and bounds, and takes the
// amount off the pot last. Amounts are compared through centimes, so two floats that show the same
// cents count as equal.
DecisionCaisse decider_caisse(const EntreeCaisse& e) {
  DecisionCaisse d{.maximum = e.prix};
  const bool depasseBudget = e.budget > 0.0f && depasse_limite(e.prix, e.budget);
  // The order matters: a full boot refuses before the pot is looked at.
  if (depasse_limite(e.volume, e.volumeVehicule) || depasse_limite(e.poids, e.chargeMax)) {
    d.issue = IssueCaisse::RefusCoffre;
    return d;
  }
  if (e.etat == ETAT_SUSPENDU) {
    d.issue = depasseBudget ? IssueCaisse::RefusSuspendue : IssueCaisse::SansCagnotte;
    return d;
  }
  if (!depasseBudget) {
    d.issue = IssueCaisse::DeductionPossible;
    return d;
  }
  d.minimum = e.prix - e.budget;
  // With a price of 55 and a budget of 50 the minimum is 5: a pot showing 4.99 is refused, one
  // showing 5.00 must pay.
  d.issue = centimes(e.cagnotte) < centimes(d.minimum) ? IssueCaisse::RefusCagnotte
                                                       : IssueCaisse::DeductionRequise;
  return d;
}

AvisDeduction juger_deduction(const DecisionCaisse& d, float montant) {
  if (d.issue == IssueCaisse::DeductionRequise && centimes(montant) < centimes(d.minimum)) {
    return AvisDeduction::SousLeMinimum;
  }
  if (centimes(montant) > centimes(d.maximum)) return AvisDeduction::AuDessusDuPrix;
  return AvisDeduction::Acceptee;
}

bool cagnotte_suffit(float cagnotte, float montant) {
  return !(centimes(montant) > centimes(cagnotte));
}

float cagnotte_apres_deduction(float cagnotte, float montant) {
  // The whole pot as shown leaves nothing, not a float's remainder.
  if (centimes(montant) == centimes(cagnotte)) return 0.0f;
  return cagnotte_sans_zero_negatif(cagnotte - montant);
}

DeductionCagnotte decider_deduction(float cagnotte, float montant) {
  if (!cagnotte_suffit(cagnotte, montant)) return {.faite = false, .cagnotte = cagnotte};
  return {.faite = true, .cagnotte = cagnotte_apres_deduction(cagnotte, montant)};
}

float cagnotte_sans_paiement(float cagnotteInitiale) {
  return cagnotte_sans_zero_negatif(cagnotteInitiale);
}

float credits_conserves(bool paye, float avant, float cagnotteInitiale) {
  if (!paye) return 0.0f;
  return cagnotte_sans_zero_negatif(au_centime(avant - cagnotteInitiale));
}

CagnotteEnregistree cagnotte_a_enregistrer(float stockee, float initiale, float finale,
                                           float deduit, float credits) {
  const double stocke = centimes(stockee);
  // Nobody moved the pot meanwhile (always so under a hold that was kept):
  // the visit's own pot, as every screen showed it.
  if (stocke == centimes(initiale)) return {.possible = true, .cagnotte = finale};
  const double reste = stocke - centimes(deduit) + centimes(credits);
  if (!(reste >= 0.0)) return {.possible = false, .cagnotte = stockee};
  // The float nearest to the cents' two-decimal text, as the files read it.
  char texte[48];
  const auto entier = static_cast<long long>(reste);
  const int n = std::snprintf(texte, sizeof texte, "%lld.%02lld", entier / 100, entier % 100);
  float pot = 0.0f;
  if (n <= 0 || std::from_chars(texte, texte + n, pot).ec != std::errc{} || !std::isfinite(pot)) {
    return {.possible = false, .cagnotte = stockee};
  }
  return {.possible = true, .cagnotte = pot};
}
