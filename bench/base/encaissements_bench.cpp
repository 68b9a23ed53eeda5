// SPDX-License-Identifier: GPL-3.0-or-later
// Checkouts per second on a register of 1,000,000 customers, with 1, 4 and
// 12 tills at once: on a PostgreSQL database (a throwaway server started
// here) and on the text files of one donnee/; and one till on a register of
// 1,000. Each till holds a customer of its own and saves one checkout after
// another: its record and its pot.

#include <atomic>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "app/stockage/texte/stockage_texte.h"
#include "base/magasin.h"

namespace {

constexpr int CLIENTS = 1'000'000;

// The shop of `n` customers (100 articles), its folder entered (the text
// files' storage works in the current directory).
banc::Magasin& magasin(int n = CLIENTS) { return banc::magasin(100, n); }

Panier panierDeDeux() {
  Panier panier;
  panier.reference[0] = 7;
  panier.quantite[0] = 2;
  panier.nbLignes = 1;
  return panier;
}

template <class Fabrique>
void encaissements(benchmark::State& etat, int clients, Fabrique fabrique) {
  banc::ConsoleBanc cb;
  HorlogeSysteme horloge;  // the files' write lock waits for real
  const std::unique_ptr<Stockage> stockage = fabrique(cb.console, horloge);
  // Tills far apart in the register, each its own customer, a new one at
  // each run (a closed connection's holds go a moment later).
  static std::atomic<int> suivant{0};
  const int numero = 1 + (suivant++ * 7919) % clients;
  if (!stockage->ouvrirSessionClient().ok() || !stockage->prendreClient(numero).ok()) {
    etat.SkipWithError("the customer cannot be held");
    return;
  }
  const Panier panier = panierDeDeux();
  const Vente vente{.numeroClient = numero, .prix = 10.0f, .cagnotteFinale = 3.5f};
  for (auto _ : etat) {
    Encaissement encaissement;
    stockage->encaisser(vente, panier, encaissement);
    if (!encaissement.vente.ok() || !encaissement.cagnotte.ok()) {
      etat.SkipWithError("the checkout could not be saved");
      break;
    }
  }
  etat.SetItemsProcessed(etat.iterations());
}

void encaissementsBase(benchmark::State& etat, int clients) {
  const banc::Magasin& m = magasin(clients);
  if (const char* raison = banc::empechement(m)) {
    etat.SkipWithError(raison);
    return;
  }
  encaissements(etat, clients, [&](Console& console, Horloge& horloge) {
    return std::make_unique<StockagePostgresql>(console, horloge, m.uri.c_str());
  });
}

void BM_EncaissementsBase(benchmark::State& etat) { encaissementsBase(etat, CLIENTS); }
BENCHMARK(BM_EncaissementsBase)
    ->Threads(1)
    ->Threads(4)
    ->Threads(12)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same checkout on a register of 1,000: one row and one record either way.
void BM_EncaissementsBaseMilleClients(benchmark::State& etat) { encaissementsBase(etat, 1000); }
BENCHMARK(BM_EncaissementsBaseMilleClients)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EncaissementsFichiers(benchmark::State& etat) {
  magasin();
  encaissements(etat, CLIENTS, [](Console& console, Horloge& horloge) {
    return std::make_unique<StockageTexte>(console, horloge);
  });
}
BENCHMARK(BM_EncaissementsFichiers)
    ->Threads(1)
    ->Threads(4)
    ->Threads(12)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
