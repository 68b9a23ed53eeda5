// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary typing to the whole program, on a small data directory
// rebuilt before every run, to find crashes, overruns and endless loops.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/console/console.h"
#include "app/interface/accueil.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"

namespace {

class EntreeOctets final : public Entree {
 public:
  EntreeOctets(const uint8_t* donnees, std::size_t taille) : donnees_(donnees), reste_(taille) {}
  std::size_t lire(char* tampon, std::size_t taille) override {
    // Short reads, like a terminal handing over one line at a time.
    std::size_t n = std::min({taille, reste_, std::size_t{7}});
    std::memcpy(tampon, donnees_, n);
    donnees_ += n;
    reste_ -= n;
    return n;
  }

 private:
  const uint8_t* donnees_;
  std::size_t reste_;
};

class SortieNulle final : public Sortie {
 public:
  void ecrire(std::string_view) override {}
};

void ecrire(const char* chemin, const char* contenu) {
  std::ofstream(chemin, std::ios::trunc) << contenu;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, std::size_t taille) {
  static bool pret = [] {
    std::string modele = (std::filesystem::temp_directory_path() / "drive-fuzz-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr || ::chdir(modele.c_str()) != 0) std::abort();
    ::mkdir("donnee", 0755);
    return true;
  }();
  (void)pret;
  ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n");
  ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n3 5.00 1\n4 1.00 2\n");
  ecrire("donnee/mdp.txt", "sdwurq 3");
  // Each run starts a new sales journal, so that it does not grow run after run.
  std::remove("donnee/journal.txt");
  std::remove("donnee/journal.txt.partiel");
  EntreeOctets entree(donnees, taille);
  SortieNulle sortie, erreur;
  Console console(entree, sortie, erreur);
  // Waits are instant: a run must not sleep.
  HorlogeFixe horloge(1797944709);
  StockageTexte stockage(console, horloge);
  demarrer(console, stockage);
  return 0;
}
