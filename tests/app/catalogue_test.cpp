// SPDX-License-Identifier: GPL-3.0-or-later
// drive --importer-catalogue and --exporter-catalogue through the real
// binary: the transcript, the status and the files afterwards.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/dossier.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;

constexpr char ARTICLES[] =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char LIBELLES[] = "1\t5.5\tLait\n1x\tligne abîmée\n";
constexpr char CLIENTS[] = "1 0.00 0\n";
constexpr char INVITE[] = "Entrer le mot de passe responsable : ";
const std::string BIENVENUE(essai::BIENVENUE_RESPONSABLE);
constexpr char REFUSE[] =
    "+--------------------------------------------------+\n"
    "|| \tMot de passe incorrect, Au revoir ! \t||\n"
    "+--------------------------------------------------+\n";
constexpr char NEUF[] =
    "\xEF\xBB\xBFréférence;libellé;poids;volume;prix;tva\r\n"
    "7;Lait demi-écrémé 1 l;1,03;1;0,99;5,5\r\n"
    "8;Vin rouge;1.5;0.75;6;20\r\n"
    "9;;2;2;2;\r\n";

// A shop with a catalogue, a name with a line that cannot be read, the
// demo's password ("patron").
struct Magasin : DossierDonnees {
  Magasin() {
    ecrire("donnee/articles.txt", ARTICLES);
    ecrire("donnee/libelles.txt", LIBELLES);
    ecrire("donnee/client.txt", CLIENTS);
    ecrire("donnee/mdp.txt", "sdwurq 3");
  }
  essai::Issue drive(std::vector<std::string> arguments, std::string saisie = "") const {
    return essai::lancerProgramme({.dossier = racine(),
                                   .arguments = std::move(arguments),
                                   .saisie = std::move(saisie),
                                   .fluxSepares = true,
                                   .delaiMaxSecondes = 60});
  }
  // The catalogue and the names as they are now.
  std::string donnees() const { return lire("donnee/articles.txt") + lire("donnee/libelles.txt"); }
};

TEST(ImportCatalogue, RemplaceLeCatalogueEtLesLibelles) {
  Magasin m;
  m.ecrire("neuf.csv", NEUF);
  const essai::Issue r = m.drive({"--importer-catalogue=neuf.csv"}, "patron\n");
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.sortie, std::string(INVITE) + BIENVENUE +
                          "Catalogue importé de neuf.csv : 3 articles, 2 libellés.\n");
  EXPECT_EQ(r.erreur,
            "Ancien fichier conservé sous donnee/articles.txt.bak\n"
            "Ancien fichier conservé sous donnee/libelles.txt.bak\n");
  EXPECT_EQ(m.lire("donnee/articles.txt"),
            "\t 7\t  1.03\t 1.00\t 0.99\n"
            "\t 8\t  1.50\t 0.75\t 6.00\n"
            "\t 9\t  2.00\t 2.00\t 2.00\n");
  EXPECT_EQ(m.lire("donnee/libelles.txt"), "7\t5.5\tLait demi-écrémé 1 l\n8\t20\tVin rouge\n");
  // What was replaced, the line that could not be read included.
  EXPECT_EQ(m.lire("donnee/articles.txt.bak"), ARTICLES);
  EXPECT_EQ(m.lire("donnee/libelles.txt.bak"), LIBELLES);
  EXPECT_FALSE(m.existe("donnee/catalogue.remplacement"));
  EXPECT_EQ(m.lire("donnee/client.txt"), CLIENTS);
  const std::string evenements = m.lire("donnee/evenements.txt");
  EXPECT_NE(evenements.find("\tCATALOGUE_IMPORTE\tneuf.csv\t-\t3 articles, 2 libellés\t"),
            std::string::npos)
      << evenements;
  // The session after it sells from the new catalogue.
  const essai::Issue liste = m.drive({}, "1\npatron\n1\n12\n");
  EXPECT_NE(liste.sortie.find("\t 8\t  1.50\t  0.75\t  6.00\n"), std::string::npos) << liste.sortie;
}

// A bad row: its line and column, status 1, and both files as they were.
TEST(ImportCatalogue, UneLigneFautiveNeChangeRien) {
  Magasin m;
  m.ecrire("faux.csv", std::string(NEUF) + "10;Pain;0,25;1;1,2O;5,5\r\n");
  const std::string avant = m.donnees();
  const essai::Issue r = m.drive({"--importer-catalogue=faux.csv"}, "patron\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.sortie, std::string(INVITE) + BIENVENUE);
  EXPECT_EQ(r.erreur,
            "\033[31mERREUR : faux.csv, ligne 5, colonne 5 (prix) : nombre invalide « 1,2O » ; "
            "rien n'a été modifié.\033[0m\n");
  EXPECT_EQ(m.donnees(), avant);
  EXPECT_FALSE(m.existe("donnee/articles.txt.bak"));
  EXPECT_EQ(m.lire("donnee/evenements.txt").find("CATALOGUE_IMPORTE"), std::string::npos);
  // A file that cannot be read, the same.
  const essai::Issue absent = m.drive({"--importer-catalogue=absent.csv"}, "patron\n");
  EXPECT_EQ(absent.statut, 1);
  EXPECT_EQ(absent.erreur,
            "\033[31mERREUR : absent.csv n'a pas pu être lu (No such file or directory) ; rien "
            "n'a été modifié.\033[0m\n");
  EXPECT_EQ(m.donnees(), avant);
}

// A wrong password: the login's refusal after its delay, status 1.
TEST(ImportCatalogue, MauvaisMotDePasse) {
  Magasin m;
  m.ecrire("neuf.csv", NEUF);
  const std::string avant = m.donnees();
  const essai::Issue r = m.drive({"--importer-catalogue=neuf.csv"}, "voleur\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.sortie, std::string(INVITE) + REFUSE);
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(m.donnees(), avant);
  EXPECT_NE(m.lire("donnee/evenements.txt").find("\tCONNEXION_REFUSEE\tresponsable\t"),
            std::string::npos);
}

// Another manager session running: the busy text, status 1, nothing changed.
TEST(ImportCatalogue, SessionResponsableEnCours) {
  Magasin m;
  m.ecrire("neuf.csv", NEUF);
  const std::string avant = m.donnees();
  essai::Processus responsable({.dossier = m.racine()});
  responsable.taper("1\npatron\n");
  ASSERT_TRUE(responsable.attendre("Vous choisissez: "));
  const essai::Issue r = m.drive({"--importer-catalogue=neuf.csv"}, "patron\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.sortie, std::string(INVITE) + BIENVENUE);
  EXPECT_EQ(r.erreur, "Les données sont utilisées par une autre session. Réessayez plus tard.\n");
  responsable.taper("12\n");
  EXPECT_EQ(responsable.finir().statut, 0);
  EXPECT_EQ(m.donnees(), avant);
}

// The export as csv-fr, imported back: the same catalogue and names, and
// the same spreadsheet again.
TEST(ExportCatalogue, AllerRetour) {
  Magasin m;
  const essai::Issue r = m.drive({"--exporter-catalogue=cat.csv"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.sortie, "Catalogue exporté dans cat.csv : 2 articles.\n");
  // The line that cannot be read is reported, as by every load.
  EXPECT_EQ(r.erreur,
            "Attention : donnee/libelles.txt : ligne 2 illisible (référence, taux et libellé "
            "séparés par des tabulations attendus), elle est ignorée.\n");
  const std::string exporte = m.lire("cat.csv");
  EXPECT_EQ(exporte,
            "\xEF\xBB\xBFréférence;libellé;poids;volume;prix;tva\r\n"
            "1;Lait;1,50;2,00;3,25;5,5\r\n"
            "2;;12,00;40,00;24,90;\r\n");
  EXPECT_NE(m.lire("donnee/evenements.txt").find("\tCATALOGUE_EXPORTE\tcat.csv\t-\t2 articles\t"),
            std::string::npos);
  EXPECT_EQ(m.drive({"--importer-catalogue=cat.csv"}, "patron\n").statut, 0);
  EXPECT_EQ(m.lire("donnee/articles.txt"), ARTICLES);
  EXPECT_EQ(m.lire("donnee/libelles.txt"), "1\t5.5\tLait\n");
  EXPECT_EQ(m.drive({"--exporter-catalogue=encore.csv"}).statut, 0);
  EXPECT_EQ(m.lire("encore.csv"), exporte);
}

// An import a crash cut short between the two files is finished by the
// next session before it reads anything.
TEST(ImportCatalogue, UnRemplacementInterrompuEstTermine) {
  Magasin m;
  const std::string articles = "\t 5\t  1.00\t 1.00\t 1.00\n";
  const std::string libelles = "5\t20\tSel\n";
  m.ecrire("donnee/catalogue.remplacement",
           "drive-remplacement 1\n" + std::to_string(articles.size()) + " " +
               std::to_string(libelles.size()) + "\n" + articles + libelles);
  // The names were replaced, the catalogue not yet.
  m.ecrire("donnee/libelles.txt", libelles);
  const essai::Issue r = m.drive({"--exporter-catalogue=cat.csv"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(m.lire("donnee/articles.txt"), articles);
  EXPECT_EQ(m.lire("donnee/libelles.txt"), libelles);
  EXPECT_FALSE(m.existe("donnee/catalogue.remplacement"));
  EXPECT_EQ(m.lire("cat.csv"),
            "\xEF\xBB\xBFréférence;libellé;poids;volume;prix;tva\r\n5;Sel;1,00;1,00;1,00;20\r\n");
}

// Outside a shop, and on a bad command line.
TEST(ImportCatalogue, LigneDeCommande) {
  DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  const essai::Issue r = essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = {"--exporter-catalogue=x.csv"}, .fluxSepares = true});
  EXPECT_EQ(r.statut, 1);
  EXPECT_NE(r.erreur.find("pas de dossier donnee/ ici"), std::string::npos) << r.erreur;
  const essai::Issue vide = essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = {"--importer-catalogue="}, .fluxSepares = true});
  EXPECT_EQ(vide.statut, 2);
  EXPECT_EQ(vide.erreur,
            "drive: l'option « --importer-catalogue » demande un argument\n"
            "Essayez « drive --help ».\n");
  const essai::Issue deux = essai::lancerProgramme(
      {.dossier = d.racine(),
       .arguments = {"--importer-catalogue=a.csv", "--exporter-catalogue=b.csv"},
       .fluxSepares = true});
  EXPECT_EQ(deux.statut, 2);
  EXPECT_EQ(deux.erreur,
            "drive: l'option « --importer-catalogue » ne va pas avec « --exporter-catalogue »\n"
            "Essayez « drive --help ».\n");
}

}  // namespace

namespace {

// The manager's menu never changes the names: its save leaves libelles.txt
// as it was, the line it cannot read included, and says nothing of it.
TEST(ImportCatalogue, LEnregistrementDuResponsableGardeLesLibelles) {
  Magasin m;
  const essai::Issue r = m.drive({}, "1\npatron\n5\n3\n1\n1\n1\n6\n1\n12\n");
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.erreur, "");
  EXPECT_TRUE(r.sortie.ends_with(essai::AU_REVOIR_RESPONSABLE)) << r.sortie;
  EXPECT_EQ(m.lire("donnee/articles.txt"),
            "\t 2\t  12.00\t 40.00\t 24.90\n"
            "\t 3\t  1.00\t 1.00\t 1.00\n");
  EXPECT_EQ(m.lire("donnee/libelles.txt"), LIBELLES);
  EXPECT_FALSE(m.existe("donnee/libelles.txt.bak"));
}

}  // namespace
