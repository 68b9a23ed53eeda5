// SPDX-License-Identifier: GPL-3.0-or-later
// Whole screens on a full catalogue: the cart summary and the listing.

#include <benchmark/benchmark.h>

#include "app/core_logic/client.h"
#include "app/interface/interface_client.h"
#include "app/interface/interface_resp.h"
#include "outils.h"

namespace {

// References 1 to `n`.
TableArticles catalogue(int n = 100) {
  TableArticles t;
  reserverLignes(t, static_cast<std::size_t>(n));
  for (int r = 1; r <= n; ++r) {
    ajouterLigne(t, r, static_cast<float>((r * 37 % 2000) / 100.0 + 0.25),
                 static_cast<float>((r * 53 % 3000) / 100.0 + 0.5),
                 static_cast<float>((r * 71 % 5000) / 100.0 + 0.99));
  }
  return t;
}

// 100 lines for customer 1, references spread over a catalogue of `taille`
// articles (1 to 100 in one of 100).
void recapitulatif(benchmark::State& etat, float volume, float charge, double budget,
                   int taille = 100) {
  const TableArticles articles = catalogue(taille);
  TableClients clients;
  ajouterLigne(clients, 1, 12.5f, ETAT_ACTIF);
  Panier panier;
  for (int i = 0; i < CAPACITE_PANIER; ++i) {
    panier.reference[static_cast<std::size_t>(i)] = 1 + i * (taille / CAPACITE_PANIER);
    panier.quantite[static_cast<std::size_t>(i)] = 1 + (i + 1) % 9;
  }
  panier.nbLignes = CAPACITE_PANIER;
  SessionClient session{
      .numeroClient = 1, .budget = budget, .volumeVehicule = volume, .chargeMax = charge};
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    affiche_recap_panier(cb.console, panier, articles, clients, session,
                         static_cast<float>(budget));
  }
  cb.console.vider();
  etat.SetBytesProcessed(static_cast<std::int64_t>(cb.sortie.octets));
}

void BM_RecapitulatifCentLignes(benchmark::State& etat) {
  recapitulatif(etat, 100000.0f, 100000.0f, SANS_BUDGET);
}
BENCHMARK(BM_RecapitulatifCentLignes);

// The same summary over the largest catalogue: a look-up must cost the same.
void BM_RecapitulatifCentLignesUnMillionDArticles(benchmark::State& etat) {
  recapitulatif(etat, 100000.0f, 100000.0f, SANS_BUDGET, CAPACITE_CATALOGUE);
}
BENCHMARK(BM_RecapitulatifCentLignesUnMillionDArticles);

// Every limit is crossed from the first line on: a warning per kind and line.
void BM_RecapitulatifCentLignesHorsLimites(benchmark::State& etat) {
  recapitulatif(etat, 1.0f, 1.0f, 1.0);
}
BENCHMARK(BM_RecapitulatifCentLignesHorsLimites);

void BM_ListeCentArticles(benchmark::State& etat) {
  const TableArticles articles = catalogue();
  banc::ConsoleBanc cb;
  for (auto _ : etat) affichArticles(cb.console, articles);
  cb.console.vider();
  etat.SetBytesProcessed(static_cast<std::int64_t>(cb.sortie.octets));
}
BENCHMARK(BM_ListeCentArticles);

}  // namespace
