// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/schema_journal.h"

#include "app/stockage/postgresql/connexion.h"

namespace postgresql {

// Carries out the journal's share of the step to version 2, which only rewrites the table's
// comment: the rows and columns of drive.journaux stay as they are, and a refusal leaves the
// server's message in `erreur`.
bool migrerJournalVersion2(Connexion& connexion, std::string& erreur) {
  const Resultat r = connexion.executerScript(R"sql(
COMMENT ON TABLE drive.journaux IS
  'Each journal line as written (donnee/journal.txt, evenements.txt). Sales and closures of format 2 (field 14 or 11 "v2") carry their lines, VAT per rate and the till: see drive(1).';
)sql");
  if (!r.ok()) erreur = r.message();
  return r.ok();
}

}  // namespace postgresql
