// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: parsed once at start, before anything is read or
// written, then carried out by main.

#include <vector>

#include "app/interface/rapports.h"

class Console;

// Exit status of a command line that cannot be carried out.
inline constexpr int STATUT_USAGE = 2;

struct LigneDeCommande {
  enum class Action { Session, Aide, Version, Erreur, Journal, Evenements, CreerCle };
  Action action = Action::Session;

  // -C DIR, in the order given; each one relative to the one before.
  std::vector<const char*> repertoires;

  // -j, --journal, --evenements and the choices of their reports.
  OptionsJournal journal;

  // --creer-cle: where the private key goes.
  const char* fichierCle = nullptr;

  // A new option adds its field here, an entry in the option table and a
  // line in the help text (ligne_de_commande.cpp).

  // For Action::Erreur: the complete diagnostic, ready for standard error.
  char erreur[256] = {};
};

// Parses argv with getopt_long; reads nothing and touches no file.
LigneDeCommande analyserLigneDeCommande(int argc, char* argv[]);

void afficherAide(Console& console);
void afficherVersion(Console& console);

// Enters the -C directories; false (after printing why) when one cannot be.
bool entrerDansRepertoires(Console& console, const LigneDeCommande& ligne);

// NO_COLOR asks for plain text when set and not empty.
bool couleursRefusees(const char* valeurNoColor);
