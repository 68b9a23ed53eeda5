// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the journal's verifier as lines, the way the
// report and a session's start read donnee/journal.txt: every line, sound
// or not, must be judged without a crash, an overrun or an endless loop.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/core_logic/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, std::size_t taille) {
  std::string_view reste(reinterpret_cast<const char*>(donnees), taille);
  VerificationJournal verification;
  while (!reste.empty()) {
    const std::size_t fin = reste.find('\n');
    const std::string_view ligne = reste.substr(0, fin);
    reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin + 1);
    Enregistrement e;
    // A fault ends the reading as it does for the report; the next line is
    // still judged by a fresh verifier resumed after it, as a session does.
    if (verification.lire(ligne, e) != Alteration::Aucune) {
      verification = VerificationJournal::depuis(verification.nombre(), EMPREINTE_ZERO);
    }
    (void)verification.cloturesDues(e.jour.size() == 10 ? e.jour : "2026-12-30");
    (void)enregistrement_sain(ligne);
    int sequence = 0;
    std::string_view precedente;
    (void)suite_du_journal(ligne, sequence, precedente);
  }
  return 0;
}
