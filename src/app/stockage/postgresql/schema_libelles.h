// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The articles' names (libelles.txt) and the shop (boutique.txt) in the
// database: each file kept line by line as written (so that an export gives
// it back byte for byte, a line that cannot be read included), the names'
// lines that read also in columns (reference, rate in hundredths of a
// percent) for whoever queries them. drive.textes says which of the two
// files a shop has.

#include <string>
#include <string_view>

namespace postgresql {

class Connexion;

inline constexpr const char* FICHIER_LIBELLES = "libelles.txt";
inline constexpr const char* FICHIER_BOUTIQUE = "boutique.txt";

// The statements creating the tables, for the transaction of a new schema
// or of a migration.
extern const char* const SCRIPT_SCHEMA_LIBELLES;
// Runs them; false with `erreur`.
bool creerTablesLibelles(Connexion& connexion, std::string& erreur);
// From a schema without them: the tables created, and the two files an
// older initialisation kept whole in drive.fichiers moved into them.
bool migrerLibelles(Connexion& connexion, std::string& erreur);

// Stores `contenu` as the file `nom` (one of the two) in place of what is
// stored, inside the caller's transaction; false with `erreur`.
bool enregistrerTexte(Connexion& connexion, std::string_view nom, std::string_view contenu,
                      std::string& erreur);
// The file `nom` as stored; `present` false when the shop has none.
bool lireTexte(Connexion& connexion, std::string_view nom, std::string& contenu, bool& present,
               std::string& erreur);

}  // namespace postgresql
