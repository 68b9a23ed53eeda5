// SPDX-License-Identifier: GPL-3.0-or-later
// A database made from donnee/, written back to files, its journal reported,
// and the faults of a server that does not answer: through the real program.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/grappe.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::Issue;
using essai::lancerProgramme;

constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";

Issue drive(const fs::path& dossier, const std::vector<std::string>& arguments,
            const std::string& saisie = "") {
  return lancerProgramme(
      {.dossier = dossier, .arguments = arguments, .saisie = saisie, .fluxSepares = true});
}

// Every file below `dossier` with its mode and content.
std::map<std::string, std::string> fichiers(const fs::path& dossier) {
  std::map<std::string, std::string> r;
  for (const fs::directory_entry& f : fs::directory_iterator(dossier)) {
    if (f.path().filename() == ".verrou") continue;  // the lock is no data
    struct stat st {};
    ::stat(f.path().c_str(), &st);
    std::ifstream flux(f.path(), std::ios::binary);
    r[f.path().filename().string()] =
        std::to_string(st.st_mode & 0777) + ":" +
        std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
  }
  return r;
}

// A shop's donnee/ as the program leaves it: two checkouts recorded in the
// journal, a password changed, a customer file once cut short (its .bak).
void remplirParLeProgramme(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", std::string(CLIENTS) + "4 x 0\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  // The manager changes the password and adds a customer: client.txt.bak.
  ASSERT_EQ(drive(d.racine(), {}, "1\npatron\n11\n0\nsecret\nsecret\n7\n8\n9\n12\n").statut, 0);
  // Two customers pay (one with a deduction), so the journal chains.
  ASSERT_EQ(drive(d.racine(), {}, "2\n2\n0\n100\n100\n3\n2\n1\n9\n1\n2\n").statut, 0);
  ASSERT_EQ(drive(d.racine(), {}, "2\n9\n0\n100\n100\n3\n1\n4\n9\n0\n").statut, 0);
  ASSERT_TRUE(d.existe("donnee/journal.txt"));
  ASSERT_TRUE(d.existe("donnee/client.txt.bak"));
}

// Initialise, then export to a fresh directory: the same files, byte for
// byte, with the same private modes.
void allerRetour(const DossierDonnees& d, const std::string& uri, const std::string& attendu) {
  const Issue init = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  EXPECT_EQ(init.erreur, "");
  EXPECT_EQ(init.sortie, attendu);
  EXPECT_EQ(init.statut, 0);
  const fs::path copie = d.racine() / "copie";
  const Issue exp = drive(d.racine(), {"--base=" + uri, "--exporter=copie"});
  EXPECT_EQ(exp.erreur, "");
  EXPECT_EQ(exp.sortie, "Données de la base écrites dans copie/donnee/.\n");
  EXPECT_EQ(exp.statut, 0);
  EXPECT_EQ(fichiers(copie / "donnee"), fichiers(d.racine() / "donnee"));
}

TEST(Base, InitialiserPuisExporterRendLesFichiersOctetPourOctet) {
  EXIGER_GRAPPE();
  {
    SCOPED_TRACE("a donnee/ written by the program");
    DossierDonnees d;
    remplirParLeProgramme(d);
    allerRetour(d, essai::grappe().nouvelleBase(),
                "Base initialisée : 2 articles, 4 clients, 2 enregistrements du journal des "
                "ventes.\n");
  }
  {
    // Amounts at the edges of a float's two decimals, an incomplete last
    // journal line with its .partiel, and the files of the records to come.
    SCOPED_TRACE("edges");
    DossierDonnees d;
    d.ecrire("donnee/articles.txt",
             "\t 7\t  0.01\t 16777216.00\t 340282346638528859811704183484516925440.00\n"
             "\t -3\t  inf\t nan\t 0.00\n");
    d.ecrire("donnee/client.txt", "2147483647 -5.25 2\n0 99999.99 1\n");
    d.ecrire("donnee/mdp.txt", "abc 1");
    d.ecrire("donnee/journal.txt",
             "une ligne\nune ligne coup\xe9"
             "e");
    d.ecrire("donnee/journal.txt.partiel", "d\xe9j\xe0 mis de c\xf4t\xe9\n");
    d.ecrire("donnee/evenements.txt", "1\tun\n2\tdeux\n");
    d.ecrire("donnee/journal.pub", std::string_view("cle\0publique", 12));
    for (const char* nom : {"donnee/journal.txt", "donnee/journal.txt.partiel",
                            "donnee/evenements.txt", "donnee/journal.pub", "donnee/mdp.txt"}) {
      fs::permissions(d.racine() / nom, fs::perms::owner_read | fs::perms::owner_write);
    }
    allerRetour(d, essai::grappe().nouvelleBase(),
                "Base initialisée : 2 articles, 2 clients, 2 enregistrements du journal des "
                "ventes.\n");
  }
}

// A database that holds the schema is never imported into again; a file
// that cannot be read whole leaves the database untouched.
TEST(Base, InitialisationRefusee) {
  EXIGER_GRAPPE();
  const std::string uri = essai::grappe().nouvelleBase();
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 abc 0\n");
  Issue r = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  EXPECT_EQ(r.sortie, "");
  EXPECT_EQ(r.erreur,
            "Attention : donnee/client.txt : enregistrement 2 illisible, la suite du fichier est "
            "ignorée.\n"
            "\033[31mERREUR : donnee/client.txt n'a pu être lu qu'en partie ; corrigez-le avant "
            "d'initialiser la base.\033[0m\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(essai::grappe().sql(uri, "SELECT to_regclass('drive.clients') IS NULL"), "t");

  d.ecrire("donnee/client.txt", CLIENTS);
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri, "--initialiser-base"}).statut, 0);
  d.ecrire("donnee/client.txt", "9 1.00 0\n");
  // Through DRIVE_BASE, as through --base.
  r = lancerProgramme({.dossier = d.racine(),
                       .arguments = {"--initialiser-base"},
                       .environnement = {"DRIVE_BASE=" + uri},
                       .fluxSepares = true});
  EXPECT_EQ(r.sortie, "");
  EXPECT_EQ(r.erreur, "\033[31mERREUR : La base est déjà initialisée.\033[0m\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(essai::grappe().sql(uri,
                                "SELECT string_agg(numero::text, ' ' ORDER BY position) "
                                "FROM drive.clients"),
            "1 2 3");

  // An export of a database never initialised.
  const std::string vide = essai::grappe().nouvelleBase();
  r = drive(d.racine(), {"--base=" + vide, "--exporter=copie"});
  EXPECT_EQ(r.erreur,
            "\033[31mERREUR : La base n'est pas initialisée : lancez drive --base=URI "
            "--initialiser-base.\033[0m\n");
  EXPECT_EQ(r.statut, 1);
}

// A checkout a crash left unfinished on the files (its record written, the
// pot not) is completed there first, as the next session would, and the
// database starts from the completed files.
TEST(Base, VenteInacheveeTermineeAvantLImport) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  ASSERT_EQ(drive(d.racine(), {}, "2\n2\n0\n100\n100\n3\n2\n1\n9\n0\n").statut, 0);
  ASSERT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 14.99 0\n3 5.00 1\n");
  d.ecrire("donnee/client.txt", CLIENTS);  // the pot's save never happened
  fs::remove(d.racine() / "donnee/journal.txt.applique");
  const std::string uri = essai::grappe().nouvelleBase();
  const Issue r = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  EXPECT_EQ(r.erreur,
            "Attention : la vente n°1 du client 2 n'avait pas été enregistrée dans "
            "donnee/client.txt ; c'est fait.\n");
  EXPECT_EQ(r.statut, 0);
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri, "--exporter=copie"}).statut, 0);
  EXPECT_EQ(fichiers(d.racine() / "copie" / "donnee"), fichiers(d.racine() / "donnee"));
  EXPECT_EQ(d.lire("copie/donnee/client.txt"), "1 0.00 0\n2 14.99 0\n3 5.00 1\n");
  EXPECT_NE(d.lire("copie/donnee/journal.txt").find("\tREPRISE\t"), std::string::npos);
}

// drive --journal (its page and its chart too, and --evenements) on the
// database prints what it prints on the files, byte for byte, for a sound journal and for one
// altered in the same way.
TEST(Base, JournalDeLaBaseCommeCeluiDesFichiers) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  remplirParLeProgramme(d);
  const std::string uri = essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri, "--initialiser-base"}).statut, 0);
  const std::vector<std::vector<std::string>> rapports = {
      {"-j"},
      {"--journal", "--format=csv"},
      {"-j", "--depuis=2000-01-01", "--jusqu-a=2000-01-02"},
      {"-j", "--format=html"},
      {"-j", "--graphique", "--par-heure"},
      {"--evenements"}};
  for (const auto& options : rapports) {
    SCOPED_TRACE(options.back());
    const Issue fichiers = drive(d.racine(), options);
    std::vector<std::string> surBase = options;
    surBase.push_back("--base=" + uri);
    const Issue base = drive(d.racine(), surBase);
    EXPECT_EQ(base.sortie, fichiers.sortie);
    EXPECT_EQ(base.erreur, fichiers.erreur);
    EXPECT_EQ(base.statut, 0);
    EXPECT_EQ(fichiers.statut, 0);
  }
  // The second record's customer, changed in both places.
  std::string journal = d.lire("donnee/journal.txt");
  const std::size_t deuxieme = journal.find('\n') + 1;
  const std::size_t champ = journal.find("PAIEMENT\t9\t", deuxieme);
  ASSERT_NE(champ, std::string::npos);
  journal[champ + 9] = '8';
  d.ecrire("donnee/journal.txt", journal);
  ASSERT_EQ(essai::grappe().sql(uri,
                                "UPDATE drive.journaux SET ligne = overlay(ligne PLACING "
                                "'8'::bytea FROM " +
                                    std::to_string(champ + 9 - deuxieme + 1) +
                                    " FOR 1) WHERE journal = 'journal.txt' AND position = 2"),
            "");
  const Issue fichiers = drive(d.racine(), {"-j"});
  const Issue base = drive(d.racine(), {"-j", "--base=" + uri});
  EXPECT_NE(fichiers.erreur.find("Journal altéré à l'enregistrement 2"), std::string::npos)
      << fichiers.erreur;
  EXPECT_EQ(base.sortie, fichiers.sortie);
  EXPECT_EQ(base.erreur, fichiers.erreur);
  EXPECT_EQ(base.statut, 1);
}

// A server that does not answer: the first line of libpq's message, never
// a password, and nothing changed; a session ends as for an unreadable file.
TEST(Base, BaseQuiNeRepondPas) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  const std::string absent = (d.racine() / "absent").string();
  const std::string raison = "connection to server on socket \"" + absent +
                             "/.s.PGSQL.5432\" failed: No such file or directory";
  const std::string texte = "\033[31mERREUR : La base ne répond pas (" + raison +
                            ") ; la session s'arrête sans rien modifier.\033[0m\n";
  struct Cas {
    std::vector<std::string> arguments;
    std::string saisie;
    int statut;
  };
  const std::string uri = "postgresql://drive:motdepassesecret@/boutique?host=" + absent;
  const Cas cas[] = {
      {{"--base=" + uri}, "2\n1\n", 0},
      {{"--base=" + uri, "--initialiser-base"}, "", 1},
      {{"--base=host=" + absent + " password=motdepassesecret", "--exporter=copie"}, "", 1},
      {{"--base=" + uri, "-j"}, "", 1},
  };
  const auto avant = fichiers(d.racine() / "donnee");
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.arguments.back());
    const Issue r = drive(d.racine(), c.arguments, c.saisie);
    EXPECT_EQ(r.erreur, texte);
    EXPECT_EQ(r.statut, c.statut);
    EXPECT_EQ(r.sortie.find("motdepassesecret"), std::string::npos);
  }
  EXPECT_EQ(fichiers(d.racine() / "donnee"), avant);
  EXPECT_FALSE(fs::exists(d.racine() / "copie" / "donnee" / "articles.txt"));
}

}  // namespace
