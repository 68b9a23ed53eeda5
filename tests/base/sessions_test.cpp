// SPDX-License-Identifier: GPL-3.0-or-later
// Sessions on the database that the files cannot show: a server restarted
// under a session, holds of another connection, a till killed in the middle
// of its checkout, tills on two machines at once.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::Journal;
using essai::lireFichier;

constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n4 7.00 0\n5 1.00 0\n6 2.00 0\n";
constexpr std::time_t QUAND = 1797944709;

// Customer 2 buys article 2 once, then answers the deduction question.
constexpr char ACHAT[] = "2\n2\n0\n100\n100\n3\n2\n1\n9\n";
constexpr char REESSAI[] = "Réessayer l'enregistrement ? (1 pour Oui, 0 pour Non) : ";

struct Console2 {
  explicit Console2(Entree& entree) : console(entree, sortie, erreur) {}
  Journal journal;
  essai::SortieMemoire sortie{journal, Flux::Sortie};
  essai::SortieMemoire erreur{journal, Flux::Erreur};
  Console console;
};

// A shop's donnee/ imported into a new database; gives its connection string.
std::string baseDe(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  std::string uri = essai::grappe().nouvelleBase();
  essai::ConsoleMemoire cm("");
  EXPECT_EQ(initialiser_base(cm.console, uri.c_str()), 0) << cm.resultat().erreur;
  return uri;
}

// The database written back as files, in `dossier`/donnee/.
void exporter(const std::string& uri, const std::string& dossier) {
  essai::ConsoleMemoire cm("");
  ASSERT_EQ(exporter_base(cm.console, uri.c_str(), dossier.c_str()), 0) << cm.resultat().erreur;
}

// The server restarted while a customer shops: the checkout's save fails as
// a write does, the retry connects again, takes the customer again and
// saves the sale once.
TEST(BaseSessions, ServeurRedemarreEnCoursDeSession) {
  EXIGER_GRAPPE();
  Journal surFichiers;
  {
    DossierDonnees d;
    baseDe(d);
    HorlogeFixe horloge(QUAND);
    essai::ConsoleMemoire cm(std::string(ACHAT) + "0\n");
    StockageTexte stockage(cm.console, horloge);
    ASSERT_EQ(demarrer(cm.console, stockage), 0);
    surFichiers = cm.resultat();
  }
  DossierDonnees d;
  const std::string uri = baseDe(d);
  bool redemarre = false;
  essai::EntreeParMorceaux entree({ACHAT, "0\n", "1\n"}, [&](std::size_t morceau) {
    if (morceau == 1) redemarre = essai::grappe().arreter() && essai::grappe().demarrer();
  });
  Console2 c(entree);
  HorlogeFixe horloge(QUAND);
  StockagePostgresql stockage(c.console, horloge, uri.c_str());
  ASSERT_EQ(demarrer(c.console, stockage), 0);
  c.console.vider();
  ASSERT_TRUE(redemarre);
  std::string sortie = surFichiers.sortie;
  sortie.insert(sortie.rfind("Au revoir !\n"), REESSAI);
  EXPECT_EQ(c.journal.sortie, sortie);
  EXPECT_EQ(c.journal.erreur,
            surFichiers.erreur +
                "fopen: Connection reset by peer\n"
                "\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n");
  exporter(uri, "copie");
  EXPECT_EQ(lireFichier(d.racine() / "copie/donnee/client.txt"),
            "1 0.00 0\n2 14.99 0\n3 5.00 1\n4 7.00 0\n5 1.00 0\n6 2.00 0\n");
  const auto lignes = essai::champsDuJournal(lireFichier(d.racine() / "copie/donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 1u);
  essai::verifierChaine(lignes);
}

// The same for the manager: both parts of the failed save "non effectuée",
// the next choice 12 saves them once.
TEST(BaseSessions, ServeurRedemarreAvantLEnregistrementDuResponsable) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  bool redemarre = false;
  essai::EntreeParMorceaux entree({"1\npatron\n8\n9\n", "12\n", "12\n"}, [&](std::size_t morceau) {
    if (morceau == 1) redemarre = essai::grappe().arreter() && essai::grappe().demarrer();
  });
  Console2 c(entree);
  HorlogeFixe horloge(QUAND);
  StockagePostgresql stockage(c.console, horloge, uri.c_str());
  ASSERT_EQ(demarrer(c.console, stockage), 0);
  c.console.vider();
  ASSERT_TRUE(redemarre);
  EXPECT_EQ(c.journal.erreur,
            "fopen: Connection reset by peer\n"
            "Sauvegarde des articles non effectuée.\n"
            "Sauvegarde des clients non effectuée.\n"
            "Les modifications sont conservées : corrigez le problème, puis choisissez 12 pour "
            "réessayer.\n");
  EXPECT_TRUE(c.journal.sortie.ends_with(
      "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\nAu revoir !\n"))
      << c.journal.sortie;
  exporter(uri, "copie");
  EXPECT_EQ(lireFichier(d.racine() / "copie/donnee/client.txt"),
            std::string(CLIENTS) + "9 0.00 0\n");
  EXPECT_EQ(lireFichier(d.racine() / "copie/donnee/articles.txt"), ARTICLES);
}

// A second manager, and a customer another till serves, get the busy texts;
// once that connection is gone, its holds are gone with it.
TEST(BaseSessions, DeuxResponsablesEtUnClientDejaEnSession) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  HorlogeFixe horloge(QUAND);
  const auto seance = [&](const std::string& saisie) {
    essai::ConsoleMemoire cm(saisie);
    StockagePostgresql stockage(cm.console, horloge, uri.c_str());
    EXPECT_EQ(demarrer(cm.console, stockage), 0);
    return cm.resultat();
  };
  {
    essai::ConsoleMemoire autre("");
    StockagePostgresql ailleurs(autre.console, horloge, uri.c_str());
    ASSERT_TRUE(ailleurs.ouvrirSessionResponsable().ok());
    ASSERT_TRUE(ailleurs.prendreClient(2).ok());
    Journal j = seance("1\npatron\n");
    EXPECT_TRUE(
        j.sortie.ends_with("|| Mot de passe correct, bienvenue patron ! ||\n"
                           "+--------------------------------------------+\n"))
        << j.sortie;
    EXPECT_EQ(j.erreur, "Les données sont utilisées par une autre session. Réessayez plus tard.\n");
    j = seance(ACHAT);
    EXPECT_TRUE(j.sortie.ends_with(std::string(essai::INVITE_NUMERO_CLIENT) + "Au revoir !\n"))
        << j.sortie;
    EXPECT_EQ(j.erreur,
              "\033[31mERREUR : Le client 2 est déjà en session sur un autre poste.\033[0m\n");
  }
  {
    // The manager cannot delete a customer another till serves; another one, yes.
    essai::ConsoleMemoire autre("");
    StockagePostgresql ailleurs(autre.console, horloge, uri.c_str());
    ASSERT_TRUE(ailleurs.prendreClient(2).ok());
    const Journal j = seance("1\npatron\n10\n2\n10\n4\n0\n12\n");
    EXPECT_EQ(
        j.erreur,
        "\t /!/ Le client 2 est en session sur un autre poste : il ne peut pas être supprimé. "
        "/!/\n");
    EXPECT_NE(j.sortie.find("Le client 4 a été supprimé."), std::string::npos) << j.sortie;
  }
  const Journal j = seance(std::string(ACHAT) + "0\n");
  EXPECT_EQ(j.erreur, "");
  EXPECT_TRUE(j.sortie.ends_with("Payement effectué.\nAu revoir !\n")) << j.sortie;
  exporter(uri, "copie");
  EXPECT_EQ(lireFichier(d.racine() / "copie/donnee/client.txt"),
            "1 0.00 0\n2 14.99 0\n3 5.00 1\n5 1.00 0\n6 2.00 0\n");
}

// Waits until no session of the program is connected to the database any
// more: the server lets a killed till's holds go once it sees it gone.
void attendreDeconnexion(const std::string& uri) {
  for (int i = 0; i < 6000; ++i) {
    if (essai::grappe().sql(uri,
                            "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                            "'drive' AND datname = current_database()") == "0") {
      return;
    }
    ::usleep(10000);
  }
  ADD_FAILURE() << "a killed session stayed connected";
}

// A till killed at each message it sends to the server, through the whole
// session: afterwards the sale is whole or absent (its record and the pot
// together), the journal verifies, and the customer is free.
TEST(LourdBaseSessions, PosteTueAChaqueEnvoiAuServeur) {
  EXIGER_GRAPPE();
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here";
  bool fini = false;
  int absentes = 0;
  int entieres = 0;
  for (int n = 1; n < 200 && !fini; ++n) {
    SCOPED_TRACE("killed at message " + std::to_string(n));
    DossierDonnees d;
    const std::string uri = baseDe(d);
    essai::Lancement lancement;
    lancement.saisie = std::string(ACHAT) + "0\n";
    lancement.devant = {
        "strace",       "-f",        "-qq",
        "-o",           "/dev/null", "-e",
        "trace=sendto", "-e",        "inject=sendto:signal=KILL:when=" + std::to_string(n)};
    lancement.dossier = d.racine();
    lancement.environnement = {"DRIVE_BASE=" + uri};
    const essai::Issue r = essai::lancerProgramme(lancement);
    fini = r.signal == 0;
    attendreDeconnexion(uri);
    exporter(uri, "copie");
    const std::string clients = lireFichier(d.racine() / "copie/donnee/client.txt");
    const fs::path chemin = d.racine() / "copie/donnee/journal.txt";
    const auto lignes = essai::champsDuJournal(fs::exists(chemin) ? lireFichier(chemin) : "");
    essai::verifierChaine(lignes);
    ASSERT_LE(lignes.size(), 1u);
    EXPECT_EQ(clients, lignes.empty()
                           ? std::string(CLIENTS)
                           : "1 0.00 0\n2 14.99 0\n3 5.00 1\n4 7.00 0\n5 1.00 0\n6 2.00 0\n");
    (lignes.empty() ? absentes : entieres) += 1;
    if (fini) {
      EXPECT_EQ(lignes.size(), 1u);
    }
    // The customer is free again: a new session takes it.
    if (!fini) {
      const essai::Issue suite = essai::lancerProgramme({.dossier = d.racine(),
                                                         .arguments = {"--base=" + uri},
                                                         .saisie = "2\n2\n",
                                                         .fluxSepares = true});
      EXPECT_EQ(suite.erreur.find("déjà en session"), std::string::npos) << suite.erreur;
    }
  }
  EXPECT_TRUE(fini);
  EXPECT_GT(absentes, 10);  // killed before the commit, at each statement of the session
  EXPECT_GE(entieres, 2);   // and after it
}

// The server process serving a till stops answering (SIGSTOP): the till
// drops the connection past its deadline, the save fails as a write does
// (its cause told), nothing is recorded, and the session ends. Once the
// server process goes on, the customer is free again.
TEST(LourdBaseSessions, ServeurFigeSousUnPoste) {
  EXIGER_GRAPPE();
  Journal surFichiers;
  {
    DossierDonnees d;
    baseDe(d);
    HorlogeFixe horloge(QUAND);
    essai::ConsoleMemoire cm(std::string(ACHAT) + "0\n");
    StockageTexte stockage(cm.console, horloge);
    ASSERT_EQ(demarrer(cm.console, stockage), 0);
    surFichiers = cm.resultat();
  }
  DossierDonnees d;
  const std::string uri = baseDe(d);
  int serveur = 0;
  essai::EntreeParMorceaux entree({ACHAT, "0\n", "0\n"}, [&](std::size_t morceau) {
    if (morceau != 1) return;
    serveur = essai::grappe().processusServeur(uri, "drive");
    if (serveur > 0) ::kill(serveur, SIGSTOP);
  });
  Console2 c(entree);
  HorlogeFixe horloge(QUAND);
  StockagePostgresql stockage(c.console, horloge, uri.c_str());
  // A shorter deadline than the shipped one keeps the test short.
  stockage.delaiReponse(std::chrono::seconds(2));
  const auto debut = std::chrono::steady_clock::now();
  const int statut = demarrer(c.console, stockage);
  const auto duree = std::chrono::steady_clock::now() - debut;
  c.console.vider();
  if (serveur > 0) ::kill(serveur, SIGCONT);
  ASSERT_GT(serveur, 0);
  EXPECT_EQ(statut, 0);
  // One deadline for the save, none for the session's end.
  EXPECT_LT(duree, std::chrono::seconds(8));
  std::string sortie = surFichiers.sortie;
  sortie.insert(sortie.rfind("Au revoir !\n"), REESSAI);
  EXPECT_EQ(c.journal.sortie, sortie);
  EXPECT_EQ(c.journal.erreur,
            surFichiers.erreur +
                "fopen: Connection timed out\n"
                "\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n");
  attendreDeconnexion(uri);
  exporter(uri, "copie");
  EXPECT_EQ(lireFichier(d.racine() / "copie/donnee/client.txt"), CLIENTS);
  EXPECT_FALSE(fs::exists(d.racine() / "copie/donnee/journal.txt"));
  const essai::Issue suite = essai::lancerProgramme({.dossier = d.racine(),
                                                     .arguments = {"--base=" + uri},
                                                     .saisie = std::string(ACHAT) + "0\n",
                                                     .fluxSepares = true});
  EXPECT_EQ(suite.erreur, "");
  EXPECT_TRUE(suite.sortie.ends_with("Payement effectué.\nAu revoir !\n")) << suite.sortie;
}

// A till frozen (SIGSTOP) while it holds the lock of the journal's end, in
// a session with the program's own settings: the server ends its
// transaction once idle too long, and another till's checkout goes
// through.
TEST(LourdBaseSessions, PosteFigeDansLeVerrouDuJournal) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t poste = ::fork();
  ASSERT_GE(poste, 0);
  if (poste == 0) {
    postgresql::Connexion connexion;
    std::string erreur;
    const bool tenu =
        connexion.ouvrir(uri.c_str(), erreur) &&
        connexion
            .executer("INSERT INTO drive.tetes VALUES ('journal.txt', 0) ON CONFLICT DO NOTHING")
            .ok() &&
        connexion.executer("BEGIN").ok() &&
        connexion
                .executer(
                    "SELECT position FROM drive.tetes WHERE journal = 'journal.txt' FOR UPDATE")
                .lignes() == 1;
    const char octet = tenu ? '1' : '0';
    if (::write(tube[1], &octet, 1) != 1) ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  ::close(tube[1]);
  char octet = 0;
  ASSERT_EQ(::read(tube[0], &octet, 1), 1);
  ::close(tube[0]);
  EXPECT_EQ(octet, '1');
  const essai::Issue r = essai::lancerProgramme({.dossier = d.racine(),
                                                 .arguments = {"--base=" + uri},
                                                 .saisie = std::string(ACHAT) + "0\n",
                                                 .fluxSepares = true});
  ::kill(poste, SIGCONT);
  int etat = 0;
  ::waitpid(poste, &etat, 0);
  EXPECT_EQ(r.erreur, "");
  EXPECT_TRUE(r.sortie.ends_with("Payement effectué.\nAu revoir !\n")) << r.sortie;
  exporter(uri, "copie");
  EXPECT_EQ(lireFichier(d.racine() / "copie/donnee/client.txt"),
            "1 0.00 0\n2 14.99 0\n3 5.00 1\n4 7.00 0\n5 1.00 0\n6 2.00 0\n");
  const auto lignes = essai::champsDuJournal(lireFichier(d.racine() / "copie/donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 1u);
  essai::verifierChaine(lignes);
}

// Sessions of six customers on two machines at once (processes with
// connections of their own) end as the same sessions one after the other:
// every pot, and one chained record per checkout.
TEST(BaseSessions, DeuxMachinesEnParallele) {
  EXIGER_GRAPPE();
  std::vector<std::string> saisies;
  for (int client = 1; client <= 6; ++client) {
    if (client == 3) continue;  // suspended
    saisies.push_back(std::to_string(2) + "\n" + std::to_string(client) +
                      "\n0\n100\n100\n3\n1\n2\n3\n2\n1\n9\n" + (client == 4 ? "1\n2\n" : "0\n"));
  }
  const auto executer = [&](const std::string& uri, bool ensemble) {
    DossierDonnees ici;
    std::vector<std::thread> postes;
    for (const std::string& saisie : saisies) {
      const auto une = [&, saisie] {
        const essai::Issue r = essai::lancerProgramme(
            {.dossier = ici.racine(), .arguments = {"--base=" + uri}, .saisie = saisie});
        EXPECT_EQ(r.statut, 0);
        EXPECT_NE(r.combine.find("Au revoir !\n"), std::string::npos) << r.combine;
      };
      if (ensemble) {
        postes.emplace_back(une);
      } else {
        une();
      }
    }
    for (std::thread& t : postes) t.join();
  };
  DossierDonnees d;
  const std::string seule = baseDe(d);
  const std::string ensemble = essai::grappe().nouvelleBase();
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(initialiser_base(cm.console, ensemble.c_str()), 0);
  }
  executer(seule, false);
  executer(ensemble, true);
  exporter(seule, "seule");
  exporter(ensemble, "ensemble");
  EXPECT_EQ(lireFichier(d.racine() / "ensemble/donnee/client.txt"),
            lireFichier(d.racine() / "seule/donnee/client.txt"));
  for (const char* dossier : {"seule", "ensemble"}) {
    const auto lignes =
        essai::champsDuJournal(lireFichier(d.racine() / dossier / "donnee/journal.txt"));
    EXPECT_EQ(lignes.size(), saisies.size());
    essai::verifierChaine(lignes);
  }
}

}  // namespace
