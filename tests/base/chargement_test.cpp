// SPDX-License-Identifier: GPL-3.0-or-later
// A session's tables loaded from the database: the very floats the text
// files' load gives for the same text, in the files' order whatever order
// the server keeps its rows in, and the rows of COPY's text format read
// field by field.

#include "app/stockage/postgresql/chargement.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/commandes.h"
#include "app/stockage/postgresql/connexion.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "app/stockage/texte/stockage_texte.h"
#include "base/grappe.h"
#include "support/transcript.h"

namespace {

using postgresql::LigneNombres;

// Amounts as the program writes them (two decimals) whose nearest float is
// not the obvious one, signs, integers past a float's exact ones, more than
// nine digits, other forms the files take, and a repeated reference.
constexpr char ARTICLES[] =
    "\t 1\t  0.10\t 0.30\t 16777217.00\n"
    "\t 2\t  -1.15\t 1.15\t 8388608.50\n"
    "\t 3\t  123456789.99\t 0.01\t 99999999999.99\n"
    "\t 2147483647\t  1.01\t 2.67\t 3.14\n"
    "\t -7\t  0\t 1e2\t 12.5\n"
    "\t 3\t  4.44\t 5.55\t 6.66\n";
constexpr char CLIENTS[] = "1 0.10 0\n-2 16777217.00 1\n3 99999999.99 0\n1 2.67 0\n";

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

void memesArticles(const TableArticles& a, const TableArticles& b) {
  ASSERT_EQ(a.nbArticles, b.nbArticles);
  for (int i = 0; i < a.nbArticles; ++i) {
    const auto r = static_cast<std::size_t>(i);
    SCOPED_TRACE("article row " + std::to_string(i));
    EXPECT_EQ(a.reference[i], b.reference[i]);
    EXPECT_EQ(bits(a.poids[r]), bits(b.poids[r]));
    EXPECT_EQ(bits(a.volume[r]), bits(b.volume[r]));
    EXPECT_EQ(bits(a.prix[r]), bits(b.prix[r]));
  }
  for (const int reference : {1, 2, 3, 2147483647, -7}) {
    EXPECT_EQ(a.reference.trouver(reference), b.reference.trouver(reference)) << reference;
  }
}

void memesClients(const TableClients& a, const TableClients& b) {
  ASSERT_EQ(a.nbClients, b.nbClients);
  for (int i = 0; i < a.nbClients; ++i) {
    const auto r = static_cast<std::size_t>(i);
    SCOPED_TRACE("customer row " + std::to_string(i));
    EXPECT_EQ(a.numero[i], b.numero[i]);
    EXPECT_EQ(bits(a.cagnotte[r]), bits(b.cagnotte[r]));
    EXPECT_EQ(a.etat[r], b.etat[r]);
  }
  EXPECT_EQ(a.numero.trouver(1), b.numero.trouver(1));
}

struct Tables {
  TableArticles articles;
  TableClients clients;
};

// A manager's session's load from the database named by `uri`.
Tables charger(const std::string& uri) {
  HorlogeFixe horloge(1'800'000'000);
  essai::ConsoleMemoire cm("");
  StockagePostgresql base(cm.console, horloge, uri.c_str());
  Tables t;
  EXPECT_TRUE(base.ouvrirSessionResponsable().ok());
  EXPECT_TRUE(base.charger(t.articles, t.clients).ok());
  EXPECT_EQ(cm.resultat().erreur, "");
  return t;
}

std::string catalogueFige(const std::string& uri) {
  return essai::grappe().sql(uri, "SELECT count(*) FROM drive.catalogue_fige");
}

class BaseChargement : public testing::Test {
 protected:
  void SetUp() override {
    EXIGER_GRAPPE();
    d_.ecrire("donnee/articles.txt", ARTICLES);
    d_.ecrire("donnee/client.txt", CLIENTS);
    d_.ecrire("donnee/mdp.txt", "sdwurq 3");
    HorlogeFixe horloge(1'800'000'000);
    essai::ConsoleMemoire fichiers("");
    essai::ConsoleMemoire init("");
    StockageTexte texte(fichiers.console, horloge);
    ASSERT_TRUE(texte.charger(fichiers_.articles, fichiers_.clients).ok());
    uri_ = essai::grappe().nouvelleBase();
    ASSERT_EQ(initialiser_base(init.console, uri_.c_str()), 0) << init.resultat().erreur;
  }
  essai::DossierDonnees d_;
  Tables fichiers_;
  std::string uri_;
};

// From the catalogue's text that the initialisation writes, then from the
// rows once a change dropped it, their order no longer the server's.
TEST_F(BaseChargement, LesMemesValeursQueLesFichiersDansLeurOrdre) {
  ASSERT_EQ(catalogueFige(uri_), "1");
  Tables t = charger(uri_);
  memesArticles(t.articles, fichiers_.articles);
  memesClients(t.clients, fichiers_.clients);
  // Rows rewritten in place land elsewhere in the server's table.
  for (const char* table : {"drive.articles", "drive.clients"}) {
    ASSERT_EQ(essai::grappe().sql(uri_, std::string("UPDATE ") + table +
                                            " SET position = position WHERE position % 2 = 1"),
              "");
  }
  ASSERT_EQ(catalogueFige(uri_), "0");
  ASSERT_NE(essai::grappe().sql(uri_, "SELECT string_agg(position::text, ',') FROM drive.articles"),
            "1,2,3,4,5,6");
  t = charger(uri_);
  memesArticles(t.articles, fichiers_.articles);
  memesClients(t.clients, fichiers_.clients);
}

// The text is never older than the rows: a change made by hand is loaded,
// and the manager's next save writes the text again.
TEST_F(BaseChargement, LeTexteSuitLesLignes) {
  ASSERT_EQ(essai::grappe().sql(uri_, "UPDATE drive.articles SET prix = 9.99 WHERE position = 2"),
            "");
  Tables t = charger(uri_);
  ASSERT_EQ(t.articles.nbArticles, 6);
  EXPECT_EQ(t.articles.prix[1], 9.99f);
  const essai::Issue r = essai::lancerProgramme(
      {.dossier = d_.racine(), .arguments = {"--base=" + uri_}, .saisie = "1\npatron\n8\n9\n12\n"});
  EXPECT_EQ(r.statut, 0) << r.combine;
  EXPECT_EQ(catalogueFige(uri_), "1");
  t = charger(uri_);
  EXPECT_EQ(t.articles.prix[1], 9.99f);
  EXPECT_EQ(t.clients.nbClients, 5);
  // A save that finds the text there leaves it, one text.
  ASSERT_EQ(essai::lancerProgramme({.dossier = d_.racine(),
                                    .arguments = {"--base=" + uri_},
                                    .saisie = "1\npatron\n8\n11\n12\n"})
                .statut,
            0);
  EXPECT_EQ(catalogueFige(uri_), "1");
  EXPECT_EQ(charger(uri_).clients.nbClients, 6);
}

// A database made before the catalogue's text existed: its rows are loaded,
// and the manager's save goes on without the text.
TEST_F(BaseChargement, SansLaTableDuTexte) {
  ASSERT_EQ(essai::grappe().sql(uri_,
                                "DROP TABLE drive.catalogue_fige CASCADE; DROP TRIGGER "
                                "catalogue_change ON drive.articles"),
            "");
  Tables t = charger(uri_);
  memesArticles(t.articles, fichiers_.articles);
  const essai::Issue r = essai::lancerProgramme(
      {.dossier = d_.racine(), .arguments = {"--base=" + uri_}, .saisie = "1\npatron\n8\n9\n12\n"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_NE(r.combine.find("Sauvegarde des clients effectuée."), std::string::npos) << r.combine;
  EXPECT_EQ(charger(uri_).clients.nbClients, 5);
}

// A catalogue past the table's capacity, from its rows and from its text:
// the first 1,000,000 articles and "Tableau plein" once, as from the file.
TEST(LourdBaseChargement, TableauPleinDesLignesEtDuTexte) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "");
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  const std::string uri = essai::grappe().nouvelleBase();
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(initialiser_base(cm.console, uri.c_str()), 0) << cm.resultat().erreur;
  }
  ASSERT_EQ(essai::grappe().sql(uri,
                                "INSERT INTO drive.articles SELECT i, i, 1.00, 2.00, i / 100.0 "
                                "FROM generate_series(1, 1000001) i"),
            "");
  for (const bool texte : {false, true}) {
    SCOPED_TRACE(texte ? "text" : "rows");
    if (texte) {
      postgresql::Connexion connexion;
      std::string erreur;
      ASSERT_TRUE(connexion.ouvrir(uri.c_str(), erreur)) << erreur;
      ASSERT_TRUE(connexion.executer("BEGIN").ok());
      ASSERT_TRUE(postgresql::figerCatalogue(connexion));
      ASSERT_TRUE(connexion.executer("COMMIT").ok());
    }
    ASSERT_EQ(catalogueFige(uri), texte ? "1" : "0");
    HorlogeFixe horloge(1'800'000'000);
    essai::ConsoleMemoire cm("");
    StockagePostgresql base(cm.console, horloge, uri.c_str());
    ASSERT_TRUE(base.ouvrirSessionClient().ok());
    TableArticles articles;
    TableClients clients;
    ASSERT_TRUE(base.charger(articles, clients).ok());
    EXPECT_EQ(cm.resultat().erreur, "Tableau plein");
    ASSERT_EQ(articles.nbArticles, CAPACITE_CATALOGUE);
    EXPECT_EQ(articles.reference[CAPACITE_CATALOGUE - 1], CAPACITE_CATALOGUE);
    EXPECT_EQ(articles.prix[CAPACITE_CATALOGUE - 1], 10000.0f);
    EXPECT_EQ(articles.reference.trouver(1000001), -1);
  }
}

// Each field whole or not at all: a number cut by anything else, a field
// missing or one too many make the row unreadable.
TEST(LigneDeCopie, ChampsEntiersOuRien) {
  struct Cas {
    const char* ligne;
    bool lisible;
  };
  const Cas cas[] = {
      {"7\t-12\t1.50", true},    {"7\t2147483647\tNaN", true},
      {"7\t12\t1.50\t", false},  {"7\t12", false},
      {"7\t12x\t1.50", false},   {"7\t12\t1.5.0", false},
      {"\t12\t1.50", false},     {"7\t\t1.50", false},
      {"7\t12\t1.50\t3", false}, {"9223372036854775807\t1\t0", true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    const std::string ligne = c.ligne;
    LigneNombres champs(ligne);
    long long position = 0;
    int entier = 0;
    float reel = 0.0f;
    const bool lu = champs.lire(position) && champs.lire(entier) && champs.lire(reel);
    EXPECT_EQ(lu && champs.fini(), c.lisible);
  }
  const std::string ligne = "3\t-12\tNaN";
  LigneNombres champs(ligne);
  long long position = 0;
  int entier = 0;
  float reel = 0.0f;
  ASSERT_TRUE(champs.lire(position) && champs.lire(entier) && champs.lire(reel));
  EXPECT_EQ(position, 3);
  EXPECT_EQ(entier, -12);
  EXPECT_TRUE(std::isnan(reel));
}

}  // namespace
