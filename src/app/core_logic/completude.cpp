// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/completude.h"

#include "app/core_logic/enregistrement.h"

namespace {

// Adds two checks to the journal's own: lire refuses a record dated before the previous one and
// remembers the last day, from which terminer looks for a period still open. These names must
// follow the order of Periode's values, which index them.
constexpr const char* NOMS[NOMBRE_PERIODES] = {"CLOTURE_JOUR", "CLOTURE_MOIS", "CLOTURE_ANNEE"};

}  // namespace

bool VerificationComplete::manque(std::string_view jour) {
  Periode periode = Periode::Jour;
  std::string_view nom;
  if (!premiereDue(jour, periode, nom)) return false;
  manquante_ = NOMS[static_cast<int>(periode)];
  manquante_ += ' ';
  manquante_ += nom;
  return true;
}

Alteration VerificationComplete::lire(std::string_view ligne, Enregistrement& e) {
  const Alteration a = VerificationJournal::lire(ligne, e);
  if (a != Alteration::Aucune) return a;
  std::time_t quand = 0;
  // VerificationJournal::lire read the time already.
  lire_date_iso(e.champs[1], quand);
  // Equal times pass; a refused record leaves the last time and day unchanged.
  if (aDernier_ && quand < dernier_) return refuser(Alteration::DateAnterieure);
  dernier_ = quand;
  aDernier_ = true;
  jourDernier_ = e.jour;
  return Alteration::Aucune;
}

Alteration VerificationComplete::terminer() {
  // After a refusal here, or with no record accepted, no closure is looked for.
  if (refuse_ || !aDernier_) return Alteration::Aucune;
  return manque(jourDernier_) ? Alteration::ClotureManquante : Alteration::Aucune;
}
