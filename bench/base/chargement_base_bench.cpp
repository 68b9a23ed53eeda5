// SPDX-License-Identifier: GPL-3.0-or-later
// A session's load of a full catalogue (1,000,000 articles, 100 customers):
// from the database against the same catalogue from the text file.

#include <benchmark/benchmark.h>

#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "app/stockage/texte/stockage_texte.h"
#include "base/magasin.h"

namespace {

// Times the filling of fresh article and customer tables through the Stockage interface, with
// PostgreSQL behind it or the text files. Both benchmarks ask for the same shop, kept under its
// two sizes, so they load the same rows whichever runs first. The session is opened once, before
// the timed loop, and a load that fails or comes back short of CAPACITE_CATALOGUE ends the run as
// an error.
banc::Magasin& catalogueComplet() { return banc::magasin(CAPACITE_CATALOGUE, 100); }

template <class Ouvrir>
void charger(benchmark::State& etat, Stockage& stockage, Ouvrir ouvrir) {
  if (!ouvrir().ok()) {
    etat.SkipWithError("the session cannot start");
    return;
  }
  for (auto _ : etat) {
    TableArticles articles;
    TableClients clients;
    if (!stockage.charger(articles, clients).ok() || articles.nbArticles != CAPACITE_CATALOGUE) {
      etat.SkipWithError("the catalogue was not loaded whole");
      break;
    }
    benchmark::DoNotOptimize(articles.prix.data());
  }
  etat.SetItemsProcessed(etat.iterations() * CAPACITE_CATALOGUE);
}

void BM_ChargementUnMillionDArticlesBase(benchmark::State& etat) {
  const banc::Magasin& m = catalogueComplet();
  if (const char* raison = banc::empechement(m)) {
    etat.SkipWithError(raison);
    return;
  }
  banc::ConsoleBanc cb;
  HorlogeFixe horloge(1'800'000'000);
  StockagePostgresql stockage(cb.console, horloge, m.uri.c_str());
  charger(etat, stockage, [&] { return stockage.ouvrirSessionClient(); });
}
BENCHMARK(BM_ChargementUnMillionDArticlesBase)->Unit(benchmark::kMillisecond);

void BM_ChargementUnMillionDArticlesFichiers(benchmark::State& etat) {
  // Called for its effect: it enters the shop's folder, where the text storage looks for donnee/.
  // The database's readiness isn't tested, as nothing here uses it.
  catalogueComplet();
  banc::ConsoleBanc cb;
  HorlogeFixe horloge(1'800'000'000);
  StockageTexte stockage(cb.console, horloge);
  charger(etat, stockage, [&] { return stockage.ouvrirSessionClient(); });
}
BENCHMARK(BM_ChargementUnMillionDArticlesFichiers)->Unit(benchmark::kMillisecond);

}  // namespace
