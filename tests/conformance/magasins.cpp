// SPDX-License-Identifier: GPL-3.0-or-later
#include "conformance/magasins.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "app/disque/memoire.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/dossier.h"
#include "support/transcript.h"
#ifdef DRIVE_AVEC_BASE
#include "app/stockage/postgresql/commandes.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "base/grappe.h"
#endif

namespace essai {

// Builds the shops that the conformance tests run every storage over: text files on the system's
// disk, the same files on an in-memory disk and, when built with DRIVE_AVEC_BASE, a PostgreSQL
// database. A test gets a shop from a factory at the end, calls installer to lay down the starting
// data, then opens storages on it with ouvrir. The remplacer methods change the stored rows
// directly, without going through a storage. The two file-based shops share the row formatting
// below, while the database shop writes its rows as SQL.
void PrintTo(const GenreDeStockage& genre, std::ostream* flux) { *flux << genre.nom; }

// Reference 7 with 1.5, 2 and 3.25 gives "\t 7\t  1.50\t 2.00\t 3.25\n". Rows keep the list's
// order, duplicates included, and an empty list gives an empty text.
std::string texte_articles(const std::vector<LigneArticle>& lignes) {
  std::string r;
  for (const LigneArticle& l : lignes) {
    char ligne[128];
    // A row has to fit in 127 characters: snprintf cuts a longer one, which would lose its newline
    // and run into the next row.
    std::snprintf(ligne, sizeof ligne, "\t %d\t  %.2f\t %.2f\t %.2f\n", l.reference, l.poids,
                  l.volume, l.prix);
    r += ligne;
  }
  return r;
}

// Client 2 with 12.5 and state 0 gives "2 12.50 0\n", the amount rounded to two decimals.
std::string texte_clients(const std::vector<LigneClient>& lignes) {
  std::string r;
  for (const LigneClient& l : lignes) {
    char ligne[64];
    std::snprintf(ligne, sizeof ligne, "%d %.2f %d\n", l.numero, l.cagnotte, l.etat);
    r += ligne;
  }
  return r;
}

namespace {

void ecrire_donnees(const DossierDonnees& d, const DonneesBoutique& donnees) {
  d.ecrire("donnee/articles.txt", donnees.articles);
  d.ecrire("donnee/client.txt", donnees.clients);
  if (!donnees.motDePasse.empty()) d.ecrire("donnee/mdp.txt", donnees.motDePasse);
}

class MagasinFichiers final : public Magasin {
 public:
  // A lock held by an open file description goes only with it.
  bool tenuesPerdables() const override { return false; }
  void installer(const DonneesBoutique& donnees) override { ecrire_donnees(d_, donnees); }
  std::unique_ptr<Stockage> ouvrir(Console& console, Horloge& horloge,
                                   ReglagesJournal reglages) override {
    return std::make_unique<StockageTexte>(console, horloge, std::move(reglages));
  }
  void remplacerArticles(const std::vector<LigneArticle>& lignes) override {
    d_.ecrire("donnee/articles.txt", texte_articles(lignes));
  }
  void remplacerClients(const std::vector<LigneClient>& lignes) override {
    d_.ecrire("donnee/client.txt", texte_clients(lignes));
  }

 private:
  DossierDonnees d_;
};

// The same files on a disk in memory: set up and replaced through that disk,
// every call of the storages made to it. The empty working directory
// around it catches a call that would still go to the system's disk.
class MagasinMemoire final : public Magasin {
 public:
  ~MagasinMemoire() override {
    // The destructor's body runs before the members are destroyed, so the directory of vide_ is
    // still there to be looked at.
    EXPECT_TRUE(std::filesystem::is_empty(vide_.racine() / "donnee"))
        << "a storage wrote to the system's disk";
  }
  bool tenuesPerdables() const override { return false; }
  void installer(const DonneesBoutique& donnees) override {
    disque_.poser("donnee/articles.txt", donnees.articles);
    disque_.poser("donnee/client.txt", donnees.clients);
    if (!donnees.motDePasse.empty()) disque_.poser("donnee/mdp.txt", donnees.motDePasse);
  }
  std::unique_ptr<Stockage> ouvrir(Console& console, Horloge& horloge,
                                   ReglagesJournal reglages) override {
    // Every storage is given this shop's disque_, the same disk that installer and the remplacer
    // methods write to.
    return std::make_unique<StockageTexte>(console, horloge, disque_, std::move(reglages));
  }
  void remplacerArticles(const std::vector<LigneArticle>& lignes) override {
    disque_.poser("donnee/articles.txt", texte_articles(lignes));
  }
  void remplacerClients(const std::vector<LigneClient>& lignes) override {
    disque_.poser("donnee/client.txt", texte_clients(lignes));
  }

 private:
  DossierDonnees vide_;
  DisqueMemoire disque_;
};

#ifdef DRIVE_AVEC_BASE
// The files in d_ serve only as the source of the import; from then on the replacements and the
// opened storages work on the database at uri_.
class MagasinBase final : public Magasin {
 public:
  std::string indisponible() const override {
    return grappe().prete() ? std::string() : grappe().raison();
  }
  bool tenuesPerdables() const override { return true; }
  // Must run before ouvrir and the remplacer methods, which need uri_. The files are written first
  // because the initialisation imports them. Each call takes a new database, and a failed import
  // is recorded without stopping the test here.
  void installer(const DonneesBoutique& donnees) override {
    ecrire_donnees(d_, donnees);
    uri_ = grappe().nouvelleBase();
    ConsoleMemoire cm("");
    EXPECT_EQ(initialiser_base(cm.console, uri_.c_str()), 0) << cm.resultat().erreur;
  }
  std::unique_ptr<Stockage> ouvrir(Console& console, Horloge& horloge,
                                   ReglagesJournal reglages) override {
    return std::make_unique<StockagePostgresql>(console, horloge, uri_.c_str(),
                                                std::move(reglages));
  }
  // The rows' positions leave gaps, as deletions leave them.
  void remplacerArticles(const std::vector<LigneArticle>& lignes) override {
    // Deleting first makes this a replacement; an empty list leaves the table empty.
    std::string sql = "DELETE FROM drive.articles;";
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      char ligne[160];
      // Rows 0, 1 and 2 get positions 1, 3 and 5, so the list's order survives the gaps. The
      // decimals need a numeric locale with a point: a comma would split one value into two.
      std::snprintf(ligne, sizeof ligne,
                    "INSERT INTO drive.articles VALUES (%zu, %d, %.2f, %.2f, %.2f);", 2 * i + 1,
                    lignes[i].reference, lignes[i].poids, lignes[i].volume, lignes[i].prix);
      sql += ligne;
    }
    // An empty string means the SQL succeeded. A failure leaves only this method, and the calling
    // test goes on unless it checks for fatal failures.
    ASSERT_EQ(grappe().sql(uri_, sql), "");
  }
  void remplacerClients(const std::vector<LigneClient>& lignes) override {
    std::string sql = "DELETE FROM drive.clients;";
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      char ligne[128];
      // Positions run 2, 5, 8: a start and a step other than the articles'.
      std::snprintf(ligne, sizeof ligne, "INSERT INTO drive.clients VALUES (%zu, %d, %.2f, %d);",
                    3 * i + 2, lignes[i].numero, lignes[i].cagnotte, lignes[i].etat);
      sql += ligne;
    }
    ASSERT_EQ(grappe().sql(uri_, sql), "");
  }

 private:
  DossierDonnees d_;
  std::string uri_;
};
#endif

}  // namespace

// These factories have the signature of GenreDeStockage::fabriquer, so a table of storage kinds
// can point to them. Each call builds a separate shop, still without data.
std::unique_ptr<Magasin> magasin_fichiers() { return std::make_unique<MagasinFichiers>(); }
std::unique_ptr<Magasin> magasin_memoire() { return std::make_unique<MagasinMemoire>(); }
#ifdef DRIVE_AVEC_BASE
std::unique_ptr<Magasin> magasin_base() { return std::make_unique<MagasinBase>(); }
#endif

}  // namespace essai
