// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's changes to the register applied to the register as stored
// now, one record at a time as it is read again, never the whole of it in
// memory: the same rows, in the same order, as applying each change in turn
// to the whole table would give.

#include <unordered_map>
#include <vector>

#include "app/core_logic/client.h"
#include "app/stockage/stockage.h"

class FusionRegistre {
 public:
  explicit FusionRegistre(const ModificationsRegistre& modifications,
                          int capacite = CAPACITE_REGISTRE);

  // A stored record, in file order: false when a change deletes it; a
  // change of state is applied to it.
  bool garder(LigneClient& ligne);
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
