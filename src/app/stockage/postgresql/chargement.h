// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A session's tables read from the database: each in one COPY ... TO STDOUT
// (one round trip, the rows streamed), every number converted by the text
// files' own reader, so that a value loaded is the one the files' load
// gives for the same text.

#include <string>
#include <string_view>

#include "app/core_logic/tables.h"

namespace postgresql {

class Connexion;

// The catalogue in its order (the rows' positions). Rows past the table's
// capacity are left out, `plein` then set. False with `erreur` when the
// COPY failed or a row cannot be read; the table then holds what was read.
bool chargerArticles(Connexion& connexion, TableArticles& articles, bool& plein,
                     std::string& erreur);
// The same for the register.
bool chargerClients(Connexion& connexion, TableClients& clients, bool& plein, std::string& erreur);

// One row of COPY's text format holding numbers only, split at its tabs:
// each lire() converts the next field whole, false when it is not a number
// of that type or there is none left; fini() once every field was taken.
// The byte after the row must be no digit (a std::string's terminator): the
// conversion stops on it.
class LigneNombres {
 public:
  explicit LigneNombres(const std::string& ligne) : ligne_(ligne) {}
  bool lire(int& valeur);
  bool lire(float& valeur);
  bool lire(long long& valeur);
  bool fini() const { return position_ > ligne_.size(); }

 private:
  // The next field, and the position after its tab.
  std::string_view suivant();
  std::string_view ligne_;
  std::size_t position_ = 0;
};

}  // namespace postgresql
