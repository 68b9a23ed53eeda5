// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/schema_libelles.h"

#include <vector>

#include "app/core_logic/libelles.h"
#include "app/stockage/postgresql/connexion.h"

namespace postgresql {

// Keeps two text files as table rows, one row a line, and puts them together again byte for byte.
// Writing empties the file's table, notes its name in drive.textes, then streams the lines through
// a COPY; reading asks drive.textes first, so a file stored empty is told from one never stored.
// The migration creates the tables and passes the old whole contents through that same writing.
// Nothing here opens a transaction: the caller's has to span each call, since a table is emptied
// before it is filled.
const char* const SCRIPT_SCHEMA_LIBELLES = R"sql(
CREATE TABLE drive.textes (nom text PRIMARY KEY);
CREATE TABLE drive.libelles (
  position bigint PRIMARY KEY,
  ligne bytea NOT NULL,
  complete boolean NOT NULL,
  reference integer,
  taux integer
);
CREATE INDEX libelles_reference ON drive.libelles (reference, position);
CREATE TABLE drive.boutique (
  position bigint PRIMARY KEY,
  ligne bytea NOT NULL,
  complete boolean NOT NULL
);
)sql";

namespace {

// Whatever is not FICHIER_LIBELLES goes to drive.boutique, so a caller must pass one of the two
// constants.
const char* table(std::string_view nom) {
  return nom == FICHIER_LIBELLES ? "drive.libelles" : "drive.boutique";
}

// Falls back on the connection's message when the result carries none.
std::string raisonDe(const Connexion& connexion, const Resultat& r) {
  return r.message().empty() ? connexion.message() : r.message();
}

}  // namespace

bool creerTablesLibelles(Connexion& connexion, std::string& erreur) {
  const Resultat r = connexion.executerScript(SCRIPT_SCHEMA_LIBELLES);
  if (!r.ok()) erreur = raisonDe(connexion, r);
  return r.ok();
}

bool migrerLibelles(Connexion& connexion, std::string& erreur) {
  if (!creerTablesLibelles(connexion, erreur)) return false;
  for (const char* nom : {FICHIER_LIBELLES, FICHIER_BOUTIQUE}) {
    std::vector<std::string> contenus;
    // COPY takes no parameters, so the name is written into the statement itself; it comes from
    // the two constants of the loop.
    if (!lireCopie(connexion,
                   (std::string("COPY (SELECT contenu FROM drive.fichiers WHERE nom = '") + nom +
                    "') TO STDOUT")
                       .c_str(),
                   {true}, erreur, [&](const std::string* c) { contenus.push_back(c[0]); })) {
      return false;
    }
    // Not kept whole before: nothing is stored, drive.textes does not get the name, and lireTexte
    // will say the file is absent.
    if (contenus.empty()) continue;
    if (!enregistrerTexte(connexion, nom, contenus.front(), erreur)) return false;
    // Deleted only after its lines are stored, so the content is in one place or the other at each
    // step.
    const Resultat r = connexion.executer("DELETE FROM drive.fichiers WHERE nom = $1", {nom});
    if (!r.ok()) {
      erreur = raisonDe(connexion, r);
      return false;
    }
  }
  return true;
}

bool enregistrerTexte(Connexion& connexion, std::string_view nom, std::string_view contenu,
                      std::string& erreur) {
  const std::string n(nom);
  Resultat r = connexion.executer((std::string("DELETE FROM ") + table(nom)).c_str());
  if (r.ok()) {
    r = connexion.executer("INSERT INTO drive.textes VALUES ($1) ON CONFLICT DO NOTHING",
                           {n.c_str()});
  }
  const bool libelles = nom == FICHIER_LIBELLES;
  if (r.ok()) {
    r = connexion.executer((std::string("COPY ") + table(nom) + " (position, ligne, complete" +
                            (libelles ? ", reference, taux" : "") + ") FROM STDIN")
                               .c_str());
  }
  if (!r.ok()) {
    erreur = raisonDe(connexion, r);
    return false;
  }
  Copie copie(connexion);
  long long position = 0;
  while (!contenu.empty()) {
    const std::size_t fin = contenu.find('\n');
    // With no newline left `fin` is npos and the line is all the rest. "a\nb" gives row 1 "a"
    // marked t and row 2 "b" marked f.
    const std::string_view ligne = contenu.substr(0, fin);
    std::string& t = copie.tampon();
    t += std::to_string(++position);
    t += '\t';
    echapperOctetsCopie(t, ligne);
    t += fin == std::string_view::npos ? "\tf" : "\tt";
    if (libelles) {
      int reference = 0;
      TauxTva taux = 0;
      std::string libelle;
      const char* raison = "";
      if (lire_ligne_libelle(ligne, reference, taux, libelle, raison)) {
        t += '\t' + std::to_string(reference) + '\t' + std::to_string(taux);
      } else {
        // \N is COPY's null: a line that does not read keeps its bytes in `ligne` and has empty
        // columns.
        t += "\t\\N\t\\N";
      }
    }
    contenu.remove_prefix(fin == std::string_view::npos ? contenu.size() : fin + 1);
    // A line that could not be sent stops the loop; terminer() still has to be called and gives
    // the outcome.
    if (!copie.ligneFinie()) break;
  }
  return copie.terminer(erreur);
}

bool lireTexte(Connexion& connexion, std::string_view nom, std::string& contenu, bool& present,
               std::string& erreur) {
  contenu.clear();
  const std::string n(nom);
  const Resultat r = connexion.executer("SELECT 1 FROM drive.textes WHERE nom = $1", {n.c_str()});
  if (!r.ok()) {
    erreur = raisonDe(connexion, r);
    return false;
  }
  present = r.lignes() > 0;
  if (!present) return true;
  return lireCopie(connexion,
                   (std::string("COPY (SELECT ligne, complete FROM ") + table(nom) +
                    " ORDER BY position) TO STDOUT")
                       .c_str(),
                   {true, false}, erreur, [&](const std::string* c) {
                     // The newline is put back only after complete lines, so a last line written
                     // without one comes back without one.
                     contenu += c[0];
                     if (c[1] == "t") contenu += '\n';
                   });
}

}  // namespace postgresql
