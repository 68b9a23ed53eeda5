// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reports on the records: `drive --journal` and `drive --evenements`.
// Both read their journal through the storage record by record (memory flat
// in its length), check the whole chain and print the chosen days. They
// open no file of the shop's and never change directory: the same report
// runs on every storage.

#include <string>
#include <vector>

#include "app/core_logic/libelles.h"

class Console;
class Stockage;

struct OptionsJournal {
  std::string depuis = {};  // AAAA-MM-JJ, empty for no bound
  std::string jusqua = {};
  bool csv = false;
  bool csvFr = false;  // with csv: ';' between fields, decimal comma
  // Each 16 to 64 hex digits (lowercase) some record's digest must begin
  // with: the anchors noted at closures, on receipts, elsewhere.
  std::vector<std::string> ancres = {};
  std::string clePublique = {};   // a key file, instead of the shop's public key
  std::string empreinteCle = {};  // the fingerprint the key must have
  // --signataire: the journal must reach the head the signing service keeps,
  // asked on that socket (DRIVE_SIGNATAIRE, or the default one).
  bool signataire = false;
  std::string socketSignataire = {};
  // --format=html, --graphique: the period at a glance (apercu.h) instead of
  // the records; --par-heure: the chart per hour of the day.
  bool html = false;
  bool graphique = false;
  bool parHeure = false;
  // Their headings: the shop and the articles' names, as stored.
  Boutique boutique = {};
  Libelles libelles = {};
};

// `drive --journal`: checks the whole chain, the closures and their
// signatures, and prints the records of the chosen days, then a summary per
// day and for the period (or the records as CSV). Returns the exit status:
// 0, or 1 when the journal is altered, cannot be read, or misses the anchor.
// With `html` or `graphique`, the page or the chart of the chosen days
// instead, written whatever the check finds (its verdict at the top).
int commande_journal(Console& console, Stockage& stockage, const OptionsJournal& options);

// `drive --evenements`: the same over the events log: its chain, its
// signatures (with the shop's public key, or --cle-publique), its daily
// closures, the anchors, --empreinte-cle. 0, or 1 when it is altered,
// cannot be read, misses an anchor or is not signed by the key expected.
int commande_evenements(Console& console, Stockage& stockage, const OptionsJournal& options);
