// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/magasin.h"

#include <cstdlib>

#include "app/console/console.h"
#include "app/stockage/postgresql/commandes.h"
#include "base/grappe.h"

namespace banc {

Magasin::Magasin(int nbArticles, int nbClients) : articles(nbArticles), clients(nbClients) {
  dossier.ecrire("donnee/articles.txt", cataloguePlein(nbArticles));
  dossier.ecrire("donnee/client.txt", registrePlein(nbClients));
  dossier.ecrire("donnee/mdp.txt", "sdwurq 3");
  // Commits reach the disk, as the files' saves do (the tests' server
  // skips it).
  ::setenv("DRIVE_GRAPPE_FSYNC", "on", 0);
  if (!essai::grappe().prete()) return;
  uri = essai::grappe().nouvelleBase();
  ConsoleBanc cb;
  pret = initialiser_base(cb.console, uri.c_str()) == 0;
}

const char* empechement(const Magasin& m) {
  if (m.pret) return nullptr;
  return essai::grappe().prete() ? "the database could not be initialised"
                                 : essai::grappe().raison().c_str();
}

}  // namespace banc
