// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pot changed outside the till. Every move of a customer's pot the
// program makes is a record of the sales journal (a payment, a refusal, a
// completion, a correction) naming the pot after it; the manager's register
// edits never set a pot, but adding a customer (pot 0.00) or deleting one
// makes the number another customer's, and the events log says so
// (CLIENT_AJOUTE, CLIENT_SUPPRIME, NUMERO_REATTRIBUE). So, once a session's
// start has completed what was unfinished, a stored pot other than the one
// the customer's last record left, with no such event of that number since
// that record, was written by hand: the events log gets
// CAGNOTTE_MODIFIEE_HORS_CAISSE, once for that record and that pot.
//
// The event's value before names the journal's pot and its record
// ("cagnotte 12.50 enregistrement n°42"), its value after the stored pot
// ("cagnotte 20.00"): the same pot found again at the next session is the
// one already told.

#include <ctime>
#include <string>
#include <string_view>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"

// What customer `client`'s record says the register holds after it.
struct PotDuJournal {
  int sequence = 0;
  std::time_t quand = 0;
  Centimes cagnotte = 0;
};

// Whether the sales journal's `ligne` is a record of customer `client` that
// leaves its pot known: a PAIEMENT, REFUS, REPRISE or CORRECTION its pot
// after, a CAGNOTTE_NON_ENREGISTREE the pot it started from (the pot was not
// saved).
bool pot_du_journal(std::string_view ligne, int client, PotDuJournal& pot);

// The event: the journal's pot and the stored one.
Evenement evenement_cagnotte_hors_caisse(int client, const PotDuJournal& journal, Centimes stockee);

// What an event says of customer `client` since a record dated `depuis`.
enum class ConstatEvenement {
  Autre,            // nothing about it
  Anterieur,        // dated before the record: nothing older can tell
  ActeResponsable,  // the number given out or given up by the manager
  Signalement,      // CAGNOTTE_MODIFIEE_HORS_CAISSE: `sequence`, `stockee`
};
struct Signalement {
  int client = 0;
  int sequence = 0;        // the record the journal's pot came from
  Centimes journal = 0;    // that pot
  Centimes stockee = 0;    // the pot found stored
  std::string_view quand;  // the event's time as written
};
ConstatEvenement constat_evenement(std::string_view ligne, int client, std::time_t depuis,
                                   Signalement& signalement);

// An event's fields read as CAGNOTTE_MODIFIEE_HORS_CAISSE, any customer.
bool lire_signalement(std::string_view type, std::string_view objet, std::string_view avant,
                      std::string_view apres, Signalement& s);
