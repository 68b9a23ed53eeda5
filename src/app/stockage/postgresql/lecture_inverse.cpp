// SPDX-License-Identifier: GPL-3.0-or-later
// A journal's rows from the last complete one back, through a cursor in one
// snapshot, a batch at a time: a session's start looks for a customer's last
// record and the events since, near the end as a rule. It prints nothing: a
// failure only says that nothing could be judged.
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

#include "app/core_logic/enregistrement.h"
#include "app/stockage/postgresql/connexion.h"
#include "app/stockage/postgresql/schema.h"
#include "app/stockage/postgresql/stockage_postgresql.h"

namespace {

constexpr int LOT_INVERSE = 200;

// A row's lines, the last first (a row holds one line but after a crash).
bool rendre_a_l_envers(VisiteurJournal& visiteur, std::string_view texte) {
  while (true) {
    const std::size_t nl = texte.rfind('\n');
    if (nl == std::string_view::npos) return visiteur.ligne(texte, false);
    if (!visiteur.ligne(texte.substr(nl + 1), false)) return false;
    texte = texte.substr(0, nl);
  }
}

}  // namespace

Resultat StockagePostgresql::lireJournalALEnvers(TypeJournal journal, VisiteurJournal& visiteur) {
  if (!ouvrir()) return Resultat::es(EIO);
  const std::string requete =
      std::string(
          "DECLARE inverse NO SCROLL CURSOR FOR SELECT octet_length(ligne), CASE WHEN "
          "octet_length(ligne) <= ") +
      std::to_string(LIGNE_MAX) + " THEN ligne END FROM drive.journaux WHERE journal = '" +
      (journal == TypeJournal::Ventes ? postgresql::JOURNAL_VENTES
                                      : postgresql::JOURNAL_EVENEMENTS) +
      "' AND complete ORDER BY position DESC";
  const auto echoue = [&] {
    if (connexion_.vivante()) connexion_.executer("ROLLBACK");
    return Resultat::es(EIO);
  };
  if (!connexion_.executer("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok() ||
      !connexion_.executer(requete.c_str()).ok()) {
    return echoue();
  }
  const std::string lot = "FETCH " + std::to_string(LOT_INVERSE) + " FROM inverse";
  std::string octets;
  bool present = false;
  for (bool suite = true; suite;) {
    const postgresql::Resultat r = connexion_.executer(lot.c_str());
    if (!r.ok()) return echoue();
    const int n = r.lignes();
    for (int i = 0; i < n && suite; ++i) {
      present = true;
      if (r.nul(i, 1)) {
        suite = visiteur.ligne({}, true);
      } else if (postgresql::decoderOctets(r.valeur(i, 1), octets)) {
        suite = rendre_a_l_envers(visiteur, octets);
      } else {
        return echoue();
      }
    }
    suite = suite && n == LOT_INVERSE;
  }
  connexion_.executer("ROLLBACK");
  if (!present) return {.echec = Echec::Absent, .cause = ENOENT};
  return Resultat::reussi();
}
