// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's changes to the catalogue applied to the catalogue as stored
// when they are saved, so that what another session saved meanwhile stays.
//
// Each change meets the first stored row with its reference, as a look-up
// finds it, and the later save wins for the whole article:
// - an addition appends the article, or, when a row with that reference was
//   stored meanwhile, gives that row the added weight, volume and price;
// - a modification gives the row its weight, volume and price, and does
//   nothing when no row holds the reference any more (a deletion saved
//   meanwhile stands: a modification never brings an article back);
// - a deletion removes the row, and does nothing when there is none.
// Rows keep their order; additions go at the end while the catalogue has
// room.

#include <unordered_map>
#include <vector>

#include "app/core_logic/tables.h"

struct ModificationArticle {
  enum class Genre { Ajout, Modification, Suppression };
  Genre genre = Genre::Ajout;
  int reference = 0;
  float poids = 0.0f, volume = 0.0f, prix = 0.0f;  // for an addition or a modification
  bool operator==(const ModificationArticle&) const = default;
};
using ModificationsCatalogue = std::vector<ModificationArticle>;

// One row of donnee/articles.txt.
struct LigneArticle {
  int reference = 0;
  float poids = 0.0f, volume = 0.0f, prix = 0.0f;
  bool operator==(const LigneArticle&) const = default;
};

// The changes applied in turn to the whole of `lignes`: the rule above, as
// its model.
void appliquer_catalogue(std::vector<LigneArticle>& lignes,
                         const ModificationsCatalogue& modifications,
                         int capacite = CAPACITE_CATALOGUE);

// The same result one stored row at a time, never the whole catalogue in
// memory: each stored row in order through garder(), then completer() gives
// the rows to append.
class FusionCatalogue {
 public:
  explicit FusionCatalogue(const ModificationsCatalogue& modifications,
                           int capacite = CAPACITE_CATALOGUE);
  // A stored row: false when a change deletes it; changed in place otherwise.
  bool garder(LigneArticle& ligne);
  // Stored rows no change names, counted for the capacity only.
  void compter(int lignes) { lignes_ += lignes; }
  void completer(std::vector<LigneArticle>& ajouts) const;

 private:
  struct Suivi {
    std::vector<const ModificationArticle*> changements;
    int vus = 0;  // stored rows of that reference met so far
  };
  const ModificationsCatalogue& modifications_;
  int capacite_;
  int lignes_ = 0;
  std::unordered_map<int, Suivi> suivis_;
};
