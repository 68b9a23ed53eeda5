// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// drive --importer-catalogue=FICHIER.csv and --exporter-catalogue=FICHIER.csv:
// the catalogue and the articles' names from and to a spreadsheet
// (core_logic/catalogue_csv.h).

class Console;
class Stockage;

// The manager's password as at login, then the manager's hold, then the
// spreadsheet read whole and the catalogue and names replaced in one step.
// The exit status: 0 once replaced, else 1 with nothing changed (a wrong
// password, another manager session, a row refused, ...).
int importer_catalogue(Console& console, Stockage& stockage, const char* fichier);
// The catalogue and its names as stored now, written to `fichier`. 0, or 1
// after saying why.
int exporter_catalogue(Console& console, Stockage& stockage, const char* fichier);
