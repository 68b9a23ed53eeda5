// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/magasin.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

namespace {

// The shops made, removed in the reverse order of their making: each goes
// back to the folder it was made in, which must still be there.
struct Magasins {
  std::vector<std::pair<std::pair<int, int>, std::unique_ptr<Magasin>>> faits;
  ~Magasins() {
    while (!faits.empty()) faits.pop_back();
  }
};

}  // namespace

Magasin& magasin(int articles, int clients) {
  static std::mutex verrou;
  static Magasins magasins;
  const std::lock_guard<std::mutex> garde(verrou);
  const std::pair<int, int> cle{articles, clients};
  for (auto& [taille, m] : magasins.faits) {
    if (taille == cle) {
      m->entrer();
      return *m;
    }
  }
  magasins.faits.emplace_back(cle, std::make_unique<Magasin>(articles, clients));
  Magasin& m = *magasins.faits.back().second;
  m.entrer();
  return m;
}

const char* empechement(const Magasin& m) {
  if (m.pret) return nullptr;
  return essai::grappe().prete() ? "the database could not be initialised"
                                 : essai::grappe().raison().c_str();
}

}  // namespace banc
