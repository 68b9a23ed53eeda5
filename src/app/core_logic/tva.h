// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The money of a receipt, in exact cents: a line's amount is its quantity
// times its unit price as shown (two decimals); VAT is reckoned per rate on
// the rate's total incl. VAT, HT = round half up(TTC / (1 + rate)) and
// TVA = TTC - HT. The cart's total the program charges is a sum in single
// precision: where it shows another cent than the lines' exact sum, the
// difference ("Écart d'arrondi") goes to the rate with the largest amount, so
// the receipt always adds up to what was charged. The pot spent is, as the
// shop chose, a price reduction spread over the rates in proportion to their
// amounts (the last cent to the largest), or a means of payment that leaves
// VAT on the full price. Nothing here allocates: a cart has at most
// CAPACITE_PANIER lines, so at most that many rates.

#include <array>

#include "app/core_logic/client.h"          // CAPACITE_PANIER
#include "app/core_logic/enregistrement.h"  // Centimes
#include "app/core_logic/libelles.h"
#include "app/core_logic/recu.h"  // TotalTaux

// The HT part of `ttc` cents at `taux`: round half up on the magnitude, so
// that a counter-entry's HT is exactly the opposite of the sale's.
Centimes hors_taxe(Centimes ttc, TauxTva taux);

// Beyond this many cents (10^16 euros) an amount is not reckoned: the record
// then holds no VAT table.
inline constexpr Centimes CENTIMES_MAX_VENTILES = Centimes{1'000'000'000'000'000'000};

// A float amount as shown, in cents; false for an infinity, a NaN or an
// amount beyond CENTIMES_MAX_VENTILES.
bool centimes_affiches(float montant, Centimes& centimes);

struct LigneMontant {
  int quantite = 0;
  Centimes prixUnitaire = 0;  // as shown
  TauxTva taux = 0;
};

// A sale's amounts per rate, in increasing order of rate.
struct Ventilation {
  Centimes sommeLignes = 0;
  Centimes total = 0;     // what was charged
  Centimes ecart = 0;     // total - sommeLignes
  Centimes cagnotte = 0;  // the pot spent
  std::array<TotalTaux, CAPACITE_PANIER> parTaux{};
  int nbTaux = 0;
  TauxTva tauxEcart = 0;  // the rate that takes the difference and the pot's last cent
  bool calculee = false;  // false: an amount beyond what is reckoned
};

// The per-rate table of `n` lines (n <= CAPACITE_PANIER) charged `total`
// cents, `cagnotte` cents of which the pot paid, as `traitement` reads the
// pot. A negative total (a counter-entry) is the exact opposite of the same
// lines' positive one.
void ventiler(const LigneMontant* lignes, int n, Centimes total, Centimes cagnotte,
              TraitementCagnotte traitement, Ventilation& v);
