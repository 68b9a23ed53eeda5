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
#include <string_view>

#include "app/core_logic/tables.h"

class Console;

namespace postgresql {

class Connexion;

// An amount as the files write it (two decimals), in a form numeric takes.
std::string texteMontant(float valeur);
// The float nearest to an amount's text, as the files' reader takes it.
float lireMontant(const std::string& texte);
// An integer column's text.
int lireEntier(const std::string& texte);

// The COPY that fills drive.articles, and its rows: the catalogue in order,
// sent once executer() started it, then the COPY ended. False with `erreur`.
inline constexpr const char* COPIE_ARTICLES =
    "COPY drive.articles (position, reference, poids, volume, prix) FROM STDIN";
bool envoyerArticles(Connexion& connexion, const TableArticles& articles, std::string& erreur);

// The journal `nom` as its file holds it, line after line (an unfinished
// last one without its newline), appended to `contenu`; `present` tells
// whether it has a line. False with `erreur`.
bool lireJournal(Connexion& connexion, std::string_view nom, std::string& contenu, bool& present,
                 std::string& erreur);

// "La base ne répond pas (raison) ; la session s'arrête sans rien modifier."
void signalerBaseMuette(Console& console, const std::string& raison);
// A connection that could not be made: refused by a server that answered
// (authentication, a database or role missing), or no answer.
void signalerConnexionImpossible(Console& console, const Connexion& connexion,
                                 const std::string& raison);

// What a failed reading of the database's data says (an export, a report).
inline constexpr const char* ERREUR_LECTURE =
    "\033[31mERREUR : Les données de la base n'ont pas pu être lues (%s).\033[0m\n";

// What a schema that is there in part says; the README gives the way out.
inline constexpr const char* ERREUR_SCHEMA_INCOMPLET =
    "\033[31mERREUR : La base n'est initialisée qu'en partie (schéma drive sans sa version) : "
    "voir « Base initialisée en partie » dans le README.\033[0m\n";

// Whether the database holds the schema this program reads; false after
// saying what is wrong (not initialised, in part, another format, no answer).
bool schemaConnu(Console& console, Connexion& connexion);

inline constexpr int VERSION_SCHEMA = 2;

// The statements creating the schema of version 1, for one transaction;
// migrerSchema then takes it to VERSION_SCHEMA.
extern const char* const SCRIPT_SCHEMA;

// Takes a schema of version `depuis` (1 or more) to VERSION_SCHEMA, one
// step a version, inside the caller's transaction; false with `erreur`.
bool migrerSchema(Connexion& connexion, int depuis, std::string& erreur);

// The names the journal rows carry.
inline constexpr const char* JOURNAL_VENTES = "journal.txt";
inline constexpr const char* JOURNAL_EVENEMENTS = "evenements.txt";

// The advisory locks, as pairs of keys: the manager's session, the
// initialisation, and one per customer number.
inline constexpr int CLASSE_DRIVE = 1685219702;
inline constexpr int OBJET_RESPONSABLE = 0;
inline constexpr int OBJET_INITIALISATION = 1;
inline constexpr int CLASSE_CLIENTS = 1685219703;

// The schema's version, 0 when the database holds none, SCHEMA_INCOMPLET
// when the schema is there without its version, -1 when the question failed
// (`erreur` then says why).
inline constexpr int SCHEMA_INCOMPLET = -2;
int versionSchema(Connexion& connexion, std::string& erreur);

}  // namespace postgresql
