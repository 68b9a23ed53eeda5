// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// donnee/ for a new shop, as files: refused when it holds anything, created
// with an empty catalogue and register, removed again when the set-up fails.

class Console;

// True when donnee/ is absent or empty; otherwise says so (the refusal, or
// why it cannot be read) and gives false.
bool dossier_donnees_libre(Console& console);

// donnee/ made ready to receive the files, looked at again as another
// program may have filled it meanwhile; `cree` tells whether this run made
// the directory. False after saying why.
bool preparer_dossier_donnees(Console& console, bool& cree);

// The empty catalogue and register, then the directory synced; false after
// saying why.
bool creer_tables_vides(Console& console);

// The shop's file (core_logic/libelles.h), synced; false after saying why.
struct Boutique;
bool creer_boutique(Console& console, const Boutique& boutique);

// Removes what a set-up wrote: donnee/ was empty or absent before it.
void defaire_dossier_donnees(bool dossierCree);
