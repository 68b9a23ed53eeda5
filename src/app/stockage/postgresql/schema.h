// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tables of the database, all in the schema "drive", and its version.
//
// Amounts are numeric, holding the two-decimal text the files hold, and are
// read back as the float nearest to that text, so a session over the
// database computes exactly as one over the files. Rows keep the files'
// order through an explicit position. The journals keep each line as
// written, so their digests are the files' digests; every other file of
// donnee/ (the password file, the .bak copies, ...) is kept whole.

#include <string>

namespace postgresql {

class Connexion;

inline constexpr int VERSION_SCHEMA = 1;

// The statements creating the schema, for one transaction.
extern const char* const SCRIPT_SCHEMA;

// The names the journal rows carry.
inline constexpr const char* JOURNAL_VENTES = "journal.txt";

// The schema's version, 0 when the database holds none, -1 when the question
// failed (`erreur` then says why).
int versionSchema(Connexion& connexion, std::string& erreur);

}  // namespace postgresql
