// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's changes to the register applied to the register as stored
// now, one record at a time as it is read again, never the whole of it in
// memory, by both storages (the files rewrite their rows, the database
// turns the rows that change into statements): the same rows, in the same order, as applying each
// change in turn to the whole table would give.

#include <unordered_map>
#include <vector>

#include "app/core_logic/client.h"

// One change the manager made to the register, in the order made.
struct ModificationClient {
  enum class Genre {
    Ajout,        // a new customer at the end, pot 0.00, active
    Suppression,  // the first row with that number goes
    Etat,         // the first row with that number gets `etat`
  };
  Genre genre = Genre::Ajout;
  int numero = 0;
  int etat = ETAT_ACTIF;
  // What the row held before (a deletion, a state change), for the events log.
  float cagnotteAvant = 0.0f;
  int etatAvant = ETAT_ACTIF;
};
using ModificationsRegistre = std::vector<ModificationClient>;

class FusionRegistre {
 public:
  explicit FusionRegistre(const ModificationsRegistre& modifications,
                          int capacite = CAPACITE_REGISTRE);

  // A stored record, in file order: false when a change deletes it; a
  // change of state is applied to it.
  bool garder(LigneClient& ligne);
  // Stored records no change names, counted for the capacity only: a
  // storage that reads back only the rows the changes name gives the others
  // here, in any order.
  void compter(int lignes) { lignes_ += lignes; }
  // Once every stored record went through garder: the rows added, at the end.
  void completer(std::vector<LigneClient>& ajouts) const;

 private:
  // The changes to one number, in order, and its stored rows met so far.
  struct Suivi {
    std::vector<const ModificationClient*> changements;
    int vus = 0;
  };

  const ModificationsRegistre& modifications_;
  int capacite_;
  int lignes_ = 0;  // stored records met
  std::unordered_map<int, Suivi> suivis_;
};
