// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the sales journal back in tests, with its digests recomputed here
// independently of the program's own code.

#include <string>
#include <vector>

#include "app/rapports/rapports.h"
#include "support/transcript.h"

namespace essai {

// While it lives, local time is Paris time (given as a rule, so that no
// time zone database is needed).
class FuseauParis {
 public:
  FuseauParis();
  ~FuseauParis();
  FuseauParis(const FuseauParis&) = delete;
  FuseauParis& operator=(const FuseauParis&) = delete;

 private:
  bool avait_ = false;
  std::string avant_;
};

// Each complete line of the journal split at its tabs.
std::vector<std::vector<std::string>> champsDuJournal(const std::string& contenu);

// Where a record's previous digest stands among its fields: format 1's
// sale 13, closure 10; format 2's after its counted lines and rates.
std::size_t position_precedente(const std::vector<std::string>& champs);
// A record's previous digest, its digest, and whether it is signed.
const std::string& precedente(const std::vector<std::string>& champs);
const std::string& empreinte(const std::vector<std::string>& champs);
bool signee(const std::vector<std::string>& champs);
// A sale's record (not a closure) of either format.
bool vente(const std::vector<std::string>& champs);

// Checks that every line has its format's fields (format 1: 15, a closure 12
// or 13 signed; format 2: its counted groups, then the digests, then a
// signature or not; a SIGNATURE_ABSENTE 9, 10 signed), is
// numbered from 1, chains to the previous digest (64 zeros first) and
// carries the SHA-256 of the previous digest, a tab and every field before
// the previous digest, each followed by a tab.
void verifierChaine(const std::vector<std::vector<std::string>>& lignes);

// The reports (drive -j, drive --evenements) over the text files of the
// working directory, on `console`: their exit status.
int rapportJournal(Console& console, const OptionsJournal& options = {});
int rapportEvenements(Console& console, const OptionsJournal& options = {});

// The report of the records (drive -j) on a console in memory: its exit
// status and what it printed.
struct Rapport {
  int statut;
  Journal journal;
};
Rapport rapport(const OptionsJournal& options = {});

// Recomputes every digest of the lines (each a record's line without its
// newline), as whoever can write the file but holds no key can: signatures
// are dropped.
void rechainer(std::vector<std::string>& lignes);

}  // namespace essai
