// SPDX-License-Identifier: GPL-3.0-or-later
// The records' rules on the database as on the files: the closures a day's
// first sale owes, and a clock that goes back.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "base/grappe.h"
#include "support/transcript.h"

namespace {

using essai::Issue;

constexpr std::time_t LE_10_JANVIER = 1768046400;  // 2026-01-10 12:00 UTC
constexpr std::time_t LE_11_JANVIER = 1768132800;
constexpr std::time_t EN_2099 = 4070952000;  // 2099-01-01 12:00 UTC, later than any clock here
constexpr char VISITE[] = "2\n1\n0\n100\n100\n9\n0\n";
constexpr char CLE_ILLISIBLE[] =
    "\033[31mERREUR : La clé de signature (DRIVE_CLE) n'a pas pu être lue : les clôtures "
    "sont enregistrées sans signature.\033[0m\n"
    "\033[31mERREUR : La clé de signature (DRIVE_CLE) n'a pas pu être lue : la vente est "
    "enregistrée sans signature.\033[0m\n";

Issue drive(const essai::DossierDonnees& d, const std::vector<std::string>& arguments,
            const std::string& saisie = "", const std::vector<std::string>& environnement = {}) {
  return essai::lancerProgramme({.dossier = d.racine(),
                                 .arguments = arguments,
                                 .environnement = environnement,
                                 .saisie = saisie,
                                 .fluxSepares = true});
}

// A signed journal, its key then unreadable: a new day's first session
// closes the day before unsigned, and its sale is unsigned too, as on the
// files. Once the key is back, a SIGNATURE_ABSENTE names the closures and
// the sale, and the journal verifies on both.
TEST(Base, SansLaCleLesCloturesSontEcritesCommeSurLesFichiers) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
  }
  // The key the program would be given at start.
  const ReglagesJournal reglages{.cle = "cle.pem"};
  for (const std::time_t quand : {LE_10_JANVIER, LE_11_JANVIER}) {
    essai::ConsoleMemoire cm("");
    ASSERT_TRUE(ajouter_vente(cm.console,
                              {.type = TypeVente::Paiement, .numeroClient = 2, .prix = 3.25f},
                              Panier{}, quand, attendre_vraiment, nullptr, reglages));
  }
  ASSERT_NE(d.lire("donnee/journal.txt").find("CLOTURE_JOUR"), std::string::npos);
  const std::string uri = "--base=" + essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(d, {uri, "--initialiser-base"}).statut, 0);

  const std::vector<std::string> sansCle = {"DRIVE_CLE=absente.pem"};
  const Issue fichiers = drive(d, {}, VISITE, sansCle);
  const Issue base = drive(d, {uri}, VISITE, sansCle);
  EXPECT_EQ(fichiers.erreur, CLE_ILLISIBLE);
  EXPECT_EQ(base.erreur, CLE_ILLISIBLE);
  EXPECT_EQ(base.sortie, fichiers.sortie);
  const std::string nonCouvert =
      "\033[31mERREUR : Journal altéré à l'enregistrement 4 (enregistrement non signé après un "
      "enregistrement signé, sans SIGNATURE_ABSENTE).\033[0m\n";
  EXPECT_EQ(drive(d, {"-j"}).erreur, nonCouvert);
  EXPECT_EQ(drive(d, {"-j", uri}).erreur, nonCouvert);
  // The key back: the stretch named, signed, then the sale.
  const std::vector<std::string> cle = {"DRIVE_CLE=cle.pem"};
  EXPECT_EQ(drive(d, {}, VISITE, cle).erreur, "");
  EXPECT_EQ(drive(d, {uri}, VISITE, cle).erreur, "");
  const Issue apresFichiers = drive(d, {"-j"});
  const Issue apresBase = drive(d, {"-j", uri});
  EXPECT_EQ(apresFichiers.statut, 0) << apresFichiers.erreur;
  EXPECT_EQ(apresBase.statut, 0) << apresBase.erreur;
  EXPECT_EQ(apresBase.erreur, "");
  EXPECT_EQ(apresFichiers.erreur, "");
  EXPECT_EQ(apresBase.sortie, apresFichiers.sortie);
  // The closures of the day that was waiting, and the stretch named.
  for (const char* attendu : {" 4 ", "Clôture du jour 2026-01-11", " 5 ", "Clôture du mois 2026-01",
                              " 7 ", "Signature absente des enregistrements 4 à 6"}) {
    EXPECT_NE(apresBase.sortie.find(attendu), std::string::npos) << attendu << apresBase.sortie;
  }
}

// A journal whose last record is later than the clock: the sale takes that
// record's time, and the events log says the clock went back, on both.
TEST(Base, HorlogeQuiReculeNoteeCommeSurLesFichiers) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  {
    essai::ConsoleMemoire cm("");
    ASSERT_TRUE(ajouter_vente(cm.console,
                              {.type = TypeVente::Paiement, .numeroClient = 2, .prix = 3.25f},
                              Panier{}, EN_2099));
  }
  const std::string uri = "--base=" + essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(d, {uri, "--initialiser-base"}).statut, 0);
  EXPECT_EQ(drive(d, {}, VISITE).statut, 0);
  EXPECT_EQ(drive(d, {uri}, VISITE).statut, 0);
  for (const bool surBase : {false, true}) {
    SCOPED_TRACE(surBase ? "base" : "fichiers");
    std::vector<std::string> options = {"--evenements"};
    if (surBase) options.push_back(uri);
    const Issue r = drive(d, options);
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_NE(r.sortie.find("HORLOGE_RECULEE"), std::string::npos) << r.sortie;
  }
}

// A day's first session closes the days before it on the database as on
// the files, with no sale: a customer's that stops at its number, then a
// manager's, which finds nothing more owed.
TEST(Base, LaPremiereSessionDuJourClotCommeSurLesFichiers) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
  {
    essai::ConsoleMemoire cm("");
    ASSERT_TRUE(ajouter_vente(cm.console,
                              {.type = TypeVente::Paiement, .numeroClient = 2, .prix = 3.25f},
                              Panier{}, LE_10_JANVIER));
  }
  const std::string uri = "--base=" + essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(d, {uri, "--initialiser-base"}).statut, 0);
  // The reports only read.
  EXPECT_EQ(drive(d, {"-j", uri}).statut, 0);
  const Issue fichiers = drive(d, {}, "2\n");
  const Issue base = drive(d, {uri}, "2\n");
  EXPECT_EQ(base.sortie, fichiers.sortie);
  EXPECT_EQ(base.erreur, fichiers.erreur);
  EXPECT_EQ(drive(d, {uri}, "1\npatron\n12\n").statut, 0);
  const Issue rapportFichiers = drive(d, {"-j"});
  const Issue rapport = drive(d, {"-j", uri});
  // The records' times are each session's: the digests differ, not the records.
  for (const Issue* r : {&rapportFichiers, &rapport}) {
    EXPECT_EQ(r->statut, 0) << r->erreur;
    for (const char* attendu : {"Clôture du jour 2026-01-10", "Clôture du mois 2026-01",
                                "Journal intègre : 3 enregistrements, chaîne vérifiée."}) {
      EXPECT_NE(r->sortie.find(attendu), std::string::npos) << attendu << r->sortie;
    }
  }
}

}  // namespace
