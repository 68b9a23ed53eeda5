// SPDX-License-Identifier: GPL-3.0-or-later
// Whole sessions on the text files at full capacity, in this process: a
// customer's visit through checkout on a register of 1,000,000 (the first
// customer and the last), the manager's start up to the menu and the
// manager's save (choice 12) with nothing changed, on 1,000,000 articles and
// 1,000,000 customers. The data lies in the system's temporary directory:
// the disk's figures, syncs included.

#include <string>
#include <string_view>
#include <utility>

#include <benchmark/benchmark.h>

#include "app/interface/accueil.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "outils.h"

namespace {

// The typed text once, then the end of input.
class EntreeUneFois final : public Entree {
 public:
  explicit EntreeUneFois(std::string texte) : texte_(std::move(texte)) {}
  std::size_t lire(char* tampon, std::size_t taille) override {
    const std::size_t n = texte_.copy(tampon, taille, position_);
    position_ += n;
    return n;
  }

 private:
  std::string texte_;
  std::size_t position_ = 0;
};

// A shop of `articles` articles and `clients` customers, entered while it
// lives.
struct Boutique : banc::DossierTemporaire {
  Boutique(int articles, int clients) {
    ecrire(CHEMIN_ARTICLES, banc::cataloguePlein(articles));
    ecrire(CHEMIN_CLIENTS, banc::registrePlein(clients));
    ecrire(CHEMIN_MDP, "sdwurq 3");  // "patron"
  }
};

// One session typed `saisie`, its output dropped.
void session(const std::string& saisie) {
  EntreeUneFois entree(saisie);
  banc::SortieNulle sortie;
  banc::SortieNulle erreur;
  Console console(entree, sortie, erreur);
  HorlogeSysteme horloge;
  StockageTexte stockage(console, horloge);
  demarrer(console, stockage);
  console.vider();
}

constexpr int MILLION = 1'000'000;

// A visit: no budget, two limits, pay, no deduction. Every visit rewrites
// the register (and appends its record): the file stays the same size.
void BM_VisiteUnMillionDeClients(benchmark::State& etat) {
  const Boutique b(100, MILLION);
  const std::string saisie = "2\n" + std::to_string(etat.range(0)) + "\n0\n100\n50\n9\n0\n";
  for (auto _ : etat) session(saisie);
}
BENCHMARK(BM_VisiteUnMillionDeClients)
    ->ArgName("client")
    ->Arg(1)
    ->Arg(MILLION)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ResponsableJusquAuMenuUnMillion(benchmark::State& etat) {
  const Boutique b(MILLION, MILLION);
  for (auto _ : etat) session("1\npatron\n");
}
BENCHMARK(BM_ResponsableJusquAuMenuUnMillion)->UseRealTime()->Unit(benchmark::kMillisecond);

// Start, menu, choice 12: both files written though nothing changed.
void BM_ResponsableEnregistreUnMillion(benchmark::State& etat) {
  const Boutique b(MILLION, MILLION);
  for (auto _ : etat) session("1\npatron\n12\n");
}
BENCHMARK(BM_ResponsableEnregistreUnMillion)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
