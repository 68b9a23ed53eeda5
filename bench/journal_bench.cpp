// SPDX-License-Identifier: GPL-3.0-or-later
// Checking the sales journal: a journal of 10,000 records, verified alone and
// by the whole `drive --journal` command (its output discarded).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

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

// Times the check of one generated sales journal in two ways: verifier_journal over a string in
// memory, and commande_journal over a file in a temporary working directory, with an empty input
// and dropped output. Both take their text from journalDe, built before the timed loop. Both
// report NOMBRE items per iteration, so the closures add to the time but not to the item count.
constexpr int NOMBRE = 10000;

class SansEntree final : public Entree {
 public:
  std::size_t lire(char*, std::size_t) override { return 0; }
};

class SansSortie final : public Sortie {
 public:
  void ecrire(std::string_view texte) override { benchmark::DoNotOptimize(texte.data()); }
};

// A journal of `nombre` payments of a four-line cart, one a minute, and the
// closures of their days; `enregistrements` receives the records written.
std::string journalDe(int nombre, int* enregistrements = nullptr) {
  Panier panier;
  for (int i = 0; i < 4; ++i) {
    // The cart holds 10:1, 11:2, 12:3 and 13:4 as reference and quantity.
    panier.reference[static_cast<std::size_t>(i)] = 10 + i;
    panier.quantite[static_cast<std::size_t>(i)] = i + 1;
  }
  panier.nbLignes = 4;
  // The amounts agree with one another: 3.0 + 3.75 - 1.0 gives the final 5.75.
  const Vente vente{.type = TypeVente::Paiement,
                    .numeroClient = 42,
                    .prix = 37.5f,
                    .volume = 12.0f,
                    .poids = 8.25f,
                    .budget = 50.0f,
                    .cagnotteInitiale = 3.0f,
                    .credits = 3.75f,
                    .deduit = 1.0f,
                    .cagnotteFinale = 5.75f};
  // 10,000 steps of 60 s span just under seven days, so the dates change several times and
  // closures come between the sales.
  return banc::journalAvecClotures(vente, panier, nombre, 1797944709, 60, enregistrements);
}

void BM_VerifierJournal(benchmark::State& state) {
  int enregistrements = 0;
  const std::string contenu = journalDe(NOMBRE, &enregistrements);
  for (auto _ : state) {
    int nombre = 0, ligne = 0;
    const Alteration a = verifier_journal(
        contenu, nombre, ligne, [](const Enregistrement& e) { benchmark::DoNotOptimize(e.prix); });
    // The count is compared with the records written, closures included, not with NOMBRE.
    if (a != Alteration::Aucune || nombre != enregistrements) state.SkipWithError("journal altéré");
  }
  state.SetItemsProcessed(state.iterations() * NOMBRE);
}
BENCHMARK(BM_VerifierJournal)->Unit(benchmark::kMillisecond);

// The command over the text storage of the working directory.
void BM_CommandeJournal(benchmark::State& state) {
  // mkdtemp replaces the X's in place, so the path must be a writable string, and it holds the
  // real name afterwards.
  std::string modele = (std::filesystem::temp_directory_path() / "drive-bench-XXXXXX").string();
  if (::mkdtemp(modele.data()) == nullptr) {
    state.SkipWithError("mkdtemp");
    return;
  }
  const std::filesystem::path dossier = modele;
  const std::filesystem::path avant = std::filesystem::current_path();
  std::filesystem::create_directory(dossier / "donnee");
  // The unnamed stream is closed at the end of this statement, so the whole journal is written
  // before the command reads it.
  std::ofstream(dossier / "donnee" / "journal.txt", std::ios::binary) << journalDe(NOMBRE);
  std::filesystem::current_path(dossier);

  SansEntree entree;
  SansSortie sortie, erreur;
  HorlogeSysteme horloge;
  for (auto _ : state) {
    // Console and storage are built anew in each iteration, so their construction is part of the
    // measured time.
    Console console(entree, sortie, erreur);
    StockageTexte stockage(console, horloge);
    if (commande_journal(console, stockage, {}) != 0) state.SkipWithError("journal altéré");
  }
  state.SetItemsProcessed(state.iterations() * NOMBRE);

  // The old working directory comes back before the removal, so later benchmarks do not run in a
  // deleted one.
  std::filesystem::current_path(avant);
  std::filesystem::remove_all(dossier);
}
BENCHMARK(BM_CommandeJournal)->Unit(benchmark::kMillisecond);

}  // namespace
