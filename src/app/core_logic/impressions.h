// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receipt's prints, as the events log counts them: each print written
// whole is a TICKET_IMPRIME event naming its sale, logged after the print,
// so the number of those before a print is that print's copy number (0 for
// the original).

#include <string>
#include <string_view>

#include "app/core_logic/evenements.h"

// Whether an events log's line is a print of kind `type` (TICKET_IMPRIME,
// RAPPORT_Z_IMPRIME) naming `objet`.
bool est_impression(std::string_view ligne, TypeEvenement type, std::string_view objet);
// Whether an events log's line is a print of sale `vente`.
bool est_impression(std::string_view ligne, int vente);
// How many prints of sale `vente` the events log's text `evenements` holds.
int impressions_anterieures(std::string_view evenements, int vente);

// The event of a print of sale `vente`, copy `duplicata` (0: the original).
Evenement evenement_impression(int vente, int duplicata);
// The same of a print of kind `type` naming `objet`.
Evenement evenement_impression(TypeEvenement type, std::string objet, int duplicata);

// Opens the printer at `chemin` for writing: a character device, a FIFO (a
// spooler's) or a regular file (created 0600, appended to). A symbolic link
// is followed only to a character device, as the system's device links
// (/dev/usb/lp0's, udev's) are: any other link gives ELOOP. -1 with `erreur`
// set (the errno) otherwise.
int ouvrir_imprimante(const char* chemin, int& erreur);
