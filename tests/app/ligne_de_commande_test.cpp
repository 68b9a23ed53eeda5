// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and the environment of the built program.

#include "app/ligne_de_commande.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::Lancement;
using essai::lancerProgramme;

constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";

struct Magasin : DossierDonnees {
  Magasin() {
    ecrire("donnee/articles.txt", ARTICLES);
    ecrire("donnee/client.txt", CLIENTS);
    ecrire("donnee/mdp.txt", "sdwurq 3");
  }
};

// Every path below `racine` with its content and time of last change.
std::string instantane(const fs::path& racine) {
  std::string r;
  for (const fs::directory_entry& f : fs::recursive_directory_iterator(racine)) {
    r += fs::relative(f.path(), racine).string() + " " +
         std::to_string(f.last_write_time().time_since_epoch().count()) + "\n";
    if (f.is_regular_file()) {
      std::ifstream flux(f.path(), std::ios::binary);
      r.append(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
    }
  }
  return r;
}

// What a run in memory in the current directory prints, both streams in order.
std::string enMemoire(const std::string& saisie) {
  std::string r;
  for (const essai::Segment& s : essai::lancer(saisie).ordre) r += s.texte;
  return r;
}

// A customer session: refusals in red; a change, an emptied cart and a
// deduction in green; checkout and the save of the register.
constexpr char SESSION_CLIENT[] =
    "2\nabc\n2\n1\n20\n100\n50\n3\n1\n2\n5\n1\n3\n7\n6\n3\n1\n2\n9\n1\n1\n";
// A manager session: login, refusals, edits, a failed deletion, both saves.
constexpr char SESSION_RESPONSABLE[] =
    "1\npatron\n13\n0\n5\n9 abc\n-2\n1 1 1\n6\n42\n8\n2\n10\n3\n0\n4\n12\n";

const std::string USAGE = "Essayez « drive --help ».\n";

std::string aide() {
  Magasin m;
  return lancerProgramme({.dossier = m.racine(), .arguments = {"--help"}, .fluxSepares = true})
      .sortie;
}

TEST(LigneDeCommande, AideDecritLeProgramme) {
  const std::string texte = aide();
  EXPECT_TRUE(texte.starts_with("Usage : drive [OPTION]...\n")) << texte;
  for (const char* attendu :
       {"-C, --repertoire=RÉP", "-h, --help", "-V, --version", "-j, --journal", "--initialiser",
        "responsable", "client", "donnee/", "articles.txt", "client.txt", "mdp.txt", "NO_COLOR",
        "--base=URI", "--initialiser-base", "--exporter=RÉP", "DRIVE_BASE"}) {
    EXPECT_NE(texte.find(attendu), std::string::npos) << attendu;
  }
  // The address to report to is the build's, and there is none by default.
  const std::string contact = DRIVE_CONTACT;  // NOLINT(readability-redundant-string-init)
  if (contact.empty()) {
    EXPECT_EQ(texte.find("Signalez"), std::string::npos);
    EXPECT_EQ(texte.find('@'), std::string::npos);
  } else {
    EXPECT_TRUE(texte.ends_with("\nSignalez les anomalies à <" + contact + ">.\n")) << texte;
  }
}

// The README's "Command line" table names every option --help lists, and
// none that it does not.
TEST(LigneDeCommande, LeReadmeNommeLesOptionsDeLAide) {
  const auto options = [](const std::string& texte, const std::regex& ligne) {
    std::set<std::string> r;
    const std::regex option("(^|[ `,])(--?[A-Za-z][a-z-]*)");
    for (auto l = std::sregex_iterator(texte.begin(), texte.end(), ligne);
         l != std::sregex_iterator(); ++l) {
      const std::string debut = (*l)[1];
      for (auto o = std::sregex_iterator(debut.begin(), debut.end(), option);
           o != std::sregex_iterator(); ++o) {
        r.insert((*o)[2]);
      }
    }
    return r;
  };
  const std::string texteAide = aide();
  const std::size_t debutOptions = texteAide.find("Options :\n");
  ASSERT_NE(debutOptions, std::string::npos);
  const std::string blocAide =
      texteAide.substr(debutOptions, texteAide.find("\n\n", debutOptions) - debutOptions);
  std::ifstream fichier(DRIVE_RACINE "/README.md");
  const std::string readme{std::istreambuf_iterator<char>(fichier),
                           std::istreambuf_iterator<char>()};
  const std::size_t debutSection = readme.find("\n## Command line\n");
  ASSERT_NE(debutSection, std::string::npos);
  const std::string section =
      readme.substr(debutSection, readme.find("\n## ", debutSection + 1) - debutSection);
  // "  -C, --repertoire=RÉP  ..." in the help; "| `-C DIR`, `--repertoire=DIR` | ..." in the table.
  const std::set<std::string> dansAide =
      options(blocAide, std::regex("\n  ((?:-[A-Za-z], )?--[a-z-]+|    --[a-z-]+)"));
  const std::set<std::string> dansReadme = options(section, std::regex("\n\\| ([^|]*)\\|"));
  EXPECT_GE(dansAide.size(), 8U);
  EXPECT_EQ(dansReadme, dansAide);
}

// A text command that cannot write its text whole says so and fails.
TEST(LigneDeCommande, TexteNonEcritEchoue) {
  for (const char* option : {"--help", "-h", "--version", "-V"}) {
    SCOPED_TRACE(option);
    Magasin m;
    const essai::Issue r = lancerProgramme({.dossier = m.racine(),
                                            .arguments = {option},
                                            .fluxSepares = true,
                                            .sortieVers = "/dev/full"});
    EXPECT_EQ(r.erreur, "drive: erreur d'écriture : No space left on device\n");
    EXPECT_EQ(r.statut, 1);
  }
}

// Help, version and every refusal: the streams, the status, and not a byte of
// the typed session read nor a file touched.
TEST(LigneDeCommande, OptionsEtRefus) {
  const std::string AIDE = aide();
  const std::string VERSION =
      std::string("drive ") + DRIVE_VERSION +
      "\nProgramme de caisse d'un drive : interfaces responsable et client.\n"
      "Copyright (C) 2026 les auteurs de drive.\n"
      "Licence GPLv3+ : GNU GPL version 3 ou ultérieure <https://gnu.org/licenses/gpl.html>.\n"
      "Ceci est un logiciel libre : vous êtes libre de le modifier et de le redistribuer.\n"
      "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n";
  struct Cas {
    std::vector<std::string> arguments;
    std::string sortie;
    std::string erreur;
    int statut;
  };
  const Cas cas[] = {
      {{"-h"}, AIDE, "", 0},
      {{"--he"}, AIDE, "", 0},  // a long option may be shortened while unambiguous
      {{"-V"}, VERSION, "", 0},
      {{"--version"}, VERSION, "", 0},
      {{"-V", "--help"}, VERSION, "", 0},  // the first of them answers
      {{"-h", "--inconnue"}, AIDE, "", 0},
      {{"--version", "operande"}, VERSION, "", 0},
      {{"-x"}, "", "drive: option inconnue « -x »\n" + USAGE, 2},
      {{"-xh"}, "", "drive: option inconnue « -x »\n" + USAGE, 2},
      {{"--inconnue"}, "", "drive: option inconnue « --inconnue »\n" + USAGE, 2},
      {{"--inconnue=3"}, "", "drive: option inconnue « --inconnue »\n" + USAGE, 2},
      {{"-"}, "", "drive: opérande inattendu « - »\n" + USAGE, 2},
      // A very long word is cut between characters; the hint stays.
      {{"--" + std::string(124, 'x') + "éé"},
       "",
       "drive: option inconnue « --" + std::string(124, 'x') + "é »\n" + USAGE,
       2},
      {{"--help=oui"}, "", "drive: l'option « --help » ne prend pas d'argument\n" + USAGE, 2},
      {{"--version=2"}, "", "drive: l'option « --version » ne prend pas d'argument\n" + USAGE, 2},
      {{"--initialiser=oui"},
       "",
       "drive: l'option « --initialiser » ne prend pas d'argument\n" + USAGE,
       2},
      {{"--initialiser", "en-trop"}, "", "drive: opérande inattendu « en-trop »\n" + USAGE, 2},
      {{"-C"}, "", "drive: l'option « -C » demande un argument\n" + USAGE, 2},
      {{"--repertoire"}, "", "drive: l'option « --repertoire » demande un argument\n" + USAGE, 2},
      {{"donnee"}, "", "drive: opérande inattendu « donnee »\n" + USAGE, 2},
      {{"operande", "--help"}, "", "drive: opérande inattendu « operande »\n" + USAGE, 2},
      {{"--", "-h"}, "", "drive: opérande inattendu « -h »\n" + USAGE, 2},
      {{"-C", ".", "en-trop"}, "", "drive: opérande inattendu « en-trop »\n" + USAGE, 2},
      {{"-C", "absent"},
       "",
       "drive: impossible d'entrer dans le répertoire « absent » : No such file or directory\n",
       2},
      {{"--repertoire=donnee/client.txt"},
       "",
       "drive: impossible d'entrer dans le répertoire « donnee/client.txt » : Not a directory\n",
       2},
      {{"-C", "donnee", "-C", "donnee"},
       "",
       "drive: impossible d'entrer dans le répertoire « donnee » : No such file or directory\n",
       2},
      // The database's commands.
      {{"--initialiser-base"},
       "",
       "drive: l'option « --initialiser-base » demande une base (--base=URI ou DRIVE_BASE)\n" +
           USAGE,
       2},
      {{"--exporter=copie"},
       "",
       "drive: l'option « --exporter » demande une base (--base=URI ou DRIVE_BASE)\n" + USAGE,
       2},
      {{"--base=", "-j"}, "", "drive: l'option « --base » demande un argument\n" + USAGE, 2},
      {{"--exporter="}, "", "drive: l'option « --exporter » demande un argument\n" + USAGE, 2},
      {{"--initialiser-base=oui"},
       "",
       "drive: l'option « --initialiser-base » ne prend pas d'argument\n" + USAGE,
       2},
      {{"-j", "--base=x", "--exporter=copie"},
       "",
       "drive: l'option « -j » ne va pas avec « --exporter »\n" + USAGE,
       2},
      {{"--initialiser-base", "--journal"},
       "",
       "drive: l'option « --initialiser-base » ne va pas avec « --journal »\n" + USAGE,
       2},
  };
  for (const Cas& c : cas) {
    std::string trace;
    for (const std::string& a : c.arguments) trace += a + " ";
    SCOPED_TRACE(trace);
    Magasin m;
    const std::string avant = instantane(m.racine());
    // A session that would save both files, were it read.
    const essai::Issue r = lancerProgramme({.dossier = m.racine(),
                                            .arguments = c.arguments,
                                            .saisie = SESSION_RESPONSABLE,
                                            .fluxSepares = true});
    EXPECT_EQ(r.sortie, c.sortie);
    EXPECT_EQ(r.erreur, c.erreur);
    EXPECT_EQ(r.statut, c.statut);
    EXPECT_EQ(instantane(m.racine()), avant);
  }
}

// The database is the work of drive-base, installed beside drive: without
// it, --base and DRIVE_BASE say so before anything is read or written.
TEST(LigneDeCommande, BaseSansLeProgrammeDeLaBase) {
  Magasin m;
  DossierDonnees seul;
  const fs::path copie = seul.racine() / "drive";
  fs::copy_file(DRIVE_BINAIRE, copie);
  const std::string avant = instantane(m.racine());
  const std::string attendu = "drive: impossible de lancer « " +
                              (seul.racine() / "drive-base").string() +
                              " » pour la base de données : No such file or directory\n";
  for (const Lancement& options :
       {Lancement{.arguments = {"--base=dbname=boutique"}},
        Lancement{.arguments = {"-j"}, .environnement = {"DRIVE_BASE=dbname=boutique"}}}) {
    Lancement o = options;
    o.dossier = m.racine();
    o.saisie = SESSION_RESPONSABLE;
    o.fluxSepares = true;
    o.binaire = copie.string();
    const essai::Issue r = lancerProgramme(o);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, attendu);
    EXPECT_EQ(r.statut, 2);
  }
  // A new donnee/ is made of files whatever DRIVE_BASE says.
  const essai::Issue nouveau = lancerProgramme({.dossier = m.racine(),
                                                .arguments = {"-C", "donnee", "--initialiser"},
                                                .environnement = {"DRIVE_BASE=dbname=x"},
                                                .fluxSepares = true,
                                                .binaire = copie.string()});
  EXPECT_EQ(nouveau.erreur.find("drive-base"), std::string::npos) << nouveau.erreur;
  // An empty DRIVE_BASE is no database.
  const essai::Issue r = lancerProgramme({.dossier = m.racine(),
                                          .arguments = {"-j"},
                                          .environnement = {"DRIVE_BASE="},
                                          .fluxSepares = true,
                                          .binaire = copie.string()});
  EXPECT_EQ(r.sortie, "Aucune vente enregistrée.\n");
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(instantane(m.racine()), avant);
}

// -C and --repertoire run the session in the directory named, from anywhere,
// exactly as a session started there.
TEST(LigneDeCommande, RepertoireDeTravail) {
  std::string attendu;
  std::string fichiers;
  {
    Magasin m;
    attendu = enMemoire(SESSION_CLIENT);
    fichiers = m.lire("donnee/client.txt");
  }
  Magasin magasin;
  const fs::path& dossier = magasin.racine();
  const std::vector<std::vector<std::string>> formes = {
      {"-C", dossier.string()},
      {"--repertoire=" + dossier.string()},
      {"--repertoire", dossier.string()},
      {"-C", dossier.parent_path().string(), "-C", dossier.filename().string()},
  };
  for (const std::vector<std::string>& arguments : formes) {
    SCOPED_TRACE(arguments.back());
    // The shop as before the last run: its sale gone from the journal too,
    // else the next session would complete it.
    magasin.ecrire("donnee/client.txt", CLIENTS);
    fs::remove(dossier / "donnee/journal.txt");
    fs::remove(dossier / "donnee/journal.txt.applique");
    DossierDonnees ailleurs;  // empty: no donnee/ files of its own
    const essai::Issue r = lancerProgramme(
        {.dossier = ailleurs.racine(), .arguments = arguments, .saisie = SESSION_CLIENT});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.combine, attendu);
    EXPECT_EQ(magasin.lire("donnee/client.txt"), fichiers);
    EXPECT_FALSE(ailleurs.existe("donnee/client.txt"));
  }
}

std::string sansCouleurs(std::string texte) {
  for (const std::string_view sequence : {"\033[31m", "\033[32m", "\033[0m"}) {
    for (std::size_t i; (i = texte.find(sequence)) != std::string::npos;) {
      texte.erase(i, sequence.size());
    }
  }
  return texte;
}

// NO_COLOR set and not empty: the same bytes, in the same order, less the
// colour sequences; the same files afterwards.
TEST(LigneDeCommande, NoColorSurDesSessionsEntieres) {
  for (const char* session : {SESSION_CLIENT, SESSION_RESPONSABLE}) {
    SCOPED_TRACE(session);
    std::string couleurs;
    std::string fichiers;
    {
      Magasin m;
      const essai::Issue r = lancerProgramme({.dossier = m.racine(), .saisie = session});
      EXPECT_EQ(r.statut, 0);
      couleurs = r.combine;
      fichiers = m.lire("donnee/articles.txt") + m.lire("donnee/client.txt");
    }
    // The customer screens show both colours; the manager's show none.
    if (session == SESSION_CLIENT) {
      ASSERT_NE(couleurs.find("\033[31m"), std::string::npos);
      ASSERT_NE(couleurs.find("\033[32m"), std::string::npos);
    }
    struct Cas {
      const char* variable;
      bool retire;
    };
    for (const Cas c :
         {Cas{"NO_COLOR=1", true}, Cas{"NO_COLOR=0", true}, Cas{"NO_COLOR=", false}}) {
      SCOPED_TRACE(c.variable);
      Magasin m;
      const essai::Issue r = lancerProgramme(
          {.dossier = m.racine(), .environnement = {c.variable}, .saisie = session});
      EXPECT_EQ(r.statut, 0);
      EXPECT_EQ(r.combine, c.retire ? sansCouleurs(couleurs) : couleurs);
      if (c.retire) {
        EXPECT_EQ(r.combine.find('\033'), std::string::npos);
      }
      EXPECT_EQ(m.lire("donnee/articles.txt") + m.lire("donnee/client.txt"), fichiers);
    }
  }
}

// Exactly the three sequences go; any other escape stays.
TEST(Console, SansCouleurs) {
  struct Cas {
    std::string_view ecrit;
    std::string_view attendu;
  };
  const Cas cas[] = {
      {"\033[31mERREUR\033[0m ", "ERREUR "},
      {"\033[32m\033[31m\033[0m", ""},
      {"a\033[1mb\033[0;31mc\033[3", "a\033[1mb\033[0;31mc\033[3"},
      {"\033\033[32mok\033", "\033ok\033"},
      {"\033[0m\033[0", "\033[0"},
  };
  for (const Cas& c : cas) {
    essai::ConsoleMemoire cm("");
    cm.console.retirerCouleurs(true);
    cm.console.ecrire(c.ecrit);
    cm.console.imprimerErreur("%s|%s", c.ecrit.data(), "\033[31m");
    const essai::Journal& j = cm.resultat();
    EXPECT_EQ(j.sortie, c.attendu);
    EXPECT_EQ(j.erreur, std::string(c.attendu) + "|");
  }
}

TEST(LigneDeCommande, NoColorDemandeQuandDefiniEtNonVide) {
  EXPECT_FALSE(couleursRefusees(nullptr));
  EXPECT_FALSE(couleursRefusees(""));
  EXPECT_TRUE(couleursRefusees("1"));
  EXPECT_TRUE(couleursRefusees(" "));
}

}  // namespace

namespace {

// The password of every --base leaves argv's own memory, in both forms of
// the option, while the parsed value was taken before.
TEST(LigneDeCommande, MotDePasseCacheDansLaLigneDeCommande) {
  std::string mots[] = {"drive", "--base=postgresql://u:s3cret@h/b", "--base",
                        "host=h password=s3cret", "-j"};
  char* argv[] = {mots[0].data(), mots[1].data(), mots[2].data(),
                  mots[3].data(), mots[4].data(), nullptr};
  const LigneDeCommande ligne = analyserLigneDeCommande(5, argv);
  ASSERT_EQ(ligne.action, LigneDeCommande::Action::Journal);
  const std::string base = ligne.base;
  EXPECT_EQ(base, "host=h password=s3cret");
  cacherMotsDePasse(5, argv, ligne);
  EXPECT_STREQ(argv[1], "--base=postgresql://u:xxxxxx@h/b");
  EXPECT_STREQ(argv[2], "--base");
  EXPECT_STREQ(argv[3], "host=h password=xxxxxx");
  EXPECT_STREQ(argv[4], "-j");
  EXPECT_EQ(ligne.motsBase, std::vector<const char*>{argv[2]});
}

}  // namespace
