// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `drive --ticket`: a sale's receipt printed again from the sales journal,
// as text or ESC/POS, on standard output or a printer. The first print of a
// sale is its original, every later one "DUPLICATA n"; each print written
// whole is logged in the events log afterwards, where the copies are counted.

#include <string_view>

#include "app/core_logic/recu.h"
#include "app/core_logic/ticket.h"

class Console;
class SortieFd;
class Stockage;
class VisiteurJournal;

struct OptionsTicket {
  enum class Choix {
    Numero,   // sale `numero`
    Dernier,  // the latest of this till
    Client,   // the latest of customer `numero`
  };
  Choix choix = Choix::Numero;
  int numero = 0;
  int largeur = LARGEUR_TICKET_DEFAUT;
  bool escpos = false;
  // The printer (a device; a symbolic link only to a character device);
  // null for standard output.
  const char* imprimante = nullptr;
};

// Writes `octets` whole to the printer at `chemin` (impressions.h's rule)
// or, with none, to `sortie` (standard output, closed afterwards); false
// after saying why on standard error ("drive: erreur d'écriture : ...").
bool imprimer_document(Console& console, SortieFd& sortie, const char* chemin,
                       std::string_view octets);

// Counts from the events log, into `impressions`, the copies printed
// before; false after saying why on standard error: without the log a copy
// could pass for the original, so nothing is printed.
bool compter_impressions(Console& console, Stockage& stockage, VisiteurJournal& impressions);

// Reads a journal's record into a receipt (recu.h's recu_de_ligne).
using LecteurRecu = bool (*)(std::string_view ligne, Recu& recu);

// Finds the sale, lays out its receipt, writes it whole to `sortie`
// (standard output, closed afterwards) or to the printer, then logs the
// print. Returns the exit status: 0, or 1 after saying why on standard
// error (no such sale, a journal or events log that cannot be read, a
// printer refused, a write that failed: nothing is counted then).
int commande_ticket(Console& console, Stockage& stockage, SortieFd& sortie,
                    const OptionsTicket& options, int poste, LecteurRecu lecteur = recu_de_ligne);
