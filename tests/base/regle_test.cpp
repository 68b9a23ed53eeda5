// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing a session writes comes from what it loaded before its hold: a
// till left waiting starts from the customer's row as stored once held, a
// checkout moves the pot as stored when it is saved, and a save after a lost
// connection applies the session's own changes to what others saved
// meanwhile. The same expected screens and data on both storages where the
// files can show it, and on the database what only it can lose.

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/commandes.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "app/stockage/texte/stockage_texte.h"
#include "base/grappe.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;
using essai::Journal;
using essai::lireFichier;

constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
constexpr std::time_t QUAND = 1797944709;
constexpr char REESSAI[] = "Réessayer l'enregistrement ? (1 pour Oui, 0 pour Non) : ";
constexpr char COUPURE[] =
    "fopen: Connection reset by peer\n"
    "\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n";

// A shop on the files of its own directory, or imported into a new
// database; sessions run in this process, each with a storage of its own.
class Boutique {
 public:
  explicit Boutique(bool base) : base_(base) {
    d_.ecrire("donnee/articles.txt", ARTICLES);
    d_.ecrire("donnee/client.txt", CLIENTS);
    d_.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
    if (!base_) return;
    uri_ = essai::grappe().nouvelleBase();
    essai::ConsoleMemoire cm("");
    EXPECT_EQ(initialiser_base(cm.console, uri_.c_str()), 0) << cm.resultat().erreur;
  }

  const std::string& uri() const { return uri_; }

  std::unique_ptr<Stockage> stockage(Console& console) {
    if (base_) return std::make_unique<StockagePostgresql>(console, horloge_, uri_.c_str());
    return std::make_unique<StockageTexte>(console, horloge_);
  }

  // One whole session typed at once.
  Journal seance(const std::string& saisie) {
    essai::ConsoleMemoire cm(saisie);
    const auto s = stockage(cm.console);
    EXPECT_EQ(demarrer(cm.console, *s), 0);
    return cm.resultat();
  }

  // A session typed in pieces, `avant(k)` run before piece k.
  Journal enMorceaux(std::vector<std::string> morceaux,
                     const std::function<void(std::size_t)>& avant) {
    essai::EntreeParMorceaux entree(std::move(morceaux), avant);
    Journal journal;
    essai::SortieMemoire sortie{journal, Flux::Sortie};
    essai::SortieMemoire erreur{journal, Flux::Erreur};
    Console console(entree, sortie, erreur);
    const auto s = stockage(console);
    EXPECT_EQ(demarrer(console, *s), 0);
    console.vider();
    return journal;
  }

  // The data files as the files hold them (the database written back).
  std::map<std::string, std::string> donnees() {
    std::string dossier = "donnee";
    if (base_) {
      dossier = "copie" + std::to_string(++exports_);
      essai::ConsoleMemoire cm("");
      EXPECT_EQ(exporter_base(cm.console, uri_.c_str(), dossier.c_str()), 0)
          << cm.resultat().erreur;
      dossier += "/donnee";
    }
    std::map<std::string, std::string> r;
    for (const char* nom : {"articles.txt", "client.txt", "journal.txt"}) {
      r[nom] = lireFichier(d_.racine() / dossier / nom);
    }
    return r;
  }

 private:
  bool base_;
  DossierDonnees d_;
  HorlogeFixe horloge_{QUAND};
  std::string uri_;
  int exports_ = 0;
};

// Every PAIEMENT or REFUS's "pot at set-up" is the same customer's previous
// record's "pot after", the first one the register's pot at the start; the
// register at the end holds each customer's last "pot after".
void verifierCagnottes(const std::string& journal, const std::string& avant,
                       const std::string& apres) {
  const auto lignes = essai::champsDuJournal(journal);
  essai::verifierChaine(lignes);
  const auto pots = [](const std::string& registre) {
    std::map<std::string, std::string> r;
    std::size_t debut = 0;
    while (debut < registre.size()) {
      const std::size_t fin = registre.find('\n', debut);
      const std::string ligne = registre.substr(debut, fin - debut);
      const std::size_t a = ligne.find(' ');
      const std::size_t b = ligne.find(' ', a + 1);
      r[ligne.substr(0, a)] = ligne.substr(a + 1, b - a - 1);
      debut = fin + 1;
    }
    return r;
  };
  std::map<std::string, std::string> pot = pots(avant);
  for (const auto& l : lignes) {
    if (l[2] != "PAIEMENT" && l[2] != "REFUS") continue;
    SCOPED_TRACE("record " + l[0]);
    EXPECT_EQ(l[9], pot[l[3]]) << "customer " << l[3];
    pot[l[3]] = l[12];
  }
  for (const auto& [numero, cagnotte] : pots(apres)) {
    EXPECT_EQ(cagnotte, pot[numero]) << "customer " << numero;
  }
}

// Drops every connection of the program's sessions, as a network cut does,
// and waits until the server let their holds go.
void couper(const std::string& uri) {
  essai::grappe().sql(uri,
                      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                      "application_name = 'drive' AND datname = current_database()");
  for (int i = 0; i < 6000; ++i) {
    if (essai::grappe().sql(uri,
                            "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                            "'drive' AND datname = current_database()") == "0") {
      return;
    }
    ::usleep(10000);
  }
  ADD_FAILURE() << "a session stayed connected";
}

// A till typing in two pieces while other sessions run in between; the
// screens and data must be those of the other sessions run first and the
// till's whole session after them.
struct Attente {
  const char* nom;
  std::string numero;  // the till's first piece: it waits at the number's question
  std::string suite;
  std::vector<std::string> entreTemps;
  // On the database, the till's connection is cut first, as a server
  // restarted under a till at rest.
  bool coupure = false;
};

const Attente ATTENTES[] = {
    // Customer 2 shops elsewhere (12.50 + 0.325 - 3.00); the waiting till
    // then serves customer 2 from the pot that visit left.
    {"le poste en attente repart de la cagnotte stockée",
     "2\n",
     "2\n0\n100\n100\n3\n1\n10\n9\n0\n",
     {"2\n2\n0\n100\n100\n3\n1\n1\n9\n1\n3.00\n"}},
    // The manager deletes customer 2 and saves; the waiting till types 2:
    // a number not found, then customer 1 shops.
    {"un client supprimé entre-temps est un numéro introuvable",
     "2\n",
     "2\n1\n0\n100\n100\n3\n1\n1\n9\n0\n",
     {"1\npatron\n10\n2\n0\n12\n"}},
    {"le poste au repos pendant une coupure",
     "2\n",
     "2\n0\n100\n100\n3\n1\n10\n9\n0\n",
     {"2\n2\n0\n100\n100\n3\n1\n1\n9\n1\n3.00\n"},
     true},
};

TEST(BaseRegle, PosteEnAttenteMemesEcransEtDonneesSurLesDeuxStockages) {
  EXIGER_GRAPPE();
  for (const Attente& a : ATTENTES) {
    SCOPED_TRACE(a.nom);
    // What it must give: the other sessions first, then the till's.
    Journal attendu;
    std::map<std::string, std::string> donneesAttendues;
    {
      Boutique b(false);
      for (const std::string& s : a.entreTemps) b.seance(s);
      attendu = b.seance(a.numero + a.suite);
      donneesAttendues = b.donnees();
    }
    for (const bool base : {false, true}) {
      SCOPED_TRACE(base ? "database" : "files");
      Boutique b(base);
      const Journal j = b.enMorceaux({a.numero, a.suite}, [&](std::size_t) {
        if (base && a.coupure) couper(b.uri());
        for (const std::string& s : a.entreTemps) b.seance(s);
      });
      EXPECT_EQ(j.sortie, attendu.sortie);
      EXPECT_EQ(j.erreur, attendu.erreur);
      EXPECT_TRUE(j.ordre == attendu.ordre) << "the order of the streams differs";
      const auto donnees = b.donnees();
      EXPECT_EQ(donnees, donneesAttendues);
      verifierCagnottes(donnees.at("journal.txt"), CLIENTS, donnees.at("client.txt"));
    }
    if (a.entreTemps[0].starts_with("1\n")) {
      EXPECT_NE(attendu.erreur.find(
                    "\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m "),
                std::string::npos);
      EXPECT_EQ(donneesAttendues["client.txt"], "1 0.32 0\n3 5.00 1\n");
    }
  }
}

// The till's connection is cut between the cart and the checkout, another
// session of that customer runs meanwhile: the retry takes the customer
// again and moves the pot that visit left, never the one loaded.
TEST(BaseRegle, ConnexionPerdueDuClientAvecUneAutreVisiteEntreTemps) {
  EXIGER_GRAPPE();
  const std::string panier = "2\n2\n0\n100\n100\n3\n1\n10\n";  // 3.25 of credit
  const std::string caisse = "9\n0\n";
  const std::string autre = "2\n2\n0\n100\n100\n3\n1\n1\n9\n1\n3.00\n";
  Journal seule;
  {
    Boutique b(false);
    seule = b.seance(panier + caisse);
  }
  Boutique b(true);
  Journal ailleurs;
  const Journal j = b.enMorceaux({panier, caisse, "1\n"}, [&](std::size_t k) {
    if (k != 1) return;
    couper(b.uri());
    ailleurs = b.seance(autre);
  });
  EXPECT_EQ(ailleurs.erreur, "");
  std::string sortie = seule.sortie;
  sortie.insert(sortie.rfind("Au revoir !\n"), REESSAI);
  EXPECT_EQ(j.sortie, sortie);
  EXPECT_EQ(j.erreur, seule.erreur + COUPURE);
  const auto donnees = b.donnees();
  const auto lignes = essai::champsDuJournal(donnees.at("journal.txt"));
  ASSERT_EQ(lignes.size(), 2u);
  // The other visit left 12.50 + 0.325 - 3.00; this one adds its 3.25.
  EXPECT_EQ(lignes[0][12], "9.82");
  EXPECT_EQ(lignes[1][9], "9.82");
  EXPECT_EQ(lignes[1][12], "13.07");
  EXPECT_EQ(donnees.at("client.txt"), "1 0.00 0\n2 13.07 0\n3 5.00 1\n");
  verifierCagnottes(donnees.at("journal.txt"), CLIENTS, donnees.at("client.txt"));
}

// The same, the other visit spending the pot this one deducts from: the
// sale is refused with its text, nothing is recorded, the session ends.
TEST(BaseRegle, CagnotteDepenseeAilleursPendantLaCoupure) {
  EXIGER_GRAPPE();
  const std::string panier = "2\n2\n0\n100\n100\n3\n1\n1\n";
  const std::string caisse = "9\n1\n3.25\n";
  const std::string autre = "2\n2\n0\n100\n100\n3\n2\n1\n9\n1\n14.99\n";
  Journal seule;
  {
    Boutique b(false);
    seule = b.seance(panier + caisse);
  }
  Boutique b(true);
  Journal ailleurs;
  const Journal j = b.enMorceaux({panier, caisse, "1\n"}, [&](std::size_t k) {
    if (k != 1) return;
    couper(b.uri());
    ailleurs = b.seance(autre);
  });
  EXPECT_NE(ailleurs.sortie.find("Il vous reste 0.00 euros"), std::string::npos) << ailleurs.sortie;
  std::string sortie = seule.sortie;
  sortie.insert(sortie.rfind("Au revoir !\n"), REESSAI);
  EXPECT_EQ(j.sortie, sortie);
  EXPECT_EQ(j.erreur, seule.erreur + COUPURE +
                          "\033[31mERREUR : La cagnotte du client 2 a changé sur un autre poste ; "
                          "la vente n'est pas enregistrée.\033[0m\n");
  const auto donnees = b.donnees();
  const auto lignes = essai::champsDuJournal(donnees.at("journal.txt"));
  ASSERT_EQ(lignes.size(), 1u);  // the other visit's only
  EXPECT_EQ(donnees.at("client.txt"), "1 0.00 0\n2 0.00 0\n3 5.00 1\n");
  verifierCagnottes(donnees.at("journal.txt"), CLIENTS, donnees.at("client.txt"));
}

// The manager's connection is cut before its save and a second manager
// saves meanwhile: the retry applies the first one's changes to the
// catalogue the second one saved. The article the second added stays; on
// the article both changed the later save wins; the one the second deleted
// stays deleted.
TEST(BaseRegle, ConnexionPerdueDuResponsableAvecUnAutreResponsableEntreTemps) {
  EXIGER_GRAPPE();
  Boutique b(true);
  Journal second;
  const Journal j =
      b.enMorceaux({"1\npatron\n5\n9 1 1 1\n7\n1\n2 2 2\n7\n2\n3 3 3\n8\n7\n", "12\n", "12\n"},
                   [&](std::size_t k) {
                     if (k != 1) return;
                     couper(b.uri());
                     second = b.seance("1\npatron\n5\n8 2 2 2\n7\n2\n5 5 5\n6\n1\n8\n6\n12\n");
                   });
  EXPECT_TRUE(second.sortie.ends_with("Au revoir !\n")) << second.erreur;
  EXPECT_EQ(j.erreur,
            "fopen: Connection reset by peer\n"
            "Sauvegarde des articles non effectuée.\n"
            "Sauvegarde des clients non effectuée.\n"
            "Les modifications sont conservées : corrigez le problème, puis choisissez 12 pour "
            "réessayer.\n");
  EXPECT_TRUE(j.sortie.ends_with(
      "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\nAu revoir !\n"))
      << j.sortie;
  const auto donnees = b.donnees();
  EXPECT_EQ(donnees.at("articles.txt"),
            "\t 2\t  3.00\t 3.00\t 3.00\n\t 8\t  2.00\t 2.00\t 2.00\n\t 9\t  1.00\t 1.00\t 1.00\n");
  EXPECT_EQ(donnees.at("client.txt"), std::string(CLIENTS) + "6 0.00 0\n7 0.00 0\n");
}

// The merges against their models on every storage: tests/conformance.

// ---------------------------------------------------------------- random load

// Customer n's visit: a cart of article 1, a small deduction or none.
std::string visite(std::mt19937& alea) {
  const int client = std::uniform_int_distribution<int>(1, 8)(alea);
  const int quantite = std::uniform_int_distribution<int>(1, 4)(alea);
  const int centimes = std::uniform_int_distribution<int>(0, 300)(alea);
  std::string s = "2\n" + std::to_string(client) + "\n0\n1000\n1000\n3\n1\n" +
                  std::to_string(quantite) + "\n9\n";
  if (centimes == 0) return s + "0\n";
  char montant[16];
  std::snprintf(montant, sizeof montant, "%d.%02d", centimes / 100, centimes % 100);
  return s + "1\n" + montant + "\n";
}

// The manager suspends or reactivates a customer and adds an article.
std::string gestion(std::mt19937& alea, int reference) {
  const int client = std::uniform_int_distribution<int>(1, 8)(alea);
  return "1\npatron\n9\n" + std::to_string(client) + "\n0\n5\n" + std::to_string(reference) +
         " 1 1 1\n12\n";
}

// 20 tills, 500 sessions of customers and the manager on the database: every
// record starts from the pot the customer's previous one left, and the
// register ends with the journal's pots.
TEST(LourdBaseCharge, VingtPostesCinqCentsSessions) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  std::string registre;
  for (int n = 1; n <= 8; ++n) registre += std::to_string(n) + " 100.00 0\n";
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", registre);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  const std::string uri = essai::grappe().nouvelleBase();
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(initialiser_base(cm.console, uri.c_str()), 0) << cm.resultat().erreur;
  }
  // Every till of the run reaches that database.
  const std::string base = "DRIVE_BASE=" + uri;
  constexpr int POSTES = 20;
  constexpr int SESSIONS = 500;
  std::atomic<int> suivante{0};
  std::atomic<int> faites{0};
  std::vector<std::thread> postes;
  for (int p = 0; p < POSTES; ++p) {
    postes.emplace_back([&, p] {
      std::mt19937 alea(static_cast<unsigned>(p) + 1);
      for (int i = suivante++; i < SESSIONS; i = suivante++) {
        const std::string saisie = i % 25 == 24 ? gestion(alea, 100 + i) : visite(alea);
        // One till in four types a line at a time, slowly: it waits at the
        // number's question while the others serve whole visits.
        essai::Lancement l;
        l.saisie = saisie;
        l.lenteurUs = p % 4 == 0 ? 40'000 : 0;
        l.graine = static_cast<unsigned>(i);
        l.dossier = d.racine();
        l.environnement = {base};
        const essai::Issue r = essai::lancerProgramme(l);
        EXPECT_EQ(r.statut, 0);
        if (r.combine.find("Payement effectué.\nAu revoir !\n") != std::string::npos) ++faites;
      }
    });
  }
  for (std::thread& t : postes) t.join();
  essai::ConsoleMemoire cm("");
  ASSERT_EQ(exporter_base(cm.console, uri.c_str(), "copie"), 0) << cm.resultat().erreur;
  const std::string journal = lireFichier(d.racine() / "copie/donnee/journal.txt");
  const std::string clients = lireFichier(d.racine() / "copie/donnee/client.txt");
  verifierCagnottes(journal, registre, clients);
  // Busy customers are turned away; most sessions still shop.
  EXPECT_GT(faites.load(), SESSIONS / 2);
  EXPECT_EQ(static_cast<int>(essai::champsDuJournal(journal).size()), faites.load());
}

}  // namespace
