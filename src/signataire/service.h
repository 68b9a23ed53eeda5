// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// drive-signataire: holds the shop's private key under an account of its
// own and signs, for the tills of its group, the records that extend the
// heads it keeps (core_logic/signataire.h).

#include <string>

struct OptionsSignataire {
  std::string cle;                // the PEM private key
  std::string etat;               // where the heads are kept
  std::string groupe = "drive";   // the tills' group
  std::string ecouter;            // a socket to create, instead of the one systemd hands over
  std::string initialiserChaine;  // set the head of this chain from `journal`, then stop
  std::string journal;
};

// Reads the command line; returns -1 to go on, or the exit status.
int lire_options_signataire(int argc, char** argv, OptionsSignataire& options);

// Sets a chain's head from the last record of a journal whose chain holds.
int initialiser_tete(const OptionsSignataire& options);

// Serves until stopped; returns the exit status.
int servir(const OptionsSignataire& options);
