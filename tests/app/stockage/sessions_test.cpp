// SPDX-License-Identifier: GPL-3.0-or-later
// Several sessions on one data directory: the holds, the short write lock,
// the saves applied to the files as stored at that moment, and many tills
// run together on the real program.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "app/stockage/texte/verrous.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::ConsoleMemoire;
using essai::DossierDonnees;

const std::string ARTICLES =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 2\t  0.50\t 1.00\t 9.99\n"
    "\t 3\t  2.00\t 4.00\t 1.00\n";
const std::string MDP = "sdwurq 3";  // "patron"

TEST(Verrous, UneSessionParClientEtUnResponsable) {
  DossierDonnees d;
  Verrous a;
  Verrous b;
  ASSERT_EQ(a.ouvrir(), 0);
  ASSERT_EQ(b.ouvrir(), 0);
  EXPECT_EQ(a.prendreClient(3), 0);
  EXPECT_EQ(a.prendreClient(3), 0);  // again by its holder
  EXPECT_EQ(b.prendreClient(3), EAGAIN);
  EXPECT_EQ(b.prendreClient(4), 0);
  EXPECT_EQ(b.prendreClient(0), 0);
  EXPECT_EQ(a.prendreResponsable(), 0);
  EXPECT_EQ(b.prendreResponsable(), EAGAIN);
  // A customer's hold and the manager's are different bytes.
  EXPECT_EQ(b.prendreClient(1), 0);
  a.rendreClient(3);
  EXPECT_EQ(b.prendreClient(3), 0);
  {
    Verrous c;
    ASSERT_EQ(c.ouvrir(), 0);
    EXPECT_EQ(c.prendreClient(9), 0);
  }
  EXPECT_EQ(b.prendreClient(9), 0);  // let go with its holder

  // The write lock waits at most its bound, then gives up.
  HorlogeFixe horloge;
  EXPECT_EQ(a.prendreEcriture(horloge, 10'000), 0);
  EXPECT_EQ(horloge.attenduMillisecondes(), 0);
  EXPECT_EQ(b.prendreEcriture(horloge, 10'000), EAGAIN);
  EXPECT_EQ(horloge.attenduMillisecondes(), 10'000);
  EXPECT_EQ(b.essayerEcriture(), EAGAIN);
  a.rendreEcriture();
  EXPECT_EQ(b.essayerEcriture(), 0);

  // Without a data directory there is nothing to share.
  fs::remove_all("donnee");
  Verrous sansDossier;
  EXPECT_EQ(sansDossier.ouvrir(), 0);
  EXPECT_EQ(sansDossier.prendreClient(3), 0);
  EXPECT_EQ(sansDossier.prendreResponsable(), 0);
}

// A session killed outright holds nothing afterwards.
TEST(Verrous, MeurentAvecLeProcessus) {
  DossierDonnees d;
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    Verrous v;
    const bool tenu = v.ouvrir() == 0 && v.prendreClient(5) == 0 && v.prendreResponsable() == 0;
    const char c = tenu ? 'o' : 'n';
    if (::write(tube[1], &c, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(tube[0], &c, 1), 1);
  ASSERT_EQ(c, 'o');
  Verrous v;
  ASSERT_EQ(v.ouvrir(), 0);
  EXPECT_EQ(v.prendreClient(5), EAGAIN);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(v.prendreClient(5), 0);
  EXPECT_EQ(v.prendreResponsable(), 0);
  ::close(tube[0]);
  ::close(tube[1]);
}

// Another session keeps writing for longer than the bound: the checkout's
// pot fails as a write failure does, with its cause, and the customer may
// try again or give up, which the journal records.
TEST(Ecriture, VerrouIntrouvableEchecDEcriture) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  Verrous autre;
  ASSERT_EQ(autre.ouvrir(), 0);
  ASSERT_EQ(autre.essayerEcriture(), 0);
  ConsoleMemoire cm("2\n2\n0\n100\n100\n3\n1\n2\n9\n0\n1\n0\n");
  HorlogeFixe horloge;
  EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
  const essai::Journal& j = cm.resultat();
  const std::string echec =
      "fopen: Resource temporarily unavailable\n"
      "\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n";
  EXPECT_EQ(j.erreur, echec + echec);
  const std::string question = "Réessayer l'enregistrement ? (1 pour Oui, 0 pour Non) : ";
  EXPECT_TRUE(j.sortie.ends_with("Payement effectué.\n" + question + question + "Au revoir !\n"));
  EXPECT_EQ(horloge.attenduMillisecondes(), 2 * StockageTexte::DELAI_ECRITURE_MS);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 12.50 0\n");
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  essai::verifierChaine(lignes);
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0][2], "PAIEMENT");
  EXPECT_EQ(lignes[1][2], "CAGNOTTE_NON_ENREGISTREE");
}

// Another session keeps writing through the manager's save: both files fail,
// each naming the lock's cause the same way, and the save waits the bound
// once in all, not once per file; the menu comes back, nothing is written.
TEST(Ecriture, SauvegardeDuResponsableVerrouIntrouvable) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  d.ecrire("donnee/mdp.txt", MDP);
  Verrous autre;
  ASSERT_EQ(autre.ouvrir(), 0);
  ASSERT_EQ(autre.essayerEcriture(), 0);
  ConsoleMemoire cm("1\npatron\n8\n7\n12\n");
  HorlogeFixe horloge;
  EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
  const std::string cause = "fopen: Resource temporarily unavailable\n";
  EXPECT_EQ(cm.resultat().erreur,
            "\n Problème ouverture ficher\n" + cause + cause +
                "Sauvegarde des articles non effectuée.\n"
                "Sauvegarde des clients non effectuée.\n"
                "Les modifications sont conservées : corrigez le problème, puis choisissez 12 "
                "pour réessayer.\n" +
                std::string(essai::FIN_SAISIE));
  EXPECT_EQ(horloge.attenduMillisecondes(), StockageTexte::DELAI_ECRITURE_MS);
  EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
}

// The clock of a save whose other session lets go of the write lock once,
// after `liberationMs` of waits; waits return at once and only add up.
class HorlogeQuiLibere final : public Horloge {
 public:
  HorlogeQuiLibere(Verrous& autre, long liberationMs) : autre_(autre), liberation_(liberationMs) {}
  std::time_t maintenant() override { return 0; }
  void attendre(int secondes) override { attendreMillisecondes(1000 * secondes); }
  void attendreMillisecondes(int millisecondes) override {
    attenduMs += millisecondes;
    if (!libere_ && attenduMs >= liberation_) {
      autre_.rendreEcriture();
      libere_ = true;
    }
  }
  long attenduMs = 0;

 private:
  Verrous& autre_;
  long liberation_;
  bool libere_ = false;
};

// The register's part of the manager's save waits only what the catalogue's
// left of the bound; the next save of both has the whole bound again.
TEST(Ecriture, LeRegistreAttendCeQueLeCatalogueALaisse) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  Verrous autre;
  ASSERT_EQ(autre.ouvrir(), 0);
  ASSERT_EQ(autre.essayerEcriture(), 0);
  HorlogeQuiLibere horloge(autre, 4'000);
  ConsoleMemoire cm("");
  StockageTexte stockage(cm.console, horloge);
  ASSERT_TRUE(stockage.ouvrirSessionResponsable().ok());
  TableArticles articles;
  TableClients clients;
  ASSERT_TRUE(stockage.charger(articles, clients).ok());

  ASSERT_TRUE(stockage.enregistrerCatalogue({}).ok());  // had after 4 s of waits
  const long catalogue = horloge.attenduMs;
  EXPECT_GE(catalogue, 4'000);
  EXPECT_LT(catalogue, 4'100);
  ASSERT_EQ(autre.essayerEcriture(), 0);  // and taken again at once
  const Resultat registre = stockage.enregistrerRegistre({});
  EXPECT_EQ(registre.cause, EAGAIN);
  EXPECT_EQ(horloge.attenduMs, StockageTexte::DELAI_ECRITURE_MS);

  // The next save: the whole bound for its catalogue, then nothing left.
  const long avant = horloge.attenduMs;
  EXPECT_EQ(stockage.enregistrerCatalogue({}).cause, EAGAIN);
  EXPECT_EQ(stockage.enregistrerRegistre({}).cause, EAGAIN);
  EXPECT_EQ(horloge.attenduMs - avant, StockageTexte::DELAI_ECRITURE_MS);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
}

// What an interrupted save left is removed by the next session while other
// tills shop, but never a temporary that a live session is writing.
TEST(Debris, SeulementCeuxDesSessionsMortes) {
  DossierDonnees d;
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  const std::string debris = "donnee/client.txt.ecriture-drive-AbC123";
  ConsoleMemoire cm("");
  HorlogeFixe horloge;
  StockageTexte ailleurs(cm.console, horloge);  // a till shopping as customer 1
  ASSERT_TRUE(ailleurs.ouvrirSessionClient().ok());
  ASSERT_TRUE(ailleurs.prendreClient(1).ok());
  {
    Verrous ecrivain;  // a session writing now
    ASSERT_EQ(ecrivain.ouvrir(), 0);
    ASSERT_EQ(ecrivain.essayerEcriture(), 0);
    d.ecrire(debris, "en cours");
    StockageTexte suivante(cm.console, horloge);
    EXPECT_TRUE(suivante.ouvrirSessionClient().ok());
    EXPECT_TRUE(d.existe(debris));
  }
  StockageTexte suivante(cm.console, horloge);
  EXPECT_TRUE(suivante.ouvrirSessionClient().ok());
  EXPECT_FALSE(d.existe(debris));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
}

// ---------------------------------------------------------------- real tills

struct Boutique : DossierDonnees {
  explicit Boutique(const std::string& clients) {
    ecrire("donnee/articles.txt", ARTICLES);
    ecrire("donnee/client.txt", clients);
    ecrire("donnee/mdp.txt", MDP);
  }
};

// The manager deletes a customer and adds one while tills run: the deleted
// customer cannot shop until the manager's session ends, and the manager's
// save keeps the pot another customer earned meanwhile.
TEST(Tills, ResponsableEtClientsEnMemeTemps) {
  Boutique d("1 0.00 0\n2 12.50 0\n3 5.00 1\n");
  essai::Processus responsable({.dossier = d.racine()});
  responsable.taper("1\npatron\n10\n3\n0\n8\n40\n");
  ASSERT_TRUE(responsable.attendre("Le client 3 a été supprimé.\n"));
  ASSERT_TRUE(responsable.attendre("\t Veuillez entrer le numéro du nouveau client\n"));
  ASSERT_TRUE(responsable.attendre("Vous choisissez: "));

  const essai::Journal refuse = essai::lancer("2\n3\n0\n100\n100\n9\n");
  EXPECT_EQ(refuse.erreur,
            "\033[31mERREUR : Le client 3 est déjà en session sur un autre poste.\033[0m\n");
  EXPECT_TRUE(refuse.sortie.ends_with("Veuillez saisir votre numéro de client : Au revoir !\n"));

  // Customer 2 buys 10 of article 1 (32.50, 3.25 of credit) and pays.
  const essai::Journal paye = essai::lancer("2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n");
  EXPECT_EQ(paye.erreur, "");
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 15.75 0\n3 5.00 1\n");

  responsable.taper("12\n");
  const essai::Issue fin = responsable.finir();
  EXPECT_EQ(fin.statut, 0);
  EXPECT_TRUE(fin.combine.ends_with("Sauvegarde des clients effectuée.\nAu revoir !\n"));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 15.75 0\n40 0.00 0\n");
}

// The manager deletes a customer, adds the number back, then starts to
// delete it again and says no: the first deletion still holds the customer.
TEST(Tills, SuppressionAnnuleeGardeLaSuppressionPrecedente) {
  Boutique d("1 10.00 0\n2 12.50 0\n");
  essai::Processus responsable({.dossier = d.racine()});
  responsable.taper("1\npatron\n10\n1\n0\n8\n1\n10\n1\n1\n");
  ASSERT_TRUE(responsable.attendre("\t Le client 1 n'a pas été supprimé.\n"));
  ASSERT_TRUE(responsable.attendre("Vous choisissez: "));
  const essai::Journal refuse = essai::lancer("2\n1\n0\n100\n100\n3\n1\n10\n9\n0\n");
  EXPECT_EQ(refuse.erreur,
            "\033[31mERREUR : Le client 1 est déjà en session sur un autre poste.\033[0m\n");
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 10.00 0\n2 12.50 0\n");
  responsable.taper("12\n");
  EXPECT_EQ(responsable.finir().statut, 0);
  EXPECT_EQ(d.lire("donnee/client.txt"), "2 12.50 0\n1 0.00 0\n");
}

// A till waits at the number's question with the tables it loaded; the
// customer shops twice elsewhere meanwhile, then comes to it: the visit
// starts from the pot as stored now, never from the one loaded.
TEST(Tills, PosteEnAttenteRepartDeLaCagnotteStockee) {
  Boutique d("1 0.00 0\n2 12.50 0\n");
  essai::Processus poste({.dossier = d.racine()});
  poste.taper("2\n");
  ASSERT_TRUE(poste.attendre("Veuillez saisir votre numéro de client : "));
  const std::string achat = "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n";  // 3.25 of credit
  EXPECT_EQ(essai::lancer(achat).erreur, "");
  EXPECT_EQ(essai::lancer(achat).erreur, "");
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 19.00 0\n");
  poste.taper(achat.substr(2));
  const essai::Issue fin = poste.finir();
  EXPECT_EQ(fin.statut, 0);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 22.25 0\n");
}

// A till waits at the number's question while the manager deletes customer
// 2 and saves: 2 is then a number not found like any other, asked again,
// nothing journaled, no pot shown; customer 1 shops instead.
TEST(Tills, ClientSupprimePendantLAttenteEstUnNumeroIntrouvable) {
  Boutique d("1 0.00 0\n2 12.50 0\n");
  essai::Processus poste({.dossier = d.racine()});
  poste.taper("2\n");
  ASSERT_TRUE(poste.attendre("Veuillez saisir votre numéro de client : "));
  const essai::Journal gestion = essai::lancer("1\npatron\n10\n2\n0\n12\n");
  EXPECT_TRUE(gestion.sortie.ends_with("Au revoir !\n")) << gestion.erreur;
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
  poste.taper("2\n1\n0\n100\n100\n3\n1\n10\n9\n0\n");
  const essai::Issue fin = poste.finir();
  EXPECT_EQ(fin.statut, 0);
  EXPECT_NE(fin.combine.find("Veuillez saisir votre numéro de client : \033[31mERREUR : Veuillez "
                             "entrer un numéro de client valide :\033[0m Voulez-vous définir un "
                             "budget"),
            std::string::npos)
      << fin.combine;
  EXPECT_EQ(fin.combine.find("12.50"), std::string::npos) << "customer 2's pot was shown";
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 3.25 0\n");
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_EQ(lignes[0][3], "1");
}

// A storage that deletes customer 2's row by hand once the number's first
// look-up found it: a deletion saved between that look-up and the hold.
class SuppressionAvantLaTenue final : public Stockage {
 public:
  SuppressionAvantLaTenue(Console& console, Horloge& horloge) : t_(console, horloge) {}
  Resultat ouvrirSessionClient() override { return t_.ouvrirSessionClient(); }
  Resultat prendreClient(int numero) override { return t_.prendreClient(numero); }
  Resultat ouvrirSessionResponsable() override { return t_.ouvrirSessionResponsable(); }
  void libererClient(int numero) override {
    liberes.push_back(numero);
    t_.libererClient(numero);
  }
  Resultat charger(TableArticles& a, TableClients& c) override { return t_.charger(a, c); }
  Resultat chargerPourClient(TableArticles& a, bool& vide) override {
    return t_.chargerPourClient(a, vide);
  }
  Resultat lireClient(int numero, LigneClient& ligne) override {
    const Resultat r = t_.lireClient(numero, ligne);
    if (numero == 2 && !supprime_) {
      supprime_ = true;
      std::ofstream("donnee/client.txt", std::ios::trunc) << "1 0.00 0\n";
    }
    return r;
  }
  std::vector<Reprise> reprendre(int numero, TableClients& c) override {
    return t_.reprendre(numero, c);
  }
  void encaisser(const Vente& v, const Panier& p, Encaissement& e) override {
    t_.encaisser(v, p, e);
  }
  void inscrire(const Vente& v, const Panier& p, Encaissement& e) override { t_.inscrire(v, p, e); }
  Resultat renoncer(const Vente& v, const Panier& p) override { return t_.renoncer(v, p); }
  Resultat enregistrerCatalogue(const ModificationsCatalogue& m) override {
    return t_.enregistrerCatalogue(m);
  }
  Resultat enregistrerRegistre(const ModificationsRegistre& m) override {
    return t_.enregistrerRegistre(m);
  }
  Resultat lireJournal(TypeJournal j, VisiteurJournal& v, unsigned long long& i) override {
    return t_.lireJournal(j, v, i);
  }
  Resultat lireClePublique(std::string& t) override { return t_.lireClePublique(t); }
  Resultat lireMotDePasse(std::string& c, int& d) override { return t_.lireMotDePasse(c, d); }
  Resultat enregistrerMotDePasse(const std::string& c, int d) override {
    return t_.enregistrerMotDePasse(c, d);
  }
  bool ajouterEvenements(const std::vector<Evenement>& e, std::time_t q) override {
    return t_.ajouterEvenements(e, q);
  }
  Horloge& horloge() override { return t_.horloge(); }

  std::vector<int> liberes;

 private:
  StockageTexte t_;
  bool supprime_ = false;
};

// The customer held, its row read again is gone: the hold is let go and the
// number is one not found, as if it had never been typed to a register
// that holds it.
TEST(Tills, ClientSupprimeEntreLaRechercheEtLaTenue) {
  const std::string saisie = "2\n2\n1\n0\n100\n100\n3\n1\n1\n9\n0\n";
  essai::Journal attendu;
  {
    Boutique d("1 0.00 0\n");
    ConsoleMemoire cm(saisie);
    HorlogeFixe horloge;
    StockageTexte stockage(cm.console, horloge);
    EXPECT_EQ(demarrer(cm.console, stockage), 0);
    attendu = cm.resultat();
  }
  Boutique d("1 0.00 0\n2 12.50 0\n");
  ConsoleMemoire cm(saisie);
  HorlogeFixe horloge;
  SuppressionAvantLaTenue stockage(cm.console, horloge);
  EXPECT_EQ(demarrer(cm.console, stockage), 0);
  const essai::Journal& j = cm.resultat();
  EXPECT_EQ(j.sortie, attendu.sortie);
  EXPECT_EQ(j.erreur, attendu.erreur);
  EXPECT_NE(j.erreur.find("numéro de client valide"), std::string::npos) << j.erreur;
  EXPECT_EQ(stockage.liberes, std::vector<int>{2});
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.32 0\n");
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_EQ(lignes[0][3], "1");
}

// The manager's save applies its catalogue changes to the catalogue as
// stored: an article added meanwhile (here by hand) stays, a change made to
// the same article meanwhile gives way to the later save.
TEST(Tills, EnregistrementDuResponsableGardeLesArticlesAjoutesAilleurs) {
  Boutique d("1 0.00 0\n");
  essai::Processus responsable({.dossier = d.racine()});
  responsable.taper("1\npatron\n5\n9 1 1 1\n7\n2\n2 2 2\n");
  ASSERT_TRUE(responsable.attendre("\t Quel est le nouveau prix à entrer ?\n"));
  ASSERT_TRUE(responsable.attendre("Vous choisissez: "));
  d.ecrire("donnee/articles.txt",
           "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  7.00\t 7.00\t 7.00\n\t 5\t  5.00\t 5.00\t 5.00\n");
  responsable.taper("12\n");
  const essai::Issue fin = responsable.finir();
  EXPECT_EQ(fin.statut, 0);
  EXPECT_TRUE(fin.combine.ends_with(
      "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\nAu revoir !\n"));
  EXPECT_EQ(d.lire("donnee/articles.txt"),
            "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  2.00\t 2.00\t 2.00\n\t 5\t  5.00\t 5.00\t "
            "5.00\n\t 9\t  1.00\t 1.00\t 1.00\n");
}

// A customer's row edited away by hand during the visit: the sale is
// recorded, the pot has no row to go to, and nothing else is touched.
TEST(Tills, ClientDisparuDuRegistre) {
  Boutique d("1 0.00 0\n2 12.50 0\n");
  essai::Processus client({.dossier = d.racine()});
  client.taper("2\n2\n0\n100\n100\n3\n1\n10\n");
  ASSERT_TRUE(client.attendre("Contenu du panier : 1 \n"));
  ASSERT_TRUE(client.attendre("Vous choisissez: "));
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  client.taper("9\n0\n");
  const essai::Issue fin = client.finir();
  EXPECT_EQ(fin.statut, 0);
  EXPECT_TRUE(fin.combine.ends_with(
      "Payement effectué.\n\033[31mERREUR : Le client 2 n'est plus dans le registre ; sa "
      "cagnotte n'a pas pu être enregistrée.\033[0m\nAu revoir !\n"));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_EQ(lignes[0][2], "PAIEMENT");
}

// ---------------------------------------------------------------- many tills at once

constexpr int CLIENTS_EN_SESSION = 24;

std::string registre() {
  std::string r;
  for (int n = 1; n <= 30; ++n) {
    r += std::to_string(n) + " " + std::to_string(n) + ".25 " + (n % 7 == 0 ? "1" : "0") + "\n";
  }
  return r;
}

// Customer n's visit: a few cart lines, a summary, a refusal for every
// fourth (its boot is too small), a deduction asked of the others.
std::string visite(int n) {
  const std::string volume = n % 4 == 0 ? "1" : "100";
  return "2\n" + std::to_string(n) + "\n0\n" + volume + "\n100\n3\n" + std::to_string(1 + n % 3) +
         "\n" + std::to_string(1 + n % 5) + "\n3\n" + std::to_string(1 + (n + 1) % 3) +
         "\n2\n1\n9\n1\n0.50\n";
}

// The manager adds two customers, suspends one, reactivates another and
// deletes two, none of them shopping; then saves.
const std::string GESTION =
    "1\npatron\n8\n40\n8\n41\n9\n25\n0\n9\n28\n0\n10\n26\n0\n10\n27\n0\n1\n12\n";

struct Tour {
  std::vector<std::string> ecrans;  // customers 1 to 24, then the manager
  std::string articles, clients;
  std::vector<std::vector<std::string>>
      ventes;  // the journal's fields, without sequence, time, digests
};

std::vector<std::vector<std::string>> ventesTriees(const std::string& journal) {
  const auto lignes = essai::champsDuJournal(journal);
  essai::verifierChaine(lignes);
  std::vector<std::vector<std::string>> r;
  for (const auto& l : lignes) r.emplace_back(l.begin() + 2, l.begin() + 13);
  std::sort(r.begin(), r.end());
  return r;
}

Tour jouer(bool ensemble, unsigned graine) {
  Boutique d(registre());
  Tour t;
  t.ecrans.resize(CLIENTS_EN_SESSION + 1);
  auto lancer = [&](int i) {
    essai::Lancement l;
    l.saisie = i < CLIENTS_EN_SESSION ? visite(i + 1) : GESTION;
    l.lenteurUs = ensemble ? 3000 : 0;
    l.graine = graine * 100 + static_cast<unsigned>(i);
    l.dossier = d.racine();
    const essai::Issue r = essai::lancerProgramme(l);
    EXPECT_EQ(r.statut, 0);
    t.ecrans[static_cast<std::size_t>(i)] = r.combine;
  };
  if (ensemble) {
    std::vector<std::thread> tills;
    for (int i = 0; i <= CLIENTS_EN_SESSION; ++i) tills.emplace_back(lancer, i);
    for (auto& till : tills) till.join();
  } else {
    for (int i = 0; i <= CLIENTS_EN_SESSION; ++i) lancer(i);
  }
  t.articles = d.lire("donnee/articles.txt");
  t.clients = d.lire("donnee/client.txt");
  t.ventes = ventesTriees(d.lire("donnee/journal.txt"));
  return t;
}

void comparer(const Tour& seul, unsigned graine) {
  SCOPED_TRACE("graine " + std::to_string(graine));
  const Tour ensemble = jouer(true, graine);
  for (std::size_t i = 0; i < seul.ecrans.size(); ++i) {
    EXPECT_EQ(ensemble.ecrans[i], seul.ecrans[i]) << "session " << i + 1;
  }
  EXPECT_EQ(ensemble.articles, seul.articles);
  EXPECT_EQ(ensemble.clients, seul.clients);
  EXPECT_EQ(ensemble.ventes, seul.ventes);
}

// Each session's screens are those of the session run alone, the files end
// as after the sessions run one after the other, and the journal holds one
// record per checkout in one chain.
TEST(Tills, VingtQuatreClientsEtLeResponsable) {
  const Tour seul = jouer(false, 0);
  ASSERT_EQ(seul.ventes.size(), static_cast<std::size_t>(CLIENTS_EN_SESSION));
  EXPECT_EQ(seul.clients.find("26 "), std::string::npos);
  EXPECT_NE(seul.clients.find("25 25.25 1\n"), std::string::npos);
  EXPECT_NE(seul.clients.find("28 28.25 0\n"), std::string::npos);
  EXPECT_TRUE(seul.clients.ends_with("40 0.00 0\n41 0.00 0\n"));
  for (unsigned graine = 1; graine <= 3; ++graine) comparer(seul, graine);
}

TEST(LourdTills, VingtQuatreClientsEtLeResponsableSurVingtGraines) {
  const Tour seul = jouer(false, 0);
  for (unsigned graine = 4; graine <= 23; ++graine) comparer(seul, graine);
}

}  // namespace
