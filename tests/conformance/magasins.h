// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shop on one kind of storage, for the tests that run the same behaviours
// over every Stockage: the data set up as the files hold it, storages opened
// on it as sessions open them, the stored rows replaced at will.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/core_logic/fusion_catalogue.h"
#include "app/core_logic/journal.h"
#include "app/stockage/horloge.h"
#include "app/stockage/stockage.h"

class Console;

namespace essai {

// The texts of a shop's files under donnee/; an empty password is no
// password file.
struct DonneesBoutique {
  std::string articles;
  std::string clients;
  std::string motDePasse;
};

class Magasin {
 public:
  virtual ~Magasin() = default;
  // Empty when the shop can run here, else why not (the test is skipped).
  virtual std::string indisponible() const { return {}; }
  // Whether a session's hold can be lost while it runs (a connection cut):
  // its saves then meet data another session changed under it.
  virtual bool tenuesPerdables() const = 0;
  // The shop's data at the start (the database imports the files).
  virtual void installer(const DonneesBoutique& donnees) = 0;
  // A session's storage on that shop, with its own console and clock.
  virtual std::unique_ptr<Stockage> ouvrir(Console& console, Horloge& horloge,
                                           ReglagesJournal reglages) = 0;
  // The stored rows, in this order, numbers and references stored twice
  // where they are twice: what no session's save would leave.
  virtual void remplacerArticles(const std::vector<LigneArticle>& lignes) = 0;
  virtual void remplacerClients(const std::vector<LigneClient>& lignes) = 0;
};

// One kind of storage the suite runs over.
struct GenreDeStockage {
  const char* nom;  // the test's name suffix
  std::unique_ptr<Magasin> (*fabriquer)();
};
// Its name in the tests' output.
void PrintTo(const GenreDeStockage& genre, std::ostream* flux);

// The text files in a temporary working directory.
std::unique_ptr<Magasin> magasin_fichiers();
// The same files on a disk in memory, in an empty working directory.
std::unique_ptr<Magasin> magasin_memoire();
#ifdef DRIVE_AVEC_BASE
// A new database on the test program's server, the files imported into it.
std::unique_ptr<Magasin> magasin_base();
#endif

// The rows' texts as the files write them.
std::string texte_articles(const std::vector<LigneArticle>& lignes);
std::string texte_clients(const std::vector<LigneClient>& lignes);

}  // namespace essai
