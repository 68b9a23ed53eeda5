// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day's reports a manager prints at the till: the Z, a day's closure
// (its CLOTURE_JOUR record) laid out like a receipt, and the X, the same
// figures for the day in progress, taken from the records not closed yet,
// exactly as its closure will hold them.
//
// Both show the day's counts (sales, refusals, corrections), what was sold
// and corrected, the table per VAT rate, the means of payment (the pot, the
// rest), the pot credited and spent, the month's and the year's totals to
// that day (the day closures of the period summed), and the perpetual grand
// totals since the journal's first record; then the record that anchors
// them: the closure (a Z) or the last record read (an X), its number and the
// first digits of its digest. The figures are the receipts' sums: the rates
// of every sale and correction, what the pot paid, what remained.

#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/escpos.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/libelles.h"

// What a Z or an X report prints.
struct RapportJour {
  bool z = true;                        // false: the X of the day in progress
  std::string jour;                     // AAAA-MM-JJ
  std::string dateIso;                  // the closure's time (Z), the report's (X)
  int sequence = 0;                     // the closure's number (Z), the last record's (X; 0: none)
  std::string empreinte;                // that record's digest
  std::string version = DRIVE_VERSION;  // the program that prints it
  Sommes jourSommes;                    // the day
  Sommes mois, annee;                   // the month and the year up to the day, the day included
  Total grandTotal;                     // every payment since the first record
  TotauxTaux grandParTaux;
};

// The report's lines at `largeur` columns (ticket.h's widths); `duplicata`
// 0 for the original, n for the n-th copy of a Z. `pc858` for a printer.
std::vector<LigneImprimee> composer_rapport_jour(const RapportJour& rapport,
                                                 const Boutique& boutique, int duplicata,
                                                 int largeur, bool pc858 = false);
std::string rapport_jour_texte(const RapportJour& rapport, const Boutique& boutique, int duplicata,
                               int largeur);
std::string rapport_jour_escpos(const RapportJour& rapport, const Boutique& boutique, int duplicata,
                                int largeur);

// Gathers a report's figures as the sales journal is read, record after
// record, each checked by the journal's own verification: a report is
// never printed from a journal that does not verify up to what it shows.
class CollecteRapportJour {
 public:
  // The Z of `jour` (AAAA-MM-JJ), or with an empty `jour` the X.
  explicit CollecteRapportJour(std::string jour);
  // The next complete line, without its newline: Aucune when sound.
  Alteration lire(std::string_view ligne);
  // A Z's closure was read: nothing after it counts.
  bool fini() const { return trouve_; }
  int nombre() const { return verification_.nombre(); }

  // Why a Z cannot be printed.
  enum class Absence {
    Aucune,
    EnCours,    // the day is the last records' (or later): not over yet
    NonClose,   // the day has records, its closure is not written yet
    SansVente,  // no record that day: a day without a closure
  };
  // The Z: its figures, or why there are none, the day in progress being
  // as rapportX says at `maintenant`.
  Absence rapportZ(std::time_t maintenant, RapportJour& rapport) const;
  // The X at `maintenant`: the day in progress is the clock's, or the last
  // record's when that is later (records are never dated back).
  void rapportX(std::time_t maintenant, RapportJour& rapport) const;

 private:
  void noter_cloture(const Enregistrement& e);
  std::string jour_en_cours(std::time_t maintenant) const;

  VerificationJournal verification_;
  std::string jour_;
  bool trouve_ = false;
  RapportJour z_;
  // The day closures' sums, by month (AAAA-MM) and by year (AAAA).
  std::map<std::string, Sommes, std::less<>> parMois_, parAnnee_;
  // The last day closure's grand totals.
  Total grandTotal_;
  TotauxTaux grandParTaux_;
  // The last record read.
  int derniere_ = 0;
  std::string empreinte_;
  std::string dernierJour_;
};
