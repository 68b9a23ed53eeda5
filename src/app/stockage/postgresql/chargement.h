// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A session's tables read from the database in one round trip each, every
// number converted by the text files' own reader, so that a value loaded is
// the one the files' load gives for the same text.
//
// The catalogue comes from its text in drive.catalogue_fige when there is
// one: a single value, where a million rows cost the server several times
// what the text file costs the files' load. Any change to drive.articles
// drops that text (a trigger), so it is never older than the rows; until
// the next manager's save writes it again, and on a database made before
// it existed, the rows are read.

#include <string>
#include <string_view>

#include "app/core_logic/tables.h"

namespace postgresql {

class Connexion;

// The catalogue in its order (the rows' positions): its text, else its rows
// in one COPY ... TO STDOUT. Rows past the table's capacity are left out,
// `plein` then set. False with `erreur` when the server failed or a row
// cannot be read; the table then holds what was read. Within a transaction.
bool chargerArticles(Connexion& connexion, TableArticles& articles, bool& plein,
                     std::string& erreur);
// The register, in one COPY ... TO STDOUT of its rows.
bool chargerClients(Connexion& connexion, TableClients& clients, bool& plein, std::string& erreur);

// Writes the catalogue's text from the rows when a change dropped it, in the
// transaction under way (a savepoint of its own: a text that cannot be
// made, past a value's bound say, is left out and the rows are read). False
// only when the transaction can no longer go on.
bool figerCatalogue(Connexion& connexion);

// One row of COPY's text format holding numbers only, split at its tabs:
// each lire() converts the next field whole, false when it is not a number
// of that type or there is none left; fini() once every field was taken.
// The byte after the row must be no digit (a std::string's terminator, a
// line's newline): the conversion stops on it.
class LigneNombres {
 public:
  explicit LigneNombres(std::string_view ligne) : ligne_(ligne) {}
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
