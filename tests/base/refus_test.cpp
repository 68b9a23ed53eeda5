// SPDX-License-Identifier: GPL-3.0-or-later
// What the real program says when the server answers and refuses, when a
// connection string cannot be read, when the schema is missing, of another
// format or there in part, when rights are missing; what an export leaves;
// and the password nobody else sees.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/grappe.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::Issue;
using essai::lancerProgramme;

constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
// Customer 2 buys article 2 once and takes nothing from the pot.
constexpr char ACHAT[] = "2\n2\n0\n100\n100\n3\n2\n1\n9\n0\n";
constexpr char ARRET[] = " ; la session s'arrête sans rien modifier.\033[0m\n";

// The real program, with no password file of the user's in the way.
Issue drive(const fs::path& dossier, const std::vector<std::string>& arguments,
            const std::string& saisie = "") {
  return lancerProgramme({.dossier = dossier,
                          .arguments = arguments,
                          .environnement = {"PGPASSFILE=aucun-fichier-de-mots-de-passe"},
                          .saisie = saisie,
                          .fluxSepares = true});
}

// The directory of the cluster's socket, from its connection strings.
std::string socket() {
  const std::string uri = essai::grappe().uri("x");
  const std::size_t debut = uri.find("host=") + 5;
  return uri.substr(debut, uri.find(' ', debut) - debut);
}

std::string baseDe(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  std::string uri = essai::grappe().nouvelleBase();
  EXPECT_EQ(drive(d.racine(), {"--base=" + uri, "--initialiser-base"}).statut, 0);
  return uri;
}

std::string nomDe(const std::string& uri) { return uri.substr(uri.rfind('=') + 1); }

// The same text from a session (exit status 0) and from a command (1).
void verifierTexte(const fs::path& dossier, const std::string& base, const std::string& texte,
                   const std::string& secret = "") {
  for (const auto& [arguments, statut] :
       {std::pair{std::vector<std::string>{"--base=" + base}, 0},
        std::pair{std::vector<std::string>{"--base=" + base, "-j"}, 1},
        std::pair{std::vector<std::string>{"-j", "--base", base}, 1},
        std::pair{std::vector<std::string>{"--base=" + base, "--exporter=copie"}, 1}}) {
    SCOPED_TRACE(arguments.back());
    const Issue r = drive(dossier, arguments, "2\n1\n");
    EXPECT_EQ(r.erreur, texte);
    EXPECT_EQ(r.statut, statut);
    if (!secret.empty()) {
      EXPECT_EQ(r.sortie.find(secret), std::string::npos);
      EXPECT_EQ(r.erreur.find(secret), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(dossier / "copie/donnee/client.txt"));
}

// A server that answered: its refusal's first line, never "ne répond pas",
// never the password.
TEST(BaseRefus, LeServeurRepondEtRefuse) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  const std::string base = nomDe(uri);
  ASSERT_EQ(essai::grappe().sql(uri,
                                "CREATE ROLE caissier LOGIN PASSWORD 'BonMotDePasse'; "
                                "CREATE ROLE ferme NOLOGIN; GRANT USAGE ON SCHEMA drive TO "
                                "caissier; GRANT SELECT ON ALL TABLES IN SCHEMA drive TO caissier"),
            "");
  ASSERT_TRUE(essai::grappe().exigerMotDePasse("caissier"));
  const std::string h = socket();
  const std::string echec = "connection to server on socket \"" + h + "/.s.PGSQL.5432\" failed: ";
  struct Cas {
    std::string base;
    std::string raison;
  };
  const Cas cas[] = {
      {"postgresql://caissier:MauvaisSecret@/" + base + "?host=" + h,
       "FATAL:  password authentication failed for user \"caissier\""},
      {"host=" + h + " user=caissier password=MauvaisSecret dbname=" + base,
       "FATAL:  password authentication failed for user \"caissier\""},
      {"host=" + h + " user=caissier dbname=" + base, "fe_sendauth: no password supplied"},
      {"host=" + h + " user=drive dbname=absente", "FATAL:  database \"absente\" does not exist"},
      {"host=" + h + " user=inconnu dbname=" + base, "FATAL:  role \"inconnu\" does not exist"},
      {"host=" + h + " user=ferme dbname=" + base,
       "FATAL:  role \"ferme\" is not permitted to log in"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.base);
    verifierTexte(d.racine(), c.base,
                  "\033[31mERREUR : La base refuse la connexion (" + echec + c.raison + ")" + ARRET,
                  "MauvaisSecret");
  }
  // The right password opens it.
  const Issue r = drive(
      d.racine(), {"--base=postgresql://caissier:BonMotDePasse@/" + base + "?host=" + h, "-j"});
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.statut, 0);
}

// A string libpq cannot read: the part that is malformed, never its text.
TEST(BaseRefus, ChaineIllisibleDiteSansSonTexte) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string h = socket();
  struct Cas {
    std::string base;
    std::string raison;
  };
  const Cas cas[] = {
      {"postgresql://drive:Se%ZZcret@/boutique?host=" + h,
       "URI illisible : encodage « % » invalide dans le mot de passe"},
      {"postgresql://drive:Se%cret@/boutique?host=" + h,
       "URI illisible : encodage « % » invalide dans le mot de passe"},
      {"postgresql://Se%ZZcret@/boutique?host=" + h,
       "URI illisible : encodage « % » invalide dans le nom d'utilisateur"},
      {"postgresql://drive@/boutique?host=" + h + "&password=Se%ZZcret",
       "URI illisible : encodage « % » invalide dans la valeur du paramètre « password »"},
      {"postgresql://drive@/boutique?host=" + h + "&Se%ZZcret",
       "URI illisible : un paramètre de la requête n'est pas de la forme mot-clé=valeur connue"},
      {"host=" + h + " password='Se%ZZcret",
       "chaîne de connexion illisible : la valeur de « password » a une apostrophe non fermée"},
      {"host=" + h + " password Se%ZZcret",
       "chaîne de connexion illisible : un mot sans « = » (mot-clé=valeur attendu)"},
      {"host=" + h + " Se%ZZcret=x", "chaîne de connexion illisible : un mot-clé inconnu"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.base);
    verifierTexte(d.racine(), c.base,
                  "\033[31mERREUR : La base ne répond pas (" + c.raison + ")" + ARRET, "cret");
  }
}

// A database never initialised, one of another format, one whose schema
// lost its version: each told as such, nothing changed; the README's way
// out of the last one.
TEST(BaseRefus, SchemaAbsentDUnAutreFormatOuEnPartie) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string vide = essai::grappe().nouvelleBase();
  verifierTexte(d.racine(), vide,
                "\033[31mERREUR : La base n'est pas initialisée : lancez drive --base=URI "
                "--initialiser-base.\033[0m\n");
  const std::string uri = baseDe(d);
  ASSERT_EQ(essai::grappe().sql(uri, "UPDATE drive.version_schema SET version = 99"), "");
  verifierTexte(
      d.racine(), uri,
      "\033[31mERREUR : La base est au format 99 ; ce programme lit le format 2.\033[0m\n");
  const std::string enPartie =
      "\033[31mERREUR : La base n'est initialisée qu'en partie (schéma drive sans sa version) : "
      "voir « Base initialisée en partie » dans le README.\033[0m\n";
  ASSERT_EQ(essai::grappe().sql(uri, "DELETE FROM drive.version_schema"), "");
  verifierTexte(d.racine(), uri, enPartie);
  Issue r = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  EXPECT_EQ(r.erreur, enPartie);
  EXPECT_EQ(r.statut, 1);
  // The tables are whole: the version goes back, and the shop goes on.
  ASSERT_EQ(essai::grappe().sql(uri, "INSERT INTO drive.version_schema VALUES (2)"), "");
  r = drive(d.racine(), {"--base=" + uri}, ACHAT);
  EXPECT_EQ(r.erreur, "");
  EXPECT_NE(r.sortie.find("Payement effectué."), std::string::npos) << r.sortie;
  // Or the schema is dropped and made again from donnee/.
  ASSERT_EQ(essai::grappe().sql(uri, "DROP TABLE drive.version_schema"), "");
  verifierTexte(d.racine(), uri, enPartie);
  ASSERT_EQ(essai::grappe().sql(uri, "DROP SCHEMA drive CASCADE"), "");
  r = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.statut, 0);
}

// A role that may only read: the failing save's own texts, with the
// server's reason as the cause.
// A database of version 1 (before the journal's format 2) is refused until
// --initialiser-base brings it up to date, its data kept.
TEST(BaseRefus, BaseDuFormat1MiseAJour) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  // Version 1 had no tables of names and of the shop.
  ASSERT_EQ(essai::grappe().sql(uri,
                                "DROP TABLE drive.textes, drive.libelles, drive.boutique; "
                                "UPDATE drive.version_schema SET version = 1"),
            "");
  verifierTexte(d.racine(), uri,
                "\033[31mERREUR : La base est au format 1 ; mettez-la au format 2 : drive "
                "--base=URI --initialiser-base.\033[0m\n");
  Issue r = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.sortie, "Base mise à jour du format 1 au format 2.\n");
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(essai::grappe().sql(uri, "SELECT version FROM drive.version_schema"), "2");
  r = drive(d.racine(), {"--base=" + uri}, ACHAT);
  EXPECT_EQ(r.erreur, "");
  EXPECT_NE(r.sortie.find("Payement effectué."), std::string::npos) << r.sortie;
  // Up to date: a second time is an initialisation refused, as ever.
  r = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  EXPECT_EQ(r.erreur, "\033[31mERREUR : La base est déjà initialisée.\033[0m\n");
  EXPECT_EQ(r.statut, 1);
}

TEST(BaseRefus, DroitsManquants) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  ASSERT_EQ(essai::grappe().sql(uri,
                                "CREATE ROLE lecteur LOGIN; GRANT USAGE ON SCHEMA drive TO "
                                "lecteur; GRANT SELECT ON ALL TABLES IN SCHEMA drive TO lecteur"),
            "");
  std::string lecteur = uri;
  lecteur.replace(lecteur.find("user=drive"), 10, "user=lecteur");
  Issue r = drive(d.racine(), {"--base=" + lecteur}, std::string(ACHAT) + "0\n");
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.erreur,
            "fopen: permission denied for table clients\n"
            "\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n");
  r = drive(d.racine(), {"--base=" + lecteur}, "1\npatron\n8\n9\n12\n");
  EXPECT_EQ(r.erreur,
            "fopen: permission denied for table transactions\n"
            "Sauvegarde des articles non effectuée.\n"
            "Sauvegarde des clients non effectuée.\n"
            "Les modifications sont conservées : corrigez le problème, puis choisissez 12 pour "
            "réessayer.\n" +
                std::string(essai::FIN_SAISIE));
  EXPECT_EQ(essai::grappe().sql(uri,
                                "SELECT string_agg(cagnotte::text, ' ' ORDER BY position) "
                                "FROM drive.clients"),
            "0.00 12.50 5.00");
  // A role with no right on the schema at all is refused at once.
  ASSERT_EQ(essai::grappe().sql(uri, "CREATE ROLE etranger LOGIN"), "");
  std::string etranger = uri;
  etranger.replace(etranger.find("user=drive"), 10, "user=etranger");
  verifierTexte(
      d.racine(), etranger,
      "\033[31mERREUR : La base refuse la connexion (permission denied for schema drive)" +
          std::string(ARRET));
}

std::map<std::string, std::string> contenus(const fs::path& dossier) {
  std::map<std::string, std::string> r;
  for (const fs::directory_entry& f : fs::directory_iterator(dossier)) {
    std::ifstream flux(f.path(), std::ios::binary);
    r[f.path().filename().string() + (f.is_symlink() ? " (lien)" : "")] =
        std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
  }
  return r;
}

// An export into the directory of an earlier one is the snapshot, whole:
// the program's files the database does not hold are gone, a planted link
// is replaced and its target untouched, other files are left alone.
TEST(BaseRefus, ExportEntierSansSuivreUnLien) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri}, ACHAT).statut, 0);
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri, "--exporter=neuf"}).statut, 0);
  const auto attendu = contenus(d.racine() / "neuf/donnee");
  ASSERT_EQ(attendu.count("journal.txt"), 1u);
  fs::create_directories(d.racine() / "copie/donnee");
  d.ecrire("copie/donnee/journal.txt.partiel", "ancien\n");
  d.ecrire("copie/donnee/evenements.txt", "1\tancien\n");
  d.ecrire("copie/donnee/client.txt.bak", "9 9.00 0\n");
  d.ecrire("copie/donnee/notes.txt", "à garder\n");
  d.ecrire("cible.txt", "intact\n");
  fs::create_symlink("../../cible.txt", d.racine() / "copie/donnee/client.txt");
  const Issue r = drive(d.racine(), {"--base=" + uri, "--exporter=copie"});
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.statut, 0);
  auto obtenu = contenus(d.racine() / "copie/donnee");
  EXPECT_EQ(obtenu["notes.txt"], "à garder\n");
  obtenu.erase("notes.txt");
  EXPECT_EQ(obtenu, attendu);
  EXPECT_EQ(d.lire("cible.txt"), "intact\n");
}

std::string lireProc(int pid, const char* nom) {
  std::ifstream flux("/proc/" + std::to_string(pid) + "/" + nom, std::ios::binary);
  return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

// drive hands the connection string to drive-base in its environment; run
// directly, drive-base blanks the password in its own command line.
TEST(BaseRefus, MotDePasseAbsentDeLaLigneDeCommande) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  const std::string avecSecret =
      "postgresql://drive:MotSecret42@/" + nomDe(uri) + "?host=" + socket();
  constexpr char INVITE[] = "Vous choisissez l'interface n°: ";
  {
    essai::Processus s({.dossier = d.racine(), .arguments = {"--base=" + avecSecret}});
    ASSERT_TRUE(s.attendre(INVITE));
    const std::string ligne = lireProc(s.pid(), "cmdline");
    EXPECT_EQ(ligne.find("MotSecret42"), std::string::npos) << ligne;
    EXPECT_EQ(ligne.find("--base"), std::string::npos) << ligne;
    EXPECT_NE(lireProc(s.pid(), "environ").find("DRIVE_BASE=" + avecSecret + '\0'),
              std::string::npos);
    s.taper("2\n2\n");
    EXPECT_TRUE(s.attendre(std::string(essai::QUESTION_BUDGET)));
  }
  {
    essai::Processus s({.dossier = d.racine(),
                        .arguments = {"--base", avecSecret},
                        .binaire = DRIVE_BINAIRE_BASE});
    ASSERT_TRUE(s.attendre(INVITE));
    const std::string ligne = lireProc(s.pid(), "cmdline");
    EXPECT_EQ(ligne.find("MotSecret42"), std::string::npos) << ligne;
    EXPECT_NE(ligne.find(std::string("--base\0postgresql://drive:xxxxxxxxxxx@/", 39)),
              std::string::npos)
        << ligne;
  }
}

}  // namespace
