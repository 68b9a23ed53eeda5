// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: a console over endless typed text and a sink,
// and a temporary working directory with a `donnee` folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/console/console.h"
#include "app/core_logic/journal.h"
#include "support/dossier.h"

namespace banc {

// Hands out `motif` over and over: a read never reaches the end of input.
class EntreeBoucle final : public Entree {
 public:
  explicit EntreeBoucle(std::string motif) : motif_(std::move(motif)) {}
  std::size_t lire(char* tampon, std::size_t taille) override;

 private:
  std::string motif_;
  std::size_t position_ = 0;
};

// Counts the bytes and keeps none.
class SortieNulle final : public Sortie {
 public:
  void ecrire(std::string_view texte) override { octets += texte.size(); }
  std::size_t octets = 0;
};

struct ConsoleBanc {
  explicit ConsoleBanc(std::string motif = "0\n") : entree(std::move(motif)) {}
  EntreeBoucle entree;
  SortieNulle sortie;
  SortieNulle erreur;
  Console console{entree, sortie, erreur};
};

// The tests' data directory: made under the system's temporary directory,
// with its donnee/ folder, and entered while it lives.
using DossierTemporaire = essai::DossierDonnees;

// The catalogue of the whole-session benchmarks: 100 articles (or `n`),
// references 1 to 100, as donnee/articles.txt holds them.
std::string cataloguePlein(int n = 100);
// A register of `n` customers, numbers 1 to `n`, as donnee/client.txt holds it.
std::string registrePlein(int n);

// A journal of `nombre` records of `vente`, one every `pas` seconds from
// `debut`, each new day's first after the closures it owes, as the program
// writes them; `enregistrements` receives the records written.
std::string journalAvecClotures(const Vente& vente, const Panier& panier, int nombre,
                                std::time_t debut, int pas, int* enregistrements = nullptr);

// Runs `verifier(premier, pas, ecarts)` on every core, each thread taking the
// cases from its number `premier` on, every `pas`-th, and counting the
// differences in `ecarts`; prints `bilan`, the differences, the threads and
// the time, and returns the process status.
int verifierSurChaqueCoeur(
    const char* bilan,
    const std::function<void(unsigned, unsigned, std::atomic<std::uint64_t>&)>& verifier);

// Runs the check of the two-decimal writer over every float bit pattern on
// every core; prints the result and returns the process status.
int verifierTousLesFloats();
// Runs the check of the loader's conversion of plain decimals (every integer
// below 2^24 with zero to three decimals, both signs) against strtof, the
// conversion sscanf's "%f" makes; prints the result and returns the status.
int verifierLectureDesDecimaux();
// Runs the check of the console's decimal read (the shortest text of every
// float bit pattern) against strtof; prints the result and returns the status.
int verifierLectureConsole();

}  // namespace banc
