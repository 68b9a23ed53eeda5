// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What drive-base does with a database besides its sessions and reports:
// create it from donnee/ and write its files back. The reports (rapports/)
// read the database through its storage, as they read the files.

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
