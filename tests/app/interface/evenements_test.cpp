// SPDX-License-Identifier: GPL-3.0-or-later
// The events log over whole manager sessions, its report, and the report
// commands' faults on the built program.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/evenements.h"
#include "app/rapports/rapports.h"
#include "app/stockage/horloge.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using Champs = std::vector<std::string>;
using essai::ConsoleMemoire;
using essai::DossierDonnees;

constexpr std::time_t QUAND = 1798621200;  // 2026-12-30T10:00:00+01:00

void donnees(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", "\t 10\t  1.50\t 2.00\t 3.25\n\t 20\t  12.00\t 40.00\t 24.90\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n3 5.00 1\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
}

essai::Journal session(const std::string& saisie) {
  HorlogeFixe horloge(QUAND);
  ConsoleMemoire cm(saisie);
  EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
  return cm.resultat();
}

// Every act of a manager session, in the order done and saved; the screens
// are those of a run without the log (the transcript tests hold them).
TEST(Evenements, SessionDuResponsableEntiere) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  donnees(d);
  session("1\nvoleur\n");
  // Add 60, change 10, delete 20, add customer 7, suspend 1, delete 3, a
  // new password, then save.
  session(
      "1\npatron\n5\n60 1 1 1\n7\n10 4 5 6\n6\n20\n8\n7\n9\n1\n0\n10\n3\n0\n11\n0\nhibou\nhibou\n"
      "2\n12\n");
  const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  const std::vector<Champs> attendus = {
      {"CONNEXION_REFUSEE", "responsable", "-", "-"},
      {"CONNEXION_ACCEPTEE", "responsable", "-", "-"},
      {"VERSION_PROGRAMME", "drive", "-", DRIVE_VERSION},
      {"MOT_DE_PASSE_MODIFIE", "donnee/mdp.txt", "-", "-"},
      {"ARTICLE_AJOUTE", "article 60", "-", "poids 1.00 volume 1.00 prix 1.00"},
      {"ARTICLE_MODIFIE", "article 10", "poids 1.50 volume 2.00 prix 3.25",
       "poids 4.00 volume 5.00 prix 6.00"},
      {"ARTICLE_SUPPRIME", "article 20", "poids 12.00 volume 40.00 prix 24.90", "-"},
      {"CLIENT_AJOUTE", "client 7", "-", "cagnotte 0.00 état 0"},
      {"CLIENT_MODIFIE", "client 1", "cagnotte 0.00 état 0", "cagnotte 0.00 état 1"},
      {"CLIENT_SUPPRIME", "client 3", "cagnotte 5.00 état 1", "-"},
  };
  ASSERT_EQ(lignes.size(), attendus.size());
  std::string precedente(64, '0');
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_EQ(lignes[i].size(), 8u);
    EXPECT_EQ(lignes[i][0], std::to_string(i + 1));
    EXPECT_EQ(lignes[i][1], "2026-12-30T10:00:00+01:00");
    EXPECT_EQ(Champs(lignes[i].begin() + 2, lignes[i].begin() + 6), attendus[i]);
    EXPECT_EQ(lignes[i][6], precedente);
    precedente = lignes[i][7];
  }
  // Never the password, in any form.
  EXPECT_EQ(d.lire("donnee/evenements.txt").find("hibou"), std::string::npos);
  EXPECT_EQ(d.lire("donnee/evenements.txt").find("jkdqw"), std::string::npos);

  {
    ConsoleMemoire cm("");
    EXPECT_EQ(essai::rapportEvenements(cm.console, {}), 0);
    const std::string s = cm.resultat().sortie;
    EXPECT_NE(s.find("    6 2026-12-30 10:00 ARTICLE_MODIFIE article 10\n"
                     "      avant : poids 1.50 volume 2.00 prix 3.25\n"
                     "      après : poids 4.00 volume 5.00 prix 6.00\n"),
              std::string::npos)
        << s;
    EXPECT_TRUE(
        s.ends_with("Journal des événements intègre : 10 enregistrements, chaîne "
                    "vérifiée.\n"));
  }
  {
    ConsoleMemoire cm("");
    EXPECT_EQ(essai::rapportEvenements(cm.console, {.csv = true}), 0);
    const std::string s = cm.resultat().sortie;
    EXPECT_TRUE(
        s.starts_with("sequence,date,type,objet,avant,apres,empreinte_precedente,"
                      "empreinte\r\n1,2026-12-30T10:00:00+01:00,CONNEXION_REFUSEE,"))
        << s;
  }

  // Tampered: a value changed, then a record removed and the rest renumbered.
  std::string texte = d.lire("donnee/evenements.txt");
  const std::string modifie = texte;
  texte.replace(texte.find("prix 6.00"), 9, "prix 0.60");
  d.ecrire("donnee/evenements.txt", texte);
  {
    ConsoleMemoire cm("");
    EXPECT_EQ(essai::rapportEvenements(cm.console, {}), 1);
    EXPECT_EQ(cm.resultat().erreur,
              "\033[31mERREUR : Journal des événements altéré à l'enregistrement 6 "
              "(empreinte).\033[0m\n");
  }
  std::vector<std::string> l;
  std::stringstream s(modifie);
  for (std::string x; std::getline(s, x);) l.push_back(x);
  l.erase(l.begin());  // the refused login
  texte.clear();
  for (const std::string& x : l) texte += x + "\n";
  d.ecrire("donnee/evenements.txt", texte);
  ConsoleMemoire cm("");
  EXPECT_EQ(essai::rapportEvenements(cm.console, {}), 1);
  EXPECT_EQ(cm.resultat().erreur,
            "\033[31mERREUR : Journal des événements altéré à l'enregistrement 1 (numéro de "
            "séquence).\033[0m\n");
}

// A session stopped by a signal says so in the log, from the handler.
TEST(Evenements, SessionArreteeParUnSignal) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  donnees(d);
  essai::Processus s({.dossier = d.racine()});
  s.taper("1\npatron\n");
  ASSERT_TRUE(s.attendre("Vous choisissez: "));
  s.interrompre(SIGTERM);
  const essai::Issue r = s.finir();
  EXPECT_EQ(r.signal, SIGTERM);
  const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(lignes.size(), 3u);  // the login, the version, then the signal
  EXPECT_EQ(Champs(lignes[2].begin() + 2, lignes[2].begin() + 6),
            (Champs{"SESSION_INTERROMPUE", "session", "-", "-"}));
  ConsoleMemoire cm("");
  EXPECT_EQ(essai::rapportEvenements(cm.console, {}), 0);
}

// The clock put back an hour in a manager session that logs in, completes a
// lost sale and adds an article: every record and event is dated by the last
// one, and the clock is logged once, whether the events log or only the
// journal shows it went back.
TEST(Evenements, HorlogeReculeeDansUneSessionDuResponsable) {
  const std::string neuf = "2026-12-30T09:00:00+01:00";
  const std::string dix = "2026-12-30T10:00:00+01:00";
  using Attendu = std::vector<std::pair<std::string, Champs>>;  // date, then the fields
  const Champs recul = {"HORLOGE_RECULEE", "horloge", neuf, dix};
  const Champs connexion = {"CONNEXION_ACCEPTEE", "responsable", "-", "-"};
  const Champs version = {"VERSION_PROGRAMME", "drive", "-", DRIVE_VERSION};
  const Champs reprise = {"VENTE_REPRISE", "client 2", "vente n°1", "cagnotte 15.75 état 0"};
  const Champs ajout = {"ARTICLE_AJOUTE", "article 60", "-", "poids 1.00 volume 1.00 prix 1.00"};
  const struct {
    const char* nom;
    bool connexionAvant;  // a manager session at 10:00 first: the events log's last is 10:00
    Attendu attendus;
  } cas[] = {
      {"derrière le journal des événements",
       true,
       {{dix, connexion},
        {dix, version},
        {dix, recul},
        {dix, connexion},
        {dix, version},
        {dix, reprise},
        {dix, ajout}}},
      {"derrière le journal des ventes seulement",
       false,
       {{neuf, connexion}, {neuf, version}, {dix, recul}, {dix, reprise}, {dix, ajout}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::FuseauParis fuseau;
    DossierDonnees d;
    donnees(d);
    if (c.connexionAvant) session("1\npatron\n12\n");
    // Customer 2 pays at 10:00 (32.50, 3.25 of credit); the pot is lost.
    session("2\n2\n0\n100\n100\n3\n10\n10\n9\n0\n");
    d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n3 5.00 1\n");

    HorlogeFixe horloge(QUAND - 3600);
    ConsoleMemoire cm("1\npatron\n5\n60 1 1 1\n12\n");
    EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
    EXPECT_EQ(cm.resultat().erreur,
              "Attention : la vente n°1 du client 2 n'avait pas été enregistrée dans "
              "donnee/client.txt ; c'est fait.\n");
    const auto journal = essai::champsDuJournal(d.lire("donnee/journal.txt"));
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1][2], "REPRISE");
    EXPECT_EQ(journal[1][1], dix);

    const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
    ASSERT_EQ(lignes.size(), c.attendus.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(lignes[i][1], c.attendus[i].first);
      EXPECT_EQ(Champs(lignes[i].begin() + 2, lignes[i].begin() + 6), c.attendus[i].second);
    }
    ConsoleMemoire verification("");
    EXPECT_EQ(essai::rapportEvenements(verification.console, {}), 0);
  }
}

// A customer session whose clock went back writes two records (the lost
// sale completed, then its own): the clock is logged once.
TEST(Evenements, HorlogeReculeeUneFoisParSessionClient) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  donnees(d);
  session("2\n2\n0\n100\n100\n3\n10\n10\n9\n0\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n3 5.00 1\n");
  HorlogeFixe horloge(QUAND - 3600);
  ConsoleMemoire cm("2\n2\n0\n100\n100\n3\n10\n10\n9\n0\n");
  EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
  const auto journal = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(journal.size(), 3u);
  for (const auto& ligne : journal) EXPECT_EQ(ligne[1], "2026-12-30T10:00:00+01:00");
  const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0][2], "HORLOGE_RECULEE");
  EXPECT_EQ(lignes[1][2], "VENTE_REPRISE");
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 19.00 0\n3 5.00 1\n");
}

// The real program's clock behind the last event (one dated 2090): the
// manager's login is dated by that event, and the clock put back is logged
// once in the session.
TEST(Evenements, HorlogeReculeeDuVraiProgramme) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  donnees(d);
  {
    HorlogeFixe futur(3'786'000'000);  // 2089-12-22
    ConsoleMemoire cm("1\npatron\n12\n");
    ASSERT_EQ(essai::demarrerTexte(cm.console, &futur), 0);
  }
  essai::Lancement l;
  l.saisie = "1\npatron\n8\n7\n12\n";
  l.delaiMaxSecondes = 60;
  l.dossier = d.racine();
  const essai::Issue r = essai::lancerProgramme(l);
  EXPECT_EQ(r.statut, 0);
  const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(lignes.size(), 6u);
  EXPECT_EQ(lignes[1][2], "VERSION_PROGRAMME");
  EXPECT_EQ(lignes[2][2], "HORLOGE_RECULEE");
  EXPECT_EQ(lignes[2][5], lignes[0][1]);  // the time used instead: the last event's
  EXPECT_LT(lignes[2][4], lignes[0][1]);  // the clock's, earlier
  EXPECT_EQ(lignes[3][2], "CONNEXION_ACCEPTEE");
  EXPECT_EQ(lignes[4][2], "VERSION_PROGRAMME");
  EXPECT_EQ(lignes[5][2], "CLIENT_AJOUTE");
  for (const auto& ligne : lignes) EXPECT_EQ(ligne[1], lignes[0][1]);
}

// Every command that writes a report fails when its output cannot be
// written: a full device, a closed pipe.
TEST(Rapports, SortieImpossibleAEcrire) {
  DossierDonnees d;
  donnees(d);
  session("1\npatron\n12\n");
  for (const char* commande : {"-j", "-j --format=csv", "--evenements",
                               "--evenements --format=csv-fr", "--help", "--version"}) {
    SCOPED_TRACE(commande);
    essai::Lancement l;
    l.devant = {"sh", "-c", std::string("exec \"$0\" ") + commande + " >/dev/full"};
    l.dossier = d.racine();
    const essai::Issue r = essai::lancerProgramme(l);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.combine, "drive: erreur d'écriture : No space left on device\n");
  }
}

// What the float arithmetic of a real session gives, huge or infinite, is
// recorded so that the report reads it back, and the sums say they cannot
// hold it rather than overflow.
TEST(Rapports, MontantsDUneVraieSessionAuxLimites) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 7\t  0.00\t 0.00\t 1500.00\n\t 8\t  0.00\t 0.00\t inf\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 0.00 0\n");
  for (const char* achat :
       {"2\n1\n0\n100\n100\n3\n7\n2147483647\n9\n0\n", "2\n2\n0\n100\n100\n3\n8\n1\n9\n0\n"}) {
    EXPECT_EQ(essai::lancerProgramme({.dossier = d.racine(), .saisie = achat}).statut, 0);
  }
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0][5], "3221225472000.00");
  EXPECT_EQ(lignes[1][5], "inf");
  const essai::Issue r =
      essai::lancerProgramme({.dossier = d.racine(), .arguments = {"-j"}, .fluxSepares = true});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.erreur, "");
  EXPECT_NE(r.sortie.find("Total : 2 paiements, 0 refus, chiffre d'affaires hors-limites euros"),
            std::string::npos)
      << r.sortie;
  EXPECT_NE(r.sortie.find("Journal intègre : 2 enregistrements, chaîne vérifiée.\n"),
            std::string::npos);
}

// A pot save given up (the register cannot be written past a size limit):
// the report counts the sale's revenue, not its pot's movement, until the
// customer's next session completes it with a REPRISE.
TEST(Rapports, CagnotteAbandonneePuisReprise) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 7\t  1.00\t 1.00\t 10.00\n");
  std::string clients;
  for (int i = 1; i <= 300; ++i) clients += std::to_string(i) + " 0.00 0\n";
  d.ecrire("donnee/client.txt", clients);  // larger than the limit below, the journal is not
  essai::Lancement l;
  l.saisie = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n0\n";  // no, do not try again
  l.limiteFichier = 2048;
  l.dossier = d.racine();
  EXPECT_EQ(essai::lancerProgramme(l).statut, 0);
  auto resume = [&] {
    const essai::Issue r =
        essai::lancerProgramme({.dossier = d.racine(), .arguments = {"-j"}, .fluxSepares = true});
    EXPECT_EQ(r.statut, 0);
    return r.sortie.substr(r.sortie.find("Total : "));
  };
  EXPECT_TRUE(
      resume().starts_with("Total : 1 paiement, 0 refus, chiffre d'affaires 10.00 euros, "
                           "cagnotte créditée 0.00 euros,"))
      << resume();
  EXPECT_EQ(essai::lancerProgramme({.dossier = d.racine(), .saisie = "2\n1\n"}).statut, 0);
  EXPECT_TRUE(d.lire("donnee/client.txt").starts_with("1 1.00 0\n"));
  EXPECT_TRUE(
      resume().starts_with("Total : 1 paiement, 0 refus, chiffre d'affaires 10.00 euros, "
                           "cagnotte créditée 1.00 euros,"))
      << resume();
}

}  // namespace
