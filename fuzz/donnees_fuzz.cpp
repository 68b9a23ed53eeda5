// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as the catalogue and the register files to their
// loaders: a damaged file is reported line by line, never a crash.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/console/console.h"
#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "app/core_logic/tables.h"

namespace {

class EntreeVide final : public Entree {
 public:
  std::size_t lire(char* /*tampon*/, std::size_t /*taille*/) override { return 0; }
};

class SortieNulle final : public Sortie {
 public:
  void ecrire(std::string_view /*octets*/) override {}
};

// A small capacity so that "Tableau plein" is reached too.
constexpr int CAPACITE_ESSAI = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, std::size_t taille) {
  static const bool pret = [] {
    std::string modele = (std::filesystem::temp_directory_path() / "drive-fuzz-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr || ::chdir(modele.c_str()) != 0) std::abort();
    ::mkdir("donnee", 0755);
    return true;
  }();
  (void)pret;
  const std::string octets(reinterpret_cast<const char*>(donnees), taille);
  std::ofstream(CHEMIN_ARTICLES, std::ios::trunc | std::ios::binary) << octets;
  std::ofstream(CHEMIN_CLIENTS, std::ios::trunc | std::ios::binary) << octets;
  EntreeVide entree;
  SortieNulle sortie;
  SortieNulle erreur;
  Console console(entree, sortie, erreur);
  TableArticles articles;
  TableClients clients;
  (void)chargementArticles(console, articles, CAPACITE_ESSAI);
  (void)charger_clients(console, clients, CAPACITE_ESSAI);
  return 0;
}
