// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `drive --rapport-z=AAAA-MM-JJ` and `drive --rapport-x`: a day's closure,
// or the day in progress, printed as a report (core_logic/rapport_z.h), as
// text or ESC/POS, on standard output or a printer, as receipts are. A Z's
// first print is its original, every later one "DUPLICATA n", each print
// written whole logged afterwards (RAPPORT_Z_IMPRIME); an X changes nothing.

#include <string>

#include "app/core_logic/ticket.h"

class Console;
class SortieFd;
class Stockage;

struct OptionsRapportJour {
  std::string jour;  // AAAA-MM-JJ: that day's Z; empty: the X
  int largeur = LARGEUR_TICKET_DEFAUT;
  bool escpos = false;
  const char* imprimante = nullptr;  // null: standard output
};

// Reads the sales journal through the storage (checked as it is read, up to
// a Z's closure), lays the report out and writes it whole. Returns the exit
// status: 0, or 1 after saying why on standard error (a day not closed, a
// journal altered or unreadable, a printer refused, a write that failed).
int commande_rapport_jour(Console& console, Stockage& stockage, SortieFd& sortie,
                          const OptionsRapportJour& options);
