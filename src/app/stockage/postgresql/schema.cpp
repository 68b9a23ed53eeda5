// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/schema.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/stockage/postgresql/connexion.h"
#include "app/stockage/postgresql/schema_journal.h"
#include "app/stockage/postgresql/schema_libelles.h"

namespace postgresql {

// Holds the script that creates the database schema and the code that upgrades it, checks its
// version and moves articles and journals in and out of it through COPY. The script leaves the
// schema at version 1, and migrerSchema brings it step by step up to VERSION_SCHEMA. A session
// calls schemaConnu, which gets the number from versionSchema and accepts only an exact match,
// printing the reason otherwise. Amounts cross to the server as text, so texteMontant and
// lireMontant must agree on the form. The script holds several statements, which suits
// executerScript, not executer.
const char* const SCRIPT_SCHEMA = R"sql(
CREATE SCHEMA drive;
CREATE TABLE drive.version_schema (version integer NOT NULL);
INSERT INTO drive.version_schema VALUES (1);
CREATE TABLE drive.articles (
  position bigint PRIMARY KEY,
  reference integer NOT NULL,
  poids numeric NOT NULL,
  volume numeric NOT NULL,
  prix numeric NOT NULL
);
CREATE INDEX articles_reference ON drive.articles (reference, position);
CREATE TABLE drive.clients (
  position bigint PRIMARY KEY,
  numero integer NOT NULL,
  cagnotte numeric NOT NULL,
  etat integer NOT NULL
);
CREATE INDEX clients_numero ON drive.clients (numero, position);
CREATE TABLE drive.journaux (
  journal text NOT NULL,
  position bigint NOT NULL,
  ligne bytea NOT NULL,
  complete boolean NOT NULL,
  PRIMARY KEY (journal, position)
);
-- The end of each journal: locked by every append, so that records chain
-- one after the other; the position of its last line and that line.
CREATE TABLE drive.tetes (
  journal text PRIMARY KEY,
  position bigint NOT NULL,
  derniere bytea,
  complete boolean NOT NULL DEFAULT true
);
-- The transactions committed, named by their session: one whose commit was
-- lost with the connection is found here, never applied twice.
CREATE TABLE drive.transactions (
  jeton text PRIMARY KEY,
  nombre bigint NOT NULL DEFAULT 1,
  quand timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE drive.fichiers (
  nom text PRIMARY KEY,
  droits integer NOT NULL,
  contenu bytea NOT NULL
);
-- The catalogue as one text, a line per article in order (reference, weight,
-- volume, price, tab-separated), for sessions to load in one value rather
-- than row by row. Derived from drive.articles: any change to it drops the
-- text, and the manager's save writes it again (chargement.h).
CREATE TABLE drive.catalogue_fige (contenu text NOT NULL);
ALTER TABLE drive.catalogue_fige ALTER COLUMN contenu SET STORAGE EXTERNAL;
CREATE FUNCTION drive.catalogue_change() RETURNS trigger LANGUAGE plpgsql AS
  $$BEGIN DELETE FROM drive.catalogue_fige; RETURN NULL; END$$;
CREATE TRIGGER catalogue_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON drive.articles
  FOR EACH STATEMENT EXECUTE FUNCTION drive.catalogue_change();
)sql";

// Applies one step per version, so a base at version v passes through each number up to
// VERSION_SCHEMA; if depuis is already there, nothing runs and the result is true. The loop itself
// issues no BEGIN or COMMIT.
bool migrerSchema(Connexion& connexion, int depuis, std::string& erreur) {
  for (int version = depuis; version < VERSION_SCHEMA; ++version) {
    bool ok = true;
    switch (version) {
      case 1:  // to 2: the journal's records of format 2, the names and the shop
        ok = migrerJournalVersion2(connexion, erreur) && migrerLibelles(connexion, erreur);
        break;
      // A version with no step of its own only has its number raised.
      default: break;
    }
    // Leaving before the UPDATE keeps the recorded number from claiming a step that failed.
    if (!ok) return false;
    const std::string suivante = std::to_string(version + 1);
    const Resultat r =
        connexion.executer("UPDATE drive.version_schema SET version = $1", {suivante.c_str()});
    if (!r.ok()) {
      erreur = r.message();
      return false;
    }
  }
  return true;
}

// NaN is written by name because PostgreSQL's numeric type accepts that word and strtof reads it
// back, so the value survives a round trip.
std::string texteMontant(float valeur) {
  if (std::isnan(valeur)) return "NaN";
  char tampon[TAILLE_DEUX_DECIMALES];
  return {tampon, ecrireDeuxDecimales(tampon, valeur)};
}

// Text that does not begin with a number gives 0 rather than an error: "12.50" gives 12.5, ""
// gives 0.
float lireMontant(const std::string& texte) { return std::strtof(texte.c_str(), nullptr); }

int lireEntier(const std::string& texte) {
  return static_cast<int>(std::strtol(texte.c_str(), nullptr, 10));
}

// The caller must already have started the COPY on this connection, with the columns in the order
// position, reference, poids, volume, prix. Positions start at 1, so the article at index 0
// becomes row 1. The fields are numbers, so nothing needs escaping for COPY's text format.
bool envoyerArticles(Connexion& connexion, const TableArticles& articles, std::string& erreur) {
  Copie copie(connexion);
  for (int i = 0; i < articles.nbArticles; ++i) {
    const auto rang = static_cast<std::size_t>(i);
    std::string& t = copie.tampon();
    t += std::to_string(i + 1);
    t += '\t';
    t += std::to_string(articles.reference[i]);
    for (const float montant : {articles.poids[rang], articles.volume[rang], articles.prix[rang]}) {
      t += '\t';
      t += texteMontant(montant);
    }
    // A refused block ends the loop but not the function: terminer must still run to end the COPY
    // and fill erreur.
    if (!copie.ligneFinie()) break;
  }
  return copie.terminer(erreur);
}

// Appends to contenu without clearing it, and a failure midway leaves the rows already read there.
// COPY takes no bound parameters, so nom is placed directly in the SQL literal and must contain no
// quote.
bool lireJournal(Connexion& connexion, std::string_view nom, std::string& contenu, bool& present,
                 std::string& erreur) {
  present = false;
  const std::string requete = "COPY (SELECT ligne, complete FROM drive.journaux WHERE journal = '" +
                              std::string(nom) + "' ORDER BY position) TO STDOUT";
  // The flags follow the SELECT's columns: ligne is bytea and is decoded to bytes, complete stays
  // text.
  return lireCopie(connexion, requete.c_str(), {true, false}, erreur, [&](const std::string* c) {
    present = true;
    contenu += c[0];
    // COPY writes a boolean as "t" or "f". An incomplete row gets no newline, so the text shows
    // the same unfinished line: "A" complete then "B" incomplete gives "A\nB".
    if (c[1] == "t") contenu += '\n';
  });
}

void signalerBaseMuette(Console& console, const std::string& raison) {
  console.imprimerErreur(
      "\033[31mERREUR : La base ne répond pas (%s) ; la session s'arrête sans rien "
      "modifier.\033[0m\n",
      raison.c_str());
}

// Separates a server that answered with a refusal from one that gave no answer, since each calls
// for a different message.
void signalerConnexionImpossible(Console& console, const Connexion& connexion,
                                 const std::string& raison) {
  if (!connexion.refusee()) {
    signalerBaseMuette(console, raison);
    return;
  }
  console.imprimerErreur(
      "\033[31mERREUR : La base refuse la connexion (%s) ; la session s'arrête sans rien "
      "modifier.\033[0m\n",
      raison.c_str());
}

bool schemaConnu(Console& console, Connexion& connexion) {
  std::string erreur;
  const int version = versionSchema(connexion, erreur);
  // Tested before the negative check so that a half-made schema gets its own message, whatever the
  // constant's value.
  if (version == SCHEMA_INCOMPLET) {
    console.ecrireErreur(ERREUR_SCHEMA_INCOMPLET);
    return false;
  }
  if (version < 0) {
    // A server that answered and refused (no right on the schema, say).
    if (connexion.vivante()) {
      console.imprimerErreur(
          "\033[31mERREUR : La base refuse la connexion (%s) ; la session s'arrête sans rien "
          "modifier.\033[0m\n",
          erreur.c_str());
    } else {
      signalerBaseMuette(console, erreur);
    }
    return false;
  }
  if (version == 0) {
    console.ecrireErreur(
        "\033[31mERREUR : La base n'est pas initialisée : lancez drive --base=URI "
        "--initialiser-base.\033[0m\n");
    return false;
  }
  if (version < VERSION_SCHEMA) {
    console.imprimerErreur(
        "\033[31mERREUR : La base est au format %d ; mettez-la au format %d : drive --base=URI "
        "--initialiser-base.\033[0m\n",
        version, VERSION_SCHEMA);
    return false;
  }
  // Older versions have already returned, so only a newer base gets here; it is refused because no
  // step leads back down.
  if (version != VERSION_SCHEMA) {
    console.imprimerErreur(
        "\033[31mERREUR : La base est au format %d ; ce programme lit le format %d.\033[0m\n",
        version, VERSION_SCHEMA);
    return false;
  }
  return true;
}

// Returns 0 when the schema does not exist, SCHEMA_INCOMPLET when it exists without a usable
// version, -1 with erreur when the query fails, and otherwise the version. The to_reg functions
// yield NULL for a missing name instead of an error, so the first query also works on an empty
// database.
int versionSchema(Connexion& connexion, std::string& erreur) {
  Resultat r = connexion.executer(
      "SELECT to_regnamespace('drive') IS NOT NULL, to_regclass('drive.version_schema') IS NOT "
      "NULL");
  if (!r.ok() || r.lignes() != 1) {
    // A result without a server message, as after a lost connection, falls back to the
    // connection's own message.
    erreur = r.ok()               ? std::string("réponse inattendue")
             : r.raison().empty() ? connexion.message()
                                  : r.raison();
    return -1;
  }
  if (r.valeur(0, 0) != "t") return 0;
  if (r.valeur(0, 1) != "t") return SCHEMA_INCOMPLET;
  r = connexion.executer("SELECT max(version) FROM drive.version_schema");
  if (!r.ok() || r.lignes() != 1) {
    erreur = r.ok()               ? std::string("réponse inattendue")
             : r.raison().empty() ? connexion.message()
                                  : r.raison();
    return -1;
  }
  // max over an empty table still returns one row, holding NULL, so the row count alone does not
  // reveal a missing version.
  if (r.nul(0, 0)) return SCHEMA_INCOMPLET;
  // Starting from 0 matters: from_chars leaves the value untouched when it cannot parse, and 0
  // then counts as incomplete.
  int version = 0;
  const std::string_view texte = r.valeur(0, 0);
  std::from_chars(texte.data(), texte.data() + texte.size(), version);
  // A version row no program writes is no version.
  return version > 0 ? version : SCHEMA_INCOMPLET;
}

}  // namespace postgresql
