// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/tva.h"

#include <cmath>

#include "app/core_logic/argent.h"

// Reckons a receipt's VAT table in whole cents. ventiler hands a sale straight to
// ventiler_positif, and a counter-entry with its signs turned, so both share one path and one
// rounding. There the lines are grouped by rate, the rounding difference and the pot are settled
// on the amounts incl. VAT, and hors_taxe splits those last, as a later change would break HT +
// TVA = TTC. Rates are in hundredths of a percent: 1055 cents at 550 give 1000 HT.
Centimes hors_taxe(Centimes ttc, TauxTva taux) {
  if (ttc < 0) return -hors_taxe(-ttc, taux);
  // ttc * 10000 / (10000 + taux), its half rounded up.
  const Centimes diviseur = Centimes{10'000} + taux;
  return (ttc * 20'000 + diviseur) / (2 * diviseur);
}

bool centimes_affiches(float montant, Centimes& centimes) {
  const double c = ::centimes(montant);
  // The cast below is defined only for a value that fits, so these cases leave first, with
  // `centimes` untouched.
  if (!std::isfinite(c) || std::fabs(c) > static_cast<double>(CENTIMES_MAX_VENTILES)) return false;
  centimes = static_cast<Centimes>(c);
  return true;
}

namespace {

void ventiler_positif(const LigneMontant* lignes, int n, Centimes total, Centimes cagnotte,
                      TraitementCagnotte traitement, Ventilation& v) {
  // The lines' amounts per rate, kept in order of rate.
  for (int i = 0; i < n; ++i) {
    const LigneMontant& l = lignes[i];
    int r = 0;
    while (r < v.nbTaux && v.parTaux[static_cast<std::size_t>(r)].taux < l.taux) ++r;
    // A rate not yet seen is inserted at r, the higher ones moving up one place.
    if (r == v.nbTaux || v.parTaux[static_cast<std::size_t>(r)].taux != l.taux) {
      for (int j = v.nbTaux; j > r; --j) {
        v.parTaux[static_cast<std::size_t>(j)] = v.parTaux[static_cast<std::size_t>(j - 1)];
      }
      v.parTaux[static_cast<std::size_t>(r)] = TotalTaux{.taux = l.taux};
      ++v.nbTaux;
    }
    const Centimes montant = l.prixUnitaire * l.quantite;
    v.parTaux[static_cast<std::size_t>(r)].ttc += montant;
    v.sommeLignes += montant;
  }
  v.total = total;
  v.ecart = total - v.sommeLignes;
  v.cagnotte = cagnotte;
  if (v.nbTaux == 0) return;
  // The largest amount; of equal ones, the highest rate.
  int plus = 0;
  for (int r = 1; r < v.nbTaux; ++r) {
    // Rates rise with r, so >= lets the later of two equal amounts win.
    if (v.parTaux[static_cast<std::size_t>(r)].ttc >= v.parTaux[static_cast<std::size_t>(plus)].ttc)
      plus = r;
  }
  v.tauxEcart = v.parTaux[static_cast<std::size_t>(plus)].taux;
  v.parTaux[static_cast<std::size_t>(plus)].ttc += v.ecart;
  if (traitement == TraitementCagnotte::Remise && cagnotte != 0) {
    // In proportion to each rate's amount, rounded down; the rest to the largest.
    Centimes reparti = 0;
    for (int r = 0; r < v.nbTaux; ++r) {
      TotalTaux& t = v.parTaux[static_cast<std::size_t>(r)];
      if (r == plus || total <= 0) continue;
      // With 300 and 700 of a total of 1000 and a pot of 101, the 300 gives up 30 and the 700 the
      // other 71: 270 + 629 = 899.
      const Centimes part = cagnotte * t.ttc / total;
      t.ttc -= part;
      reparti += part;
    }
    v.parTaux[static_cast<std::size_t>(plus)].ttc -= cagnotte - reparti;
  }
  for (int r = 0; r < v.nbTaux; ++r) {
    TotalTaux& t = v.parTaux[static_cast<std::size_t>(r)];
    t.ht = hors_taxe(t.ttc, t.taux);
    t.tva = t.ttc - t.ht;
  }
}

}  // namespace

void ventiler(const LigneMontant* lignes, int n, Centimes total, Centimes cagnotte,
              TraitementCagnotte traitement, Ventilation& v) {
  v.calculee = true;
  v.sommeLignes = v.total = v.ecart = v.cagnotte = 0;
  v.tauxEcart = 0;
  // Entries from an earlier use stay in parTaux; only the first nbTaux count.
  v.nbTaux = 0;
  const bool negatif = total < 0;
  if (!negatif) {
    ventiler_positif(lignes, n, total, cagnotte, traitement, v);
    return;
  }
  // A counter-entry: the same lines positive, every amount then negated.
  std::array<LigneMontant, CAPACITE_PANIER> opposees{};
  for (int i = 0; i < n; ++i) {
    opposees[static_cast<std::size_t>(i)] = lignes[i];
    // The unit price keeps its sign: -2 at 350 becomes 2 at 350.
    opposees[static_cast<std::size_t>(i)].quantite = -lignes[i].quantite;
  }
  ventiler_positif(opposees.data(), n, -total, -cagnotte, traitement, v);
  v.sommeLignes = -v.sommeLignes;
  v.total = -v.total;
  v.ecart = -v.ecart;
  v.cagnotte = -v.cagnotte;
  for (int r = 0; r < v.nbTaux; ++r) {
    TotalTaux& t = v.parTaux[static_cast<std::size_t>(r)];
    t.ht = -t.ht;
    t.tva = -t.tva;
    t.ttc = -t.ttc;
  }
}
