// SPDX-License-Identifier: GPL-3.0-or-later
// The page and the chart of `drive -j` against its table, over one journal of
// 100,000 payments spread over some three months: each is the whole command
// (the chain checked, its output discarded). The page must stay within twice
// the table's time.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/console/console.h"
#include "app/core_logic/journal.h"
#include "app/rapports/rapports.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "outils.h"

namespace {

constexpr int NOMBRE = 100'000;

class SansEntree final : public Entree {
 public:
  std::size_t lire(char*, std::size_t) override { return 0; }
};

class SansSortie final : public Sortie {
 public:
  void ecrire(std::string_view texte) override { benchmark::DoNotOptimize(texte.data()); }
};

std::string journalDe(int nombre) {
  Panier panier;
  for (int i = 0; i < 4; ++i) {
    panier.reference[static_cast<std::size_t>(i)] = 10 + 7 * i;
    panier.quantite[static_cast<std::size_t>(i)] = i + 1;
  }
  panier.nbLignes = 4;
  const Vente vente{.type = TypeVente::Paiement,
                    .numeroClient = 42,
                    .prix = 37.5f,
                    .volume = 12.0f,
                    .poids = 8.25f,
                    .cagnotteInitiale = 3.0f,
                    .credits = 3.75f,
                    .deduit = 1.0f,
                    .cagnotteFinale = 5.75f};
  // The closures of its days too, as the program writes them.
  return banc::journalAvecClotures(vente, panier, nombre, 1797944709, 79);
}

// The command reads donnee/journal.txt below the working directory.
void commande(benchmark::State& state, const OptionsJournal& options) {
  std::string modele = (std::filesystem::temp_directory_path() / "drive-bench-XXXXXX").string();
  if (::mkdtemp(modele.data()) == nullptr) {
    state.SkipWithError("mkdtemp");
    return;
  }
  const std::filesystem::path dossier = modele;
  const std::filesystem::path avant = std::filesystem::current_path();
  std::filesystem::create_directory(dossier / "donnee");
  std::ofstream(dossier / "donnee" / "journal.txt", std::ios::binary) << journalDe(NOMBRE);
  std::filesystem::current_path(dossier);

  SansEntree entree;
  SansSortie sortie, erreur;
  HorlogeSysteme horloge;
  for (auto _ : state) {
    Console console(entree, sortie, erreur);
    StockageTexte stockage(console, horloge);
    if (commande_journal(console, stockage, options) != 0) state.SkipWithError("journal altéré");
  }
  state.SetItemsProcessed(state.iterations() * NOMBRE);

  std::filesystem::current_path(avant);
  std::filesystem::remove_all(dossier);
}

void BM_ApercuTableau(benchmark::State& state) { commande(state, {}); }
BENCHMARK(BM_ApercuTableau)->Unit(benchmark::kMillisecond);

void BM_ApercuPage(benchmark::State& state) {
  OptionsJournal o;
  o.html = true;
  commande(state, o);
}
BENCHMARK(BM_ApercuPage)->Unit(benchmark::kMillisecond);

void BM_ApercuGraphique(benchmark::State& state) {
  OptionsJournal o;
  o.graphique = true;
  commande(state, o);
}
BENCHMARK(BM_ApercuGraphique)->Unit(benchmark::kMillisecond);

}  // namespace
