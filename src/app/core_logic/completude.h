// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a whole journal must hold besides a sound chain: record times that
// never go back, and, once its last record is of a day, the closure of
// every earlier day with records, and of every month and year that ended
// before it. The first session of a day closes the days before it (the
// next sale does, where that session could not), so a period left open
// before the last record's day is closures someone removed, or closures
// still waiting for a key that could not be read. Journals written before
// days were closed at a session's start closed them at the next sale,
// before it: they hold to this too.

#include <ctime>
#include <string>
#include <string_view>

#include "app/core_logic/journal.h"

// VerificationJournal's checks, then these; read the lines through it as
// through VerificationJournal, then call terminer() once after the last.
class VerificationComplete : public VerificationJournal {
 public:
  explicit VerificationComplete(const CleVerification* cle = nullptr) : VerificationJournal(cle) {}
  // As VerificationJournal::lire; also DateAnterieure for a record dated
  // before the one preceding it.
  Alteration lire(std::string_view ligne, Enregistrement& e);
  // After the last record: ClotureManquante when a period before its day is
  // still open (manquante() says which).
  Alteration terminer();
  // The sound records read, the one refused here excluded.
  int nombre() const { return VerificationJournal::nombre() - (refuse_ ? 1 : 0); }
  // The record a fault is about: the one refused here, else as
  // VerificationJournal says.
  int enregistrementFautif() const {
    return refuse_ ? VerificationJournal::nombre() : VerificationJournal::enregistrementFautif();
  }
  // The closure missing, as "CLOTURE_JOUR 2026-12-21"; empty for none.
  const std::string& manquante() const { return manquante_; }

 private:
  Alteration refuser(Alteration a) {
    refuse_ = true;
    return a;
  }
  bool manque(std::string_view jour);

  std::time_t dernier_ = 0;
  bool aDernier_ = false;
  std::string jourDernier_;
  bool refuse_ = false;
  std::string manquante_;
};
