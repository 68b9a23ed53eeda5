// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue with its names as a spreadsheet: a header line, then one
// row per article with six columns, référence, libellé, poids, volume,
// prix, tva. Read: UTF-8 with or without a byte order mark, ';' or ','
// between fields (the header's tells which), fields quoted as spreadsheets
// quote them, a decimal comma or point, lines ended by LF or CRLF. Written
// in the csv-fr form: the byte order mark, ';', a decimal comma, CRLF.
//
// An article without a name (libellé and tva both empty) is "Article N" at
// the shop's default rate; one with them gets a line of libelles.txt.

#include <string>
#include <string_view>

#include "app/core_logic/libelles.h"
#include "app/core_logic/tables.h"

inline constexpr int COLONNES_CATALOGUE_CSV = 6;

// Why a spreadsheet was refused: the line (1 is the header) and column
// (1 to 6) of the first fault, and what it is.
struct ErreurCsv {
  int ligne = 0;
  int colonne = 0;
  std::string raison;
};

// The column's name in the header ("référence", ..., "tva").
const char* nom_colonne_csv(int colonne);

// Reads the whole text into `articles` and `libelles` (both emptied
// first); false, `erreur` set, at the first row that cannot be taken whole
// (a number that is not one, a weight, volume or price not above zero or
// with more than two decimals, a rate outside 0 to 30 or with more than two
// decimals, a name too long, a reference given twice, more rows than the
// catalogue holds). Nothing is kept of a refused text.
bool lire_catalogue_csv(std::string_view texte, TableArticles& articles, Libelles& libelles,
                        ErreurCsv& erreur);

// The spreadsheet of `articles` and their names (csv-fr).
std::string texte_catalogue_csv(const TableArticles& articles, const Libelles& libelles);

// The largest spreadsheet read, in bytes.
inline constexpr std::size_t TAILLE_MAX_CATALOGUE_CSV = std::size_t{512} << 20;

// Reads the spreadsheet at `chemin` whole (a regular file, never waiting
// on a FIFO); 0, or the errno that says why not (EFBIG when too large).
int lire_fichier_csv(const char* chemin, std::string& texte);
// Writes it, replacing the file at `chemin` atomically; 0 or the errno.
int ecrire_fichier_csv(const char* chemin, std::string_view texte);
