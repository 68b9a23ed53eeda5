// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving the catalogue and the customer register.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/client.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/responsable.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::o;
namespace fs = std::filesystem;

std::string lignesClients(int n, int premier = 1) {
  std::string r;
  for (int i = 0; i < n; ++i) r += std::to_string(premier + i) + " 1.50 0\n";
  return r;
}

TEST(ChargementArticles, LignesDansLOrdreDuFichierEtSauvegardeAuFormat) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 7\t  1.50\t 2.00\t 3.25\n3 0.5\n 1e1 4\n\n\t 9 1 1 1");
  ConsoleMemoire cm("");
  TableArticles t;
  EXPECT_EQ(chargementArticles(cm.console, t, CAPACITE_CATALOGUE), 3);
  EXPECT_EQ(t.nbArticles, 3);
  EXPECT_FALSE(t.tronquee);
  EXPECT_EQ(t.reference[1], 3);
  EXPECT_EQ(t.volume[1], 10.0f);
  EXPECT_EQ(t.prix[2], 1.0f);
  EXPECT_EQ(sauvegardArticles(cm.console, t), 0);
  essai::verifier(cm.resultat(), {});
  const std::string ecrit =
      "\t 7\t  1.50\t 2.00\t 3.25\n\t 3\t  0.50\t 10.00\t 4.00\n\t 9\t  1.00\t 1.00\t 1.00\n";
  EXPECT_EQ(d.lire("donnee/articles.txt"), ecrit);
  EXPECT_FALSE(d.existe("donnee/articles.txt.bak"));

  // A file written by the program reads back unchanged.
  TableArticles relu;
  EXPECT_EQ(chargementArticles(cm.console, relu, CAPACITE_CATALOGUE), 3);
  EXPECT_EQ(relu.reference, t.reference);
  EXPECT_EQ(relu.poids, t.poids);
  EXPECT_EQ(relu.prix, t.prix);
}

TEST(ChargementClients, EnregistrementsSurUneLigneEtArrondiADeuxDecimales) {
  DossierDonnees d;
  d.ecrire("donnee/client.txt", "1 2.5 0 2 0 1\n3 12.345 0\n4 2.999 1 5 1.005 0\n");
  ConsoleMemoire cm("");
  TableClients t;
  EXPECT_EQ(charger_clients(cm.console, t, CAPACITE_REGISTRE), 5);
  EXPECT_EQ(t.numero[1], 2);
  EXPECT_EQ(t.cagnotte[0], 2.5f);
  EXPECT_EQ(t.etat[1], 1);
  EXPECT_EQ(sauvegarde_clients(cm.console, t), 0);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 2.50 0\n2 0.00 1\n3 12.35 0\n4 3.00 1\n5 1.00 0\n");
  TableClients relu;
  charger_clients(cm.console, relu, CAPACITE_REGISTRE);
  EXPECT_EQ(relu.cagnotte[2], 12.35f);
  essai::verifier(cm.resultat(), {});
}

TEST(Chargement, FichierVideOuAbsent) {
  DossierDonnees d;
  d.ecrire("donnee/client.txt", " \n\t\n");
  ConsoleMemoire cm("");
  TableClients c;
  EXPECT_EQ(charger_clients(cm.console, c, CAPACITE_REGISTRE), 0);
  TableArticles a;
  a.nbArticles = 5;
  EXPECT_EQ(chargementArticles(cm.console, a, CAPACITE_CATALOGUE), -1);
  EXPECT_EQ(a.nbArticles, 0);  // taken as empty from the load on
  EXPECT_FALSE(a.tronquee);
  // Saving the empty table creates an empty file, with the usual permissions.
  ::umask(022);
  EXPECT_EQ(sauvegardArticles(cm.console, a), 0);
  EXPECT_EQ(d.lire("donnee/articles.txt"), "");
  EXPECT_EQ(fs::status("donnee/articles.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_FALSE(d.existe("donnee/articles.txt.bak"));
  essai::verifier(cm.resultat(), e("fopen: No such file or directory\n"));
}

// A load that stops early keeps the whole original file as a backup at the
// next save, so the records it could not read are never lost.
struct CasCoupe {
  const char* nom;
  std::string contenu;
  int lignes;
  const char* message;
};

TEST(ChargementClients, FichierCoupeConserveLOriginal) {
  const CasCoupe cas[] = {
      {"champ illisible", "1 0 0\n2 x 0\n3 0 0\n", 1,
       "Attention : donnee/client.txt : enregistrement 2 illisible, la suite du fichier est "
       "ignorée.\n"},
      {"dernier incomplet", "1 0 0\n2 5.5", 1,
       "Attention : donnee/client.txt : enregistrement 2 illisible, la suite du fichier est "
       "ignorée.\n"},
      {"cent un", lignesClients(101), 100, "Tableau plein"},
      {"illisible apres cent", lignesClients(100) + "abc\n", 100,
       "Attention : donnee/client.txt : enregistrement 101 illisible, la suite du fichier est "
       "ignorée.\n"},
  };
  for (const CasCoupe& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    d.ecrire("donnee/client.txt", c.contenu);
    d.ecrire("donnee/client.txt.bak", "ancienne copie\n");
    ConsoleMemoire cm("");
    TableClients t;
    // The capacity handed to the loader is the one that counts.
    EXPECT_EQ(charger_clients(cm.console, t, 100), c.lignes);
    EXPECT_TRUE(t.tronquee);
    EXPECT_EQ(sauvegarde_clients(cm.console, t), 0);
    essai::verifier(cm.resultat(),
                    e(c.message) + e("Ancien fichier conservé sous donnee/client.txt.bak\n"));
    EXPECT_EQ(d.lire("donnee/client.txt.bak"), c.contenu);
    EXPECT_EQ(d.lire("donnee/client.txt"), c.lignes == 1 ? "1 0.00 0\n" : lignesClients(100));
  }
}

// Fields are converted as fscanf converts them, whatever the spacing: the
// same rows, and the same verdict on how the file ends.
TEST(ChargementClients, CommeFscanf) {
  const char* const contenus[] = {
      "1 2 3",
      "1 2",
      "1",
      "",
      "  \n\t",
      "12-3 4",
      "1 2.5x 3",
      "1 .5 -0",
      "1 -.e5 0",
      "1 2e 3",
      "1 2e+ 3",
      "1 0x1p3 2",
      "1 inf 0 2 nan 1 3 -INFINITY 0",
      "1 nanx 0",
      "1 2 3 -",
      "1 2 3 +\n",
      "1 2 3 4 .",
      "1 1,5 0",
      "99999999999 1 2",
      "1\v2\f3\r",
      "+7 1e-50 -2147483648",
      "1 2 3\0 4 5 6",
  };
  for (const char* contenu : contenus) {
    SCOPED_TRACE(contenu);
    DossierDonnees d;
    d.ecrire("donnee/client.txt", contenu);
    // The reference: fscanf on the same text.
    std::FILE* f = std::fopen("donnee/client.txt", "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> attendu;
    int numero = 0;
    int etat = 0;
    float cagnotte = 0;
    int lus;
    while ((lus = std::fscanf(f, "%d %f %d", &numero, &cagnotte, &etat)) == 3) {
      attendu.push_back(std::to_string(numero) + " " + std::to_string(cagnotte) + " " +
                        std::to_string(etat));
    }
    const bool coupe = !(lus == EOF && std::ferror(f) == 0);
    std::fclose(f);

    ConsoleMemoire cm("");
    TableClients t;
    ASSERT_EQ(charger_clients(cm.console, t, CAPACITE_REGISTRE), static_cast<int>(attendu.size()));
    std::vector<std::string> obtenu;
    for (int i = 0; i < t.nbClients; ++i) {
      obtenu.push_back(std::to_string(t.numero[i]) + " " + std::to_string(t.cagnotte[i]) + " " +
                       std::to_string(t.etat[i]));
    }
    EXPECT_EQ(obtenu, attendu);
    EXPECT_EQ(t.tronquee, coupe);
  }
}

// Random texts of numbers, near-numbers and blanks of every kind: the rows
// read, bit for bit, and the verdict on the file's end are fscanf's.
TEST(ChargementClients, TextesAuHasardCommeFscanf) {
  static constexpr std::string_view MORCEAUX[] = {
      "0",          "7",           "12",          "-3",
      "+4",         "0.5",         "12.50",       "-0.00",
      "1.",         ".5",          "5e",          "1e3",
      "0x1",        "2.5.1",       "1-",          "-",
      "+",          ".",           "inf",         "nan",
      "9x",         "x",           "123456789",   "1234567890",
      "16777217.5", "0.000000001", "99999999999", std::string_view("\0", 1)};
  static constexpr const char* BLANCS[] = {" ", "\t", "\n", "\r\n", "  ", "\v", "\f", ""};
  std::mt19937 alea(11);
  DossierDonnees d;
  for (int tour = 0; tour < 2000; ++tour) {
    std::string texte;
    const unsigned morceaux = alea() % 13;
    for (unsigned k = 0; k < morceaux; ++k) {
      // Mostly well-formed records, so that reading goes on past the first.
      const bool propre = alea() % 4 != 0;
      texte += MORCEAUX[propre ? alea() % 8 : alea() % std::size(MORCEAUX)];
      texte += BLANCS[propre ? alea() % 3 : alea() % std::size(BLANCS)];
    }
    SCOPED_TRACE(texte);
    d.ecrire("donnee/client.txt", texte);
    std::FILE* f = std::fopen("donnee/client.txt", "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::uint32_t> attendu;
    int numero = 0;
    int etat = 0;
    float cagnotte = 0;
    int lus;
    while ((lus = std::fscanf(f, "%d %f %d", &numero, &cagnotte, &etat)) == 3) {
      attendu.insert(attendu.end(),
                     {static_cast<std::uint32_t>(numero), std::bit_cast<std::uint32_t>(cagnotte),
                      static_cast<std::uint32_t>(etat)});
    }
    const bool coupe = !(lus == EOF && std::ferror(f) == 0);
    std::fclose(f);

    ConsoleMemoire cm("");
    TableClients t;
    charger_clients(cm.console, t, CAPACITE_REGISTRE);
    std::vector<std::uint32_t> obtenu;
    for (int i = 0; i < t.nbClients; ++i) {
      const auto rang = static_cast<std::size_t>(i);
      obtenu.insert(obtenu.end(), {static_cast<std::uint32_t>(t.numero[i]),
                                   std::bit_cast<std::uint32_t>(t.cagnotte[rang]),
                                   static_cast<std::uint32_t>(t.etat[rang])});
    }
    ASSERT_EQ(obtenu, attendu);
    ASSERT_EQ(t.tronquee, coupe);
  }
}

// Each field converts to the very value sscanf gives, bit for bit, whether
// it is written as the program writes it or not.
TEST(ChargementClients, ChampsBitABitCommeSscanf) {
  const char* const reels[] = {"0.1",
                               "1.005",
                               "-0.00",
                               "+2.5",
                               "1.",
                               "00012.50",
                               "16777217",
                               "16777217.0",
                               "123456789.123456789",
                               "0.30000001192092896",
                               "1.000000059604644775390625",
                               "1.000000059604644775390625000000001",
                               "340282356779733661637539395458142568448",
                               "0.000000000000000000000000000000000000000000001",
                               "3.4e38",
                               "1e-3",
                               "0x1.8p1",
                               "-.5"};
  const char* const entiers[] = {"+7",          "-0",          "123456789",
                                 "1234567890",  "0000000012",  "2147483647",
                                 "-2147483648", "99999999999", "12.5"};
  for (const char* reel : reels) {
    SCOPED_TRACE(reel);
    DossierDonnees d;
    d.ecrire("donnee/client.txt", std::string("1 ") + reel + " 0\n");
    float attendu = 0.0f;
    ASSERT_EQ(std::sscanf(reel, "%f", &attendu), 1);
    ConsoleMemoire cm("");
    TableClients t;
    charger_clients(cm.console, t, CAPACITE_REGISTRE);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.cagnotte[0]), std::bit_cast<std::uint32_t>(attendu));
  }
  for (const char* entier : entiers) {
    SCOPED_TRACE(entier);
    DossierDonnees d;
    d.ecrire("donnee/client.txt", std::string(entier) + " 1 0\n");
    int attendu = 0;
    ASSERT_EQ(std::sscanf(entier, "%d", &attendu), 1);
    ConsoleMemoire cm("");
    TableClients t;
    charger_clients(cm.console, t, CAPACITE_REGISTRE);
    EXPECT_EQ(t.numero[0], attendu);
  }
}

// Decimals of every shape around the exact ranges of a float (up to nine
// digits, up to eleven decimals, near 2^24), loaded from one file: each
// equals sscanf's value bit for bit.
TEST(ChargementClients, DecimauxAuHasardCommeSscanf) {
  std::mt19937 alea(7);
  std::vector<std::string> reels;
  std::string texte;
  for (int i = 0; i < 20000; ++i) {
    std::string r = alea() % 4 == 0 ? "-" : "";
    const unsigned avant = alea() % 10;
    const unsigned apres = alea() % 12;
    // Often right at 2^24 = 16777216 and its neighbours.
    if (alea() % 8 == 0) {
      r += std::to_string(16777200 + alea() % 40);
    } else {
      for (unsigned k = 0; k < avant || (k == 0 && apres == 0); ++k) r += char('0' + alea() % 10);
    }
    if (apres > 0 || alea() % 2 == 0) r += '.';
    for (unsigned k = 0; k < apres; ++k) r += char('0' + alea() % 10);
    if (r == "." || r == "-.") r.insert(r.size() - 1, "0");
    texte += std::to_string(i + 1) + " " + r + " 0\n";
    reels.push_back(r);
  }
  DossierDonnees d;
  d.ecrire("donnee/client.txt", texte);
  ConsoleMemoire cm("");
  TableClients t;
  ASSERT_EQ(charger_clients(cm.console, t, CAPACITE_REGISTRE), static_cast<int>(reels.size()));
  for (std::size_t i = 0; i < reels.size(); ++i) {
    float attendu = 0.0f;
    ASSERT_EQ(std::sscanf(reels[i].c_str(), "%f", &attendu), 1) << reels[i];
    ASSERT_EQ(std::bit_cast<std::uint32_t>(t.cagnotte[i]), std::bit_cast<std::uint32_t>(attendu))
        << reels[i];
  }
}

// A field of 64 KiB is read exactly; one byte more makes its record unreadable.
TEST(ChargementClients, ChampsALaBorne) {
  const std::string cinq = std::string(LONGUEUR_MAX_CHAMP - 1, '0') + "5";
  DossierDonnees d;
  d.ecrire("donnee/client.txt", "1 " + cinq + " 0\n2 0" + cinq + " 1\n3 0 0\n");
  ConsoleMemoire cm("");
  TableClients t;
  EXPECT_EQ(charger_clients(cm.console, t, CAPACITE_REGISTRE), 1);
  EXPECT_EQ(t.cagnotte[0], 5.0f);
  EXPECT_TRUE(t.tronquee);
  essai::verifier(cm.resultat(), e("Attention : donnee/client.txt : enregistrement 2 illisible, la "
                                   "suite du fichier est ignorée.\n"));
}

TEST(ChargementClients, CentEnregistrementsSansMessage) {
  DossierDonnees d;
  d.ecrire("donnee/client.txt", lignesClients(100));
  ConsoleMemoire cm("");
  TableClients t;
  EXPECT_EQ(charger_clients(cm.console, t, 100), 100);
  EXPECT_FALSE(t.tronquee);
  EXPECT_EQ(t.numero[99], 100);
  essai::verifier(cm.resultat(), {});
}

TEST(ChargementArticles, FichierQuiEstUnDossier) {
  DossierDonnees d;
  fs::create_directory("donnee/articles.txt");
  ConsoleMemoire cm("");
  TableArticles t;
  t.nbArticles = 3;
  EXPECT_EQ(chargementArticles(cm.console, t, CAPACITE_CATALOGUE), CHARGEMENT_IMPOSSIBLE);
  EXPECT_EQ(t.nbArticles, 0);
  // Recognised without opening it: no perror line.
  essai::verifier(cm.resultat(),
                  e("\033[31mERREUR : donnee/articles.txt existe mais ne peut pas être lu ; la "
                    "session s'arrête sans rien modifier.\033[0m\n"));
}

// Every file the save leaves behind in donnee/.
std::vector<std::string> contenuDossier() {
  std::vector<std::string> noms;
  for (const auto& entree : fs::directory_iterator("donnee"))
    noms.push_back(entree.path().filename());
  std::sort(noms.begin(), noms.end());
  return noms;
}

TEST(Sauvegarde, EchecLaisseLAncienFichierIntact) {
  DossierDonnees d;
  TableClients t;
  ajouterLigne(t, 4, 0.0f, 0);

  // The target is a directory.
  fs::create_directory("donnee/client.txt");
  {
    ConsoleMemoire cm("");
    EXPECT_EQ(sauvegarde_clients(cm.console, t), -1);
    essai::verifier(cm.resultat(), e("fopen: Is a directory\n"));
  }
  EXPECT_TRUE(fs::is_directory("donnee/client.txt"));
  EXPECT_EQ(contenuDossier(), std::vector<std::string>{"client.txt"});
  fs::remove("donnee/client.txt");

  // The disk fills up mid-write.
  const std::string ancien = "1 0.00 0\n";
  d.ecrire("donnee/client.txt", ancien);
  for (int i = 1; i < 50; ++i) ajouterLigne(t, 0, 0.0f, 0);
  ConsoleMemoire cm("");
  int r = 0;
  {
    essai::LimiteTailleFichiers disquePlein(64);
    r = sauvegarde_clients(cm.console, t);
  }
  EXPECT_EQ(r, -1);
  essai::verifier(cm.resultat(), e("fopen: File too large\n"));
  EXPECT_EQ(d.lire("donnee/client.txt"), ancien);
  EXPECT_EQ(contenuDossier(), std::vector<std::string>{"client.txt"});

  // No data directory at all.
  fs::remove_all("donnee");
  ConsoleMemoire cm2("");
  EXPECT_EQ(sauvegardArticles(cm2.console, TableArticles{}), -1);
  essai::verifier(cm2.resultat(), e("\n Problème ouverture ficher\n"));
}

TEST(Sauvegarde, GardeLesDroitsEtLesLiens) {
  DossierDonnees d;
  d.ecrire("donnee/vrai.txt", "1 0.00 0\n");
  fs::create_symlink("vrai.txt", "donnee/client.txt");
  fs::permissions("donnee/vrai.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TableClients t;
  ajouterLigne(t, 8, 0.5f, 0);
  ConsoleMemoire cm("");
  EXPECT_EQ(sauvegarde_clients(cm.console, t), 0);
  EXPECT_TRUE(fs::is_symlink("donnee/client.txt"));
  EXPECT_EQ(d.lire("donnee/vrai.txt"), "8 0.50 0\n");
  EXPECT_EQ(fs::status("donnee/vrai.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace

namespace {

// The register rewritten from itself, a record at a time: each record kept
// or changed or dropped, rows added at the end; a file read in part is kept
// as the backup; a missing one holds nothing; one that is not a file fails.
TEST(ReecritureClients, DepuisLeFichierTelQuIlEst) {
  struct Cas {
    const char* nom;
    const char* contenu;  // null: no file
    const char* attendu;
    const char* erreur;
  };
  const Cas cas[] = {
      {"entier", "1 1.00 0\n2 2.00 1\n3 3.00 0\n", "1 1.00 0\n3 3.00 1\n9 0.00 0\n", ""},
      {"absent", nullptr, "9 0.00 0\n", ""},
      {"illisible", "1 1.00 0\n2 2.00 1\nx 3 0\n4 4 0\n", "1 1.00 0\n9 0.00 0\n",
       "Ancien fichier conservé sous donnee/client.txt.bak\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    if (c.contenu != nullptr) d.ecrire("donnee/client.txt", c.contenu);
    ConsoleMemoire cm("");
    const bool fait = reecrire_clients(
        cm.console,
        [](LigneClient& l) {
          if (l.numero == 3) l.etat = 1;
          return l.numero != 2;
        },
        [](std::vector<LigneClient>& ajouts) { ajouts.push_back({.numero = 9}); });
    EXPECT_TRUE(fait);
    essai::verifier(cm.resultat(), c.erreur[0] == '\0' ? essai::Attendu{} : e(c.erreur));
    EXPECT_EQ(d.lire("donnee/client.txt"), c.attendu);
    if (c.erreur[0] != '\0') {
      EXPECT_EQ(d.lire("donnee/client.txt.bak"), c.contenu);
    }
    EXPECT_EQ(d.existe("donnee/client.txt.bak"), c.erreur[0] != '\0');
  }

  DossierDonnees d;
  fs::create_directory("donnee/client.txt");
  ConsoleMemoire cm("");
  errno = 0;
  EXPECT_FALSE(reecrire_clients(
      cm.console, [](LigneClient&) { return true; }, [](std::vector<LigneClient>&) {}));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs::is_directory("donnee/client.txt"));
}

}  // namespace

namespace {

// Fields cut by the blocks a large file is read in, and files that grew
// after their size was taken (the buffer then grows): each field is read
// whole, and one byte past the bound is still refused.
TEST(LecteurChamps, ChampsAChevalSurLesBlocs) {
  struct Cas {
    const char* nom;
    std::size_t avant;     // bytes of small records before the long field
    std::size_t annoncee;  // the size the reader is told
    std::size_t longueur;  // of the long field, which reads as 5
    bool lu;               // within the bound
  };
  constexpr std::size_t BLOC = std::size_t{1} << 18;
  const Cas cas[] = {
      {"a cheval sur le premier bloc", BLOC - 1000, 0, LONGUEUR_MAX_CHAMP, true},
      {"commence au bord du bloc", BLOC - 2, 0, LONGUEUR_MAX_CHAMP, true},
      {"trop long a cheval", BLOC - 1000, 0, LONGUEUR_MAX_CHAMP + 1, false},
      {"fichier agrandi depuis", 6, 3, LONGUEUR_MAX_CHAMP, true},
      {"fichier agrandi, champ trop long", 6, 3, LONGUEUR_MAX_CHAMP + 1, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    // "1 " repeated, padded with blanks to `avant` bytes.
    std::string texte;
    int petits = 0;
    while (texte.size() + 2 <= c.avant) {
      texte += "1 ";
      ++petits;
    }
    texte.append(c.avant - texte.size(), ' ');
    const std::string longChamp = std::string(c.longueur - 1, '0') + "5";
    texte += longChamp + " 7 8\n";
    d.ecrire("donnee/client.txt", texte);
    const int fd = ::open("donnee/client.txt", O_RDONLY);
    ASSERT_GE(fd, 0);
    LecteurChamps lecteur(fd, c.annoncee == 0 ? texte.size() : c.annoncee);
    for (int i = 0; i < petits; ++i) {
      int un = 0;
      ASSERT_EQ(lecteur.lire(un), 1);
      ASSERT_EQ(un, 1);
    }
    int champs[3] = {};
    EXPECT_EQ(lecteur.lire(champs[0], champs[1], champs[2]), c.lu ? 3 : 0);
    if (c.lu) {
      EXPECT_EQ(champs[0], 5);
      EXPECT_EQ(champs[1], 7);
      EXPECT_EQ(champs[2], 8);
      int fin = 0;
      EXPECT_EQ(lecteur.lire(fin), EOF);
    }
    EXPECT_FALSE(lecteur.erreur());
  }
}

}  // namespace
