// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What drive-base does with a database besides its sessions: create it from
// donnee/, write its files back, verify its journal.

#include "app/core_logic/journal.h"

class Console;

// `--initialiser-base`: creates the schema and imports every file of
// donnee/ in one transaction. Returns the exit status: 0, or 1 when the
// database already holds the schema, cannot be reached, or a file of
// donnee/ cannot be read whole.
int initialiser_base(Console& console, const char* uri);

// `--exporter=DIR`: writes DIR/donnee/ from one snapshot of the database,
// each file in exactly the text format and replaced atomically. Returns the
// exit status: 0, or 1.
int exporter_base(Console& console, const char* uri, const char* dossier);

// `--journal` on the database: the same verification and report as on
// donnee/journal.txt. Returns the exit status.
int journal_base(Console& console, const char* uri, const OptionsJournal& options);

// `--evenements` on the database: the same verification and list as on
// donnee/evenements.txt.
int evenements_base(Console& console, const char* uri, const OptionsJournal& options);
