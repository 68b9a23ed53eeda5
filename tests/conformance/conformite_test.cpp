// SPDX-License-Identifier: GPL-3.0-or-later
// The storage seam's contract, the same behaviours over every storage: the
// loads, the holds, a checkout's record and pot, the manager's merges, the
// journals read back line by line, the events, the names, the password and
// the failures a session meets. A storage added to the program is added to
// GENRES below and must pass all of it.

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/evenements.h"
#include "app/stockage/horloge.h"
#include "app/stockage/stockage.h"
#include "conformance/magasins.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::DonneesBoutique;
using essai::GenreDeStockage;

constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
constexpr char MDP[] = "sdwurq 3";  // "patron"
constexpr std::time_t QUAND = 1797944709;

// Every storage the program has. Another one is one more line here.
const GenreDeStockage GENRES[] = {
    {"Fichiers", essai::magasin_fichiers},
    {"Memoire", essai::magasin_memoire},
#ifdef DRIVE_AVEC_BASE
    {"Base", essai::magasin_base},
#endif
};

// Collects a journal's lines; stops after `limite` of them when set.
struct Lignes final : VisiteurJournal {
  std::vector<std::string> lignes;
  std::size_t limite = 0;
  bool ligne(std::string_view texte, bool tropLongue) override {
    EXPECT_FALSE(tropLongue);
    lignes.emplace_back(texte);
    return limite == 0 || lignes.size() < limite;
  }
  std::string texte() const {
    std::string r;
    for (const std::string& l : lignes) r += l + '\n';
    return r;
  }
};

class Conformite : public testing::TestWithParam<GenreDeStockage> {
 protected:
  void SetUp() override {
    magasin_ = GetParam().fabriquer();
    if (const std::string raison = magasin_->indisponible(); !raison.empty()) {
      GTEST_SKIP() << raison;
    }
  }

  void installer(const DonneesBoutique& donnees = {ARTICLES, CLIENTS, MDP}) {
    magasin_->installer(donnees);
  }
  // A session's storage; what it prints goes to the suite's console.
  std::unique_ptr<Stockage> ouvrir(ReglagesJournal reglages = {}) {
    return magasin_->ouvrir(cm_.console, horloge_, std::move(reglages));
  }
  // What the storages printed on the way.
  std::string erreurs() { return cm_.resultat().erreur; }

  Lignes journal(TypeJournal type) {
    const auto s = ouvrir();
    Lignes l;
    unsigned long long incomplete = 99;
    const Resultat r = s->lireJournal(type, l, incomplete);
    EXPECT_TRUE(r.ok() || (r.echec == Echec::Absent && l.lignes.empty()));
    EXPECT_EQ(incomplete, 0U);
    return l;
  }

  LigneClient client(int numero) {
    const auto s = ouvrir();
    EXPECT_TRUE(s->ouvrirSessionClient().ok());
    LigneClient l;
    EXPECT_TRUE(s->lireClient(numero, l).ok()) << "customer " << numero;
    return l;
  }

  // A customer's session, held, its row read as the visit starts from it.
  std::unique_ptr<Stockage> visite(int numero, LigneClient& ligne) {
    auto s = ouvrir();
    EXPECT_TRUE(s->ouvrirSessionClient().ok());
    TableArticles articles;
    bool vide = true;
    EXPECT_TRUE(s->chargerPourClient(articles, vide).ok());
    EXPECT_TRUE(s->prendreClient(numero).ok());
    EXPECT_TRUE(s->lireClient(numero, ligne).ok());
    return s;
  }

  // The checkout as the screen calls it: the record first, then the pot.
  static void encaisser(Stockage& s, const Vente& v, const Panier& p, Encaissement& etat) {
    s.inscrire(v, p, etat);
    s.encaisser(v, p, etat);
  }

  std::unique_ptr<essai::Magasin> magasin_;
  essai::ConsoleMemoire cm_{""};
  HorlogeFixe horloge_{QUAND};
};

// One article 1 at 3.25; the pot from `initiale`, `deduit` taken and
// `credits` kept.
Vente paiement(int numero, float initiale, float deduit, float credits) {
  Vente v;
  v.numeroClient = numero;
  v.prix = 3.25f;
  v.volume = 2.0f;
  v.poids = 1.5f;
  v.cagnotteInitiale = initiale;
  v.deduit = deduit;
  v.credits = credits;
  v.cagnotteFinale = initiale - deduit + credits;
  return v;
}

Panier un_article() {
  Panier p;
  p.reference[0] = 1;
  p.quantite[0] = 1;
  p.nbLignes = 1;
  return p;
}

std::vector<LigneArticle> lignes(const TableArticles& t) {
  std::vector<LigneArticle> r;
  for (int i = 0; i < t.nbArticles; ++i) {
    const auto k = static_cast<std::size_t>(i);
    r.push_back({t.reference[i], t.poids[k], t.volume[k], t.prix[k]});
  }
  return r;
}

std::vector<LigneClient> lignes(const TableClients& t) {
  std::vector<LigneClient> r;
  for (int i = 0; i < t.nbClients; ++i) {
    const auto k = static_cast<std::size_t>(i);
    r.push_back({.numero = t.numero[i], .cagnotte = t.cagnotte[k], .etat = t.etat[k]});
  }
  return r;
}

// ---------------------------------------------------------------- loads

TEST_P(Conformite, ChargeLesTablesStockeesDansLeurOrdre) {
  installer();
  const auto s = ouvrir();
  ASSERT_TRUE(s->ouvrirSessionResponsable().ok());
  TableArticles articles;
  TableClients clients;
  ASSERT_TRUE(s->charger(articles, clients).ok());
  EXPECT_EQ(essai::texte_articles(lignes(articles)),
            "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n");
  EXPECT_EQ(essai::texte_clients(lignes(clients)), CLIENTS);
  EXPECT_TRUE(s->reprendre(-1, clients).empty());

  const auto c = ouvrir();
  ASSERT_TRUE(c->ouvrirSessionClient().ok());
  TableArticles catalogue;
  bool registreVide = true;
  ASSERT_TRUE(c->chargerPourClient(catalogue, registreVide).ok());
  EXPECT_EQ(lignes(catalogue), lignes(articles));
  EXPECT_FALSE(registreVide);
  LigneClient l;
  ASSERT_TRUE(c->lireClient(3, l).ok());
  EXPECT_EQ(l, (LigneClient{.numero = 3, .cagnotte = 5.0f, .etat = 1}));
  EXPECT_EQ(c->lireClient(9, l).echec, Echec::Absent);
  EXPECT_EQ(erreurs(), "");
}

TEST_P(Conformite, RegistreSansClient) {
  installer({ARTICLES, "", MDP});
  const auto c = ouvrir();
  ASSERT_TRUE(c->ouvrirSessionClient().ok());
  TableArticles catalogue;
  bool registreVide = false;
  ASSERT_TRUE(c->chargerPourClient(catalogue, registreVide).ok());
  EXPECT_TRUE(registreVide);
  EXPECT_EQ(catalogue.nbArticles, 2);
  LigneClient l;
  EXPECT_EQ(c->lireClient(1, l).echec, Echec::Absent);
}

// ---------------------------------------------------------------- holds

TEST_P(Conformite, UnClientUneSessionEtUnSeulResponsable) {
  installer();
  const auto a = ouvrir();
  auto b = ouvrir();
  ASSERT_TRUE(a->ouvrirSessionClient().ok());
  ASSERT_TRUE(b->ouvrirSessionClient().ok());
  EXPECT_TRUE(a->prendreClient(2).ok());
  EXPECT_TRUE(a->prendreClient(2).ok());  // again by its holder
  EXPECT_EQ(b->prendreClient(2).echec, Echec::Occupe);
  EXPECT_TRUE(b->prendreClient(1).ok());
  a->libererClient(2);
  EXPECT_TRUE(b->prendreClient(2).ok());
  b.reset();  // a hold lasts as long as its storage
  EXPECT_TRUE(a->prendreClient(1).ok());

  auto r = ouvrir();
  const auto autre = ouvrir();
  ASSERT_TRUE(r->ouvrirSessionResponsable().ok());
  EXPECT_EQ(autre->ouvrirSessionResponsable().echec, Echec::Occupe);
  EXPECT_EQ(autre->prendreClient(1).echec, Echec::Occupe);  // still the other till's
  r.reset();
  EXPECT_TRUE(autre->ouvrirSessionResponsable().ok());
}

// ---------------------------------------------------------------- checkout

TEST_P(Conformite, EncaissementEcritLeJournalPuisLaCagnotte) {
  installer();
  LigneClient l;
  const auto s = visite(2, l);
  ASSERT_EQ(l.cagnotte, 12.5f);
  const Vente v = paiement(2, 12.5f, 2.0f, 0.25f);
  const Panier p = un_article();
  Encaissement etat;
  encaisser(*s, v, p, etat);
  EXPECT_TRUE(etat.venteTentee);
  EXPECT_TRUE(etat.vente.ok());
  EXPECT_TRUE(etat.cagnotte.ok());
  EXPECT_FALSE(etat.cagnotteChangee);
  EXPECT_EQ(client(2).cagnotte, 10.75f);
  EXPECT_EQ(client(1), (LigneClient{.numero = 1, .cagnotte = 0.0f, .etat = 0}));

  const Lignes ventes = journal(TypeJournal::Ventes);
  const auto champs = essai::champsDuJournal(ventes.texte());
  ASSERT_EQ(champs.size(), 1U);
  essai::verifierChaine(champs);
  EXPECT_EQ(champs[0][2], "PAIEMENT");
  EXPECT_EQ(champs[0][3], "2");
  EXPECT_EQ(champs[0][9], "12.50");
  EXPECT_EQ(champs[0][12], "10.75");
  EXPECT_EQ(erreurs(), "");
}

// The pot stored when the checkout is saved is not the one the visit
// started from (the database: a hold lost with its connection; the files,
// whose hold is never lost: a hand edit): the pot that follows from the
// stored one is written, and where a hold can be lost the record says both.
TEST_P(Conformite, EncaissementRepartDeLaCagnotteStockee) {
  installer();
  LigneClient l;
  const auto s = visite(2, l);
  magasin_->remplacerClients({{1, 0.0f, 0}, {2, 20.0f, 0}, {3, 5.0f, 1}});
  Encaissement etat;
  encaisser(*s, paiement(2, 12.5f, 2.0f, 0.25f), un_article(), etat);
  EXPECT_TRUE(etat.vente.ok());
  EXPECT_TRUE(etat.cagnotte.ok());
  EXPECT_EQ(client(2).cagnotte, 18.25f);
  const auto champs = essai::champsDuJournal(journal(TypeJournal::Ventes).texte());
  ASSERT_EQ(champs.size(), 1U);
  if (!magasin_->tenuesPerdables()) return;
  EXPECT_EQ(champs[0][9], "20.00");
  EXPECT_EQ(champs[0][12], "18.25");
}

// It cannot pay what the visit deducts: the stored pot stays; where a hold
// can be lost, the sale is refused and nothing is recorded.
TEST_P(Conformite, CagnotteStockeeTropPetitePourLaDeduction) {
  installer();
  LigneClient l;
  const auto s = visite(2, l);
  magasin_->remplacerClients({{1, 0.0f, 0}, {2, 1.0f, 0}, {3, 5.0f, 1}});
  Encaissement etat;
  encaisser(*s, paiement(2, 12.5f, 2.0f, 0.25f), un_article(), etat);
  EXPECT_EQ(client(2).cagnotte, 1.0f);
  if (!magasin_->tenuesPerdables()) return;
  EXPECT_TRUE(etat.cagnotteChangee);
  EXPECT_TRUE(journal(TypeJournal::Ventes).lignes.empty());
}

// The customer went from the register meanwhile: the pot is Absent, the
// sale recorded all the same.
TEST_P(Conformite, ClientDisparuDuRegistre) {
  installer();
  LigneClient l;
  const auto s = visite(2, l);
  magasin_->remplacerClients({{1, 0.0f, 0}, {3, 5.0f, 1}});
  Encaissement etat;
  encaisser(*s, paiement(2, 12.5f, 0.0f, 0.25f), un_article(), etat);
  EXPECT_TRUE(etat.vente.ok());
  EXPECT_EQ(etat.cagnotte.echec, Echec::Absent);
  const auto r = ouvrir();
  ASSERT_TRUE(r->ouvrirSessionClient().ok());
  EXPECT_EQ(r->lireClient(2, l).echec, Echec::Absent);
  const auto champs = essai::champsDuJournal(journal(TypeJournal::Ventes).texte());
  ASSERT_EQ(champs.size(), 1U);
  EXPECT_EQ(champs[0][2], "PAIEMENT");
  EXPECT_EQ(champs[0][3], "2");
}

// ---------------------------------------------------------------- the manager's save

// A payment made while the manager's session runs stays: the manager's
// tables never give the pots.
TEST_P(Conformite, EnregistrementDuResponsableGardeLesPaiementsFaitsEntreTemps) {
  installer();
  auto r = ouvrir();
  ASSERT_TRUE(r->ouvrirSessionResponsable().ok());
  TableArticles articles;
  TableClients clients;
  ASSERT_TRUE(r->charger(articles, clients).ok());
  {
    LigneClient l;
    const auto s = visite(2, l);
    Encaissement etat;
    encaisser(*s, paiement(2, 12.5f, 0.0f, 0.25f), un_article(), etat);
    ASSERT_TRUE(etat.cagnotte.ok());
  }
  using G = ModificationClient::Genre;
  // The changes live until the register's save (the two may be one).
  const ModificationsCatalogue ajout = {{ModificationArticle::Genre::Ajout, 7, 1.0f, 1.0f, 1.0f}};
  ASSERT_TRUE(r->enregistrerCatalogue(ajout).ok());
  ASSERT_TRUE(r->enregistrerRegistre({{.genre = G::Etat, .numero = 1, .etat = 1},
                                      {.genre = G::Ajout, .numero = 4, .etat = 0}})
                  .ok());
  r.reset();
  const auto s = ouvrir();
  ASSERT_TRUE(s->ouvrirSessionResponsable().ok());
  ASSERT_TRUE(s->charger(articles, clients).ok());
  EXPECT_EQ(essai::texte_clients(lignes(clients)), "1 0.00 1\n2 12.75 0\n3 5.00 1\n4 0.00 0\n");
  EXPECT_EQ(articles.nbArticles, 3);
  EXPECT_EQ(erreurs(), "");
}

// The manager's catalogue changes against the rule's model
// (core_logic/fusion_catalogue.h): random stored catalogues, with references
// stored twice, and random changes.
TEST_P(Conformite, CatalogueFusionneCommeLeModele) {
  installer();
  std::mt19937 alea(11);
  using G = ModificationArticle::Genre;
  for (int essai = 0; essai < 40; ++essai) {
    SCOPED_TRACE(essai);
    std::uniform_int_distribution<int> reference(1, 5);
    std::vector<LigneArticle> stockees;
    const int n = std::uniform_int_distribution<int>(0, 6)(alea);
    for (int i = 0; i < n; ++i) {
      stockees.push_back({reference(alea), static_cast<float>(i + 1), 0.5f, 1.25f});
    }
    ModificationsCatalogue changements;
    const int m = std::uniform_int_distribution<int>(0, 8)(alea);
    for (int i = 0; i < m; ++i) {
      const auto genre = static_cast<G>(std::uniform_int_distribution<int>(0, 2)(alea));
      changements.push_back({genre, reference(alea), static_cast<float>(10 + i), 2.0f, 3.0f});
    }
    std::vector<LigneArticle> modele = stockees;
    appliquer_catalogue(modele, changements);
    magasin_->remplacerArticles(stockees);
    {
      const auto s = ouvrir();
      ASSERT_TRUE(s->ouvrirSessionResponsable().ok());
      ASSERT_TRUE(s->enregistrerCatalogue(changements).ok());
      ASSERT_TRUE(s->enregistrerRegistre({}).ok());
    }
    const auto s = ouvrir();
    ASSERT_TRUE(s->ouvrirSessionResponsable().ok());
    TableArticles articles;
    TableClients clients;
    ASSERT_TRUE(s->charger(articles, clients).ok());
    EXPECT_EQ(essai::texte_articles(lignes(articles)), essai::texte_articles(modele));
  }
  EXPECT_EQ(erreurs(), "");
}

// The manager's register changes against the change-by-change model:
// random registers with numbers stored twice, random changes.
TEST_P(Conformite, RegistreFusionneCommeLeModele) {
  installer();
  std::mt19937 alea(12);
  using G = ModificationClient::Genre;
  for (int essai = 0; essai < 40; ++essai) {
    SCOPED_TRACE(essai);
    std::uniform_int_distribution<int> numero(1, 4);
    std::vector<LigneClient> stockees;
    const int n = std::uniform_int_distribution<int>(0, 6)(alea);
    for (int i = 0; i < n; ++i) {
      stockees.push_back({.numero = numero(alea),
                          .cagnotte = static_cast<float>(i) + 0.25f,
                          .etat = std::uniform_int_distribution<int>(0, 1)(alea)});
    }
    ModificationsRegistre changements;
    const int m = std::uniform_int_distribution<int>(0, 8)(alea);
    for (int i = 0; i < m; ++i) {
      changements.push_back(
          {.genre = static_cast<G>(std::uniform_int_distribution<int>(0, 2)(alea)),
           .numero = numero(alea),
           .etat = std::uniform_int_distribution<int>(0, 1)(alea)});
    }
    // The model: each change in turn at the first row with its number.
    std::vector<LigneClient> modele = stockees;
    for (const ModificationClient& c : changements) {
      const auto ligne = std::find_if(modele.begin(), modele.end(),
                                      [&](const LigneClient& l) { return l.numero == c.numero; });
      if (c.genre == G::Ajout) modele.push_back({.numero = c.numero, .cagnotte = 0.0f, .etat = 0});
      if (c.genre == G::Suppression && ligne != modele.end()) modele.erase(ligne);
      if (c.genre == G::Etat && ligne != modele.end()) ligne->etat = c.etat;
    }
    magasin_->remplacerClients(stockees);
    {
      const auto s = ouvrir();
      ASSERT_TRUE(s->ouvrirSessionResponsable().ok());
      const ModificationsCatalogue aucune;
      ASSERT_TRUE(s->enregistrerCatalogue(aucune).ok());
      ASSERT_TRUE(s->enregistrerRegistre(changements).ok());
    }
    const auto s = ouvrir();
    ASSERT_TRUE(s->ouvrirSessionResponsable().ok());
    TableArticles articles;
    TableClients clients;
    ASSERT_TRUE(s->charger(articles, clients).ok());
    EXPECT_EQ(essai::texte_clients(lignes(clients)), essai::texte_clients(modele));
  }
}

// ---------------------------------------------------------------- journals

TEST_P(Conformite, JournauxLusLigneALigne) {
  installer();
  for (const TypeJournal t : {TypeJournal::Ventes, TypeJournal::Evenements}) {
    const auto s = ouvrir();
    Lignes l;
    unsigned long long incomplete = 99;
    EXPECT_EQ(s->lireJournal(t, l, incomplete).echec, Echec::Absent);
    EXPECT_TRUE(l.lignes.empty());
  }
  for (int numero = 1; numero <= 3; ++numero) {
    LigneClient c;
    const auto s = visite(numero, c);
    Encaissement etat;
    encaisser(*s, paiement(numero, c.cagnotte, 0.0f, 0.25f), un_article(), etat);
    ASSERT_TRUE(etat.vente.ok());
  }
  const Lignes toutes = journal(TypeJournal::Ventes);
  ASSERT_EQ(toutes.lignes.size(), 3U);
  essai::verifierChaine(essai::champsDuJournal(toutes.texte()));
  // The visitor stops the reading.
  const auto s = ouvrir();
  Lignes deux;
  deux.limite = 2;
  unsigned long long incomplete = 99;
  EXPECT_TRUE(s->lireJournal(TypeJournal::Ventes, deux, incomplete).ok());
  EXPECT_EQ(deux.lignes,
            std::vector<std::string>(toutes.lignes.begin(), toutes.lignes.begin() + 2));
}

// Events are appended in order, never dated before the last one; a clock
// put back is logged once.
TEST_P(Conformite, EvenementsAjoutesEtRelus) {
  installer();
  const auto s = ouvrir();
  ASSERT_TRUE(s->ouvrirSessionResponsable().ok());  // events belong to a session
  ASSERT_TRUE(s->ajouterEvenements({{TypeEvenement::ConnexionAcceptee, "responsable"},
                                    {TypeEvenement::ClientAjoute, "client 4", "-", "0.00 0"}},
                                   QUAND));
  ASSERT_TRUE(s->ajouterEvenements({{TypeEvenement::ClientSupprime, "client 4"}}, QUAND - 3600));
  const auto champs = essai::champsDuJournal(journal(TypeJournal::Evenements).texte());
  ASSERT_GE(champs.size(), 3U);
  EXPECT_EQ(champs[0][0], "1");
  EXPECT_EQ(champs[0][2], nom_evenement(TypeEvenement::ConnexionAcceptee));
  EXPECT_EQ(champs[0][3], "responsable");
  EXPECT_EQ(champs[1][2], nom_evenement(TypeEvenement::ClientAjoute));
  EXPECT_EQ(champs[1][5], "0.00 0");
  EXPECT_EQ(champs.back()[2], nom_evenement(TypeEvenement::ClientSupprime));
  for (const auto& c : champs) EXPECT_EQ(c[1], champs[0][1]) << "an event dated earlier";
  EXPECT_EQ(erreurs(), "");
}

// ---------------------------------------------------------------- names, password, key

TEST_P(Conformite, NomsDesDonnees) {
  installer();
  const auto s = ouvrir();
  const std::pair<Donnee, std::string_view> noms[] = {
      {Donnee::Articles, "donnee/articles.txt"},
      {Donnee::Clients, "donnee/client.txt"},
      {Donnee::MotDePasse, "donnee/mdp.txt"},
      {Donnee::Journal, "donnee/journal.txt"},
      {Donnee::JournalPartiel, "donnee/journal.txt.partiel"},
      {Donnee::Evenements, "donnee/evenements.txt"},
      {Donnee::EvenementsPartiel, "donnee/evenements.txt.partiel"},
      {Donnee::ClePublique, "donnee/journal.pub"},
  };
  for (const auto& [donnee, nom] : noms) EXPECT_EQ(s->nom(donnee), nom);
}

TEST_P(Conformite, MotDePasseEnregistrePuisRelu) {
  installer();
  const auto s = ouvrir();
  std::string chiffre;
  int decalage = 0;
  ASSERT_TRUE(s->lireMotDePasse(chiffre, decalage).ok());
  EXPECT_EQ(chiffre, "sdwurq");
  EXPECT_EQ(decalage, 3);
  ASSERT_TRUE(s->ouvrirSessionResponsable().ok());
  ASSERT_TRUE(s->enregistrerMotDePasse("fdlvvh", 3).ok());
  ASSERT_TRUE(ouvrir()->lireMotDePasse(chiffre, decalage).ok());
  EXPECT_EQ(chiffre, "fdlvvh");
  EXPECT_EQ(decalage, 3);
}

TEST_P(Conformite, SansMotDePasseNiCle) {
  installer({ARTICLES, CLIENTS, ""});
  const auto s = ouvrir();
  std::string chiffre;
  int decalage = 0;
  EXPECT_EQ(s->lireMotDePasse(chiffre, decalage).echec, Echec::Illisible);
  std::string cle;
  EXPECT_EQ(s->lireClePublique(cle).echec, Echec::Absent);
  Libelles libelles;
  Boutique boutique;
  EXPECT_TRUE(s->chargerLibelles(libelles, boutique).ok());
  EXPECT_TRUE(boutique.nom.empty());
}

INSTANTIATE_TEST_SUITE_P(Stockages, Conformite, testing::ValuesIn(GENRES),
                         [](const testing::TestParamInfo<GenreDeStockage>& genre) {
                           return std::string(genre.param.nom);
                         });

}  // namespace
