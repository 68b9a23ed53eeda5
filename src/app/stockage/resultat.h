// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
// What a storage operation gives back: done, or why not. Every storage
// reports its failures with this one type; `signaler` turns a failure into
// the text the program prints for it, in one place.

class Console;

enum class Echec {
  Aucun,
  Absent,        // the data is not there
  Illisible,     // it is there but cannot be read
  Occupe,        // another session holds it
  EntreeSortie,  // reading or writing failed; `cause` says why
};

struct Resultat {
  Echec echec = Echec::Aucun;
  int cause = 0;  // the system's errno for EntreeSortie (and Occupe when known)
  // The storage already printed what it met (a loader's diagnostics).
  bool signale = false;
  // The storage's own words for the cause when it has them (the first line
  // of the database's message), shown in place of the system's; kept in
  // place so a result stays a plain value.
  char raison[160] = {};

  void expliquer(std::string_view texte);
  bool ok() const { return echec == Echec::Aucun; }
  static Resultat reussi() { return {}; }
  static Resultat es(int cause) { return {.echec = Echec::EntreeSortie, .cause = cause}; }
};

// The operation a failure belongs to: its texts differ.
enum class Operation {
  SessionClient,       // taking the data for a customer session
  SessionResponsable,  // taking it for the manager's session
  ClientEnSession,     // a customer number held by another session
  Catalogue,           // saving the catalogue
  Registre,            // saving the register (the manager's changes, a pot)
  MotDePasse,          // saving the password
};

// Prints the failure's text for that operation on the console; nothing when
// `resultat` is a success or was already reported.
void signaler(Console& console, const Resultat& resultat, Operation operation, int numero = 0);
