// SPDX-License-Identifier: GPL-3.0-or-later
#include "signataire/service.h"

// A status of 0 or more from the options ends the program; -1 means a command remains to run.
int main(int argc, char** argv) {
  OptionsSignataire options;
  const int statut = lire_options_signataire(argc, argv, options);
  if (statut >= 0) return statut;
  if (!options.initialiserChaine.empty()) return initialiser_tete(options);
  return servir(options);
}
