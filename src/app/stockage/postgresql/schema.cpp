// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/schema.h"

#include <charconv>

#include "app/stockage/postgresql/connexion.h"

namespace postgresql {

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
CREATE TABLE drive.fichiers (
  nom text PRIMARY KEY,
  droits integer NOT NULL,
  contenu bytea NOT NULL
);
)sql";

int versionSchema(Connexion& connexion, std::string& erreur) {
  Resultat r = connexion.executer("SELECT to_regclass('drive.version_schema') IS NOT NULL");
  if (!r.ok() || r.lignes() != 1) {
    erreur = r.ok() ? std::string("réponse inattendue") : connexion.message();
    return -1;
  }
  if (r.valeur(0, 0) != "t") return 0;
  r = connexion.executer("SELECT max(version) FROM drive.version_schema");
  if (!r.ok() || r.lignes() != 1) {
    erreur = r.ok() ? std::string("réponse inattendue") : connexion.message();
    return -1;
  }
  int version = 0;
  const std::string_view texte = r.valeur(0, 0);
  std::from_chars(texte.data(), texte.data() + texte.size(), version);
  return version;
}

}  // namespace postgresql
