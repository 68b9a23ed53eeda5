// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checkout's decisions, without a word printed: whether the cart can be
// paid, whether the pot may or must pay part of it, and what a typed
// deduction is worth. The checkout screen holds the dialogue around them.

// The cart's totals and the limits the customer gave.
struct EntreeCaisse {
  float prix = 0.0f;    // euros
  float volume = 0.0f;  // litres
  float poids = 0.0f;   // kg
  float volumeVehicule = 0.0f;
  float chargeMax = 0.0f;
  float budget = 0.0f;  // not above 0: none applies
  float cagnotte = 0.0f;
  int etat = 0;  // the pot's state
};

enum class IssueCaisse {
  RefusCoffre,        // over the volume or the load: refused, the pot unused
  RefusSuspendue,     // over the budget with a suspended pot: refused
  RefusCagnotte,      // over the budget by more than the pot holds: refused
  SansCagnotte,       // suspended pot, within the budget: paid without it
  DeductionRequise,   // over the budget: paid only with a deduction of at least `minimum`
  DeductionPossible,  // within the budget: a deduction may be made
};

struct DecisionCaisse {
  IssueCaisse issue = IssueCaisse::DeductionPossible;
  float minimum = 0.0f;  // the overrun of the budget, for DeductionRequise
  float maximum = 0.0f;  // the price: no deduction may be larger
};

DecisionCaisse decider_caisse(const EntreeCaisse& entree);

enum class AvisDeduction { Acceptee, SousLeMinimum, AuDessusDuPrix };

// A typed amount (already taken to the cent) against the decision: the
// minimum counts only where a deduction is required; then the maximum.
AvisDeduction juger_deduction(const DecisionCaisse& decision, float montant);

// Whether the pot shows at least the amount's cents.
bool cagnotte_suffit(float cagnotte, float montant);
// The pot after taking `montant`, which it must hold: an amount that shows
// the pot's cents empties it to exactly 0.
float cagnotte_apres_deduction(float cagnotte, float montant);

// A deduction from the pot: made only when the pot shows at least the
// amount's cents, leaving cagnotte_apres_deduction; otherwise the pot stays.
struct DeductionCagnotte {
  bool faite = false;
  float cagnotte = 0.0f;  // the pot after it, or as it was
};
DeductionCagnotte decider_deduction(float cagnotte, float montant);

// The pot an unpaid cart leaves: the one the visit started from, this cart's
// credits annulled (a -0 shown as +0).
float cagnotte_sans_paiement(float cagnotteInitiale);

// The credits a checkout keeps in the pot, as the journal records them: what
// the cart added from `cagnotteInitiale` up to `avant` (the pot as checkout
// began), at the cent; none when the cart was not paid.
float credits_conserves(bool paye, float avant, float cagnotteInitiale);

// The pot a checkout saves, decided on the pot as stored when it is saved
// (under the customer's hold), never on the one the visit started from.
struct CagnotteEnregistree {
  bool possible = true;  // false: the stored pot cannot pay what was deducted
  float cagnotte = 0.0f;
};
// `stockee` the pot stored now; `initiale` the pot the visit started from,
// `finale` the one it ended with, `deduit` and `credits` what it took from
// and kept in the pot. A pot stored as the visit started from it gives
// `finale` itself, to the bit; another one gives stockee - deduit + credits
// at the cent, impossible below 0.
CagnotteEnregistree cagnotte_a_enregistrer(float stockee, float initiale, float finale,
                                           float deduit, float credits);
