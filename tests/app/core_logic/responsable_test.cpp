// SPDX-License-Identifier: GPL-3.0-or-later
// The password file and its Caesar shift.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/core_logic/responsable.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
namespace fs = std::filesystem;

struct CasDecalage {
  const char* mot;
  int decalage;
  const char* attendu;
};

TEST(ChiffrementCesar, LettresAvanceesDansLeurCasseSeulement) {
  const CasDecalage cas[] = {
      {"abcxyz", 3, "defabc"},
      {"ZzAa", 1, "AaBb"},
      {"Motdepasse", 0, "Motdepasse"},
      {"Motdepasse", 26, "Motdepasse"},
      {"Motdepasse", 52, "Motdepasse"},
      {"abc", 27, "bcd"},
      // Digits, punctuation and the bytes of an accented letter stay.
      {"a1b-\xc3\xa9z", 1,
       "b1c-\xc3\xa9"
       "a"},
      // The largest shift that keeps every letter a letter: 2147483622 % 26 is 24.
      {"azAZ", 2147483622, "yxYX"},
      // Past it the 32-bit sum wraps to negative values for 'b' (to INT_MIN,
      // remainder -24) and 'z' (INT_MIN + 24, remainder 0); 'a' gives 23.
      {"abzB", 2147483647, "xIa)"},
      // A negative shift from a hand-edited file: remainders from -25 to 0.
      {"adeA", -3, "^ab>"},
      {"a", -1, "`"},
      {"z", -25, "a"},
      {"z", -26, "`"},
      {"", 5, ""},
  };
  for (const CasDecalage& c : cas) {
    std::string mot = c.mot;
    chiffrementCesar(mot, c.decalage);
    EXPECT_EQ(mot, c.attendu) << c.mot << " " << c.decalage;
    std::string autre = c.mot;
    dechiffrerCesar(autre, c.decalage);  // also forward
    EXPECT_EQ(autre, c.attendu) << c.mot << " " << c.decalage;
  }
}

struct CasFichier {
  const char* contenu;  // nullptr: no file
  const char* tape;
  int resultat;
};

TEST(DecodageMDP, MotTapeDecaleCompareAuMotStocke) {
  const CasFichier cas[] = {
      {"vhfuhw 3", "secret", 0},      {"vhfuhw 3\n", "secret", 0},
      {"vhfuhw\n\n3\n", "secret", 0}, {"  vhfuhw  +3 et la suite", "secret", 0},
      {"^ab -3", "ade", 0},           {"secret 26", "secret", 0},
      {"vhfuhw 3", "Secret", -2},     {"vhfuhw 3", "secrets", -2},
      {"vhfuhw 3", "secre", -2},      {"vhfuhw 3", "vhfuhw", -2},
      {nullptr, "secret", -1},        {"", "secret", -1},
      {"   \n", "secret", -1},        {"vhfuhw", "vhfuhw", -1},
      {"vhfuhw trois", "secret", -1},
  };
  for (const CasFichier& c : cas) {
    DossierDonnees d;
    if (c.contenu != nullptr) d.ecrire("donnee/mdp.txt", c.contenu);
    std::string mot = c.tape;
    EXPECT_EQ(decodageMDP(mot), c.resultat)
        << (c.contenu != nullptr ? c.contenu : "(absent)") << " / " << c.tape;
  }
  DossierDonnees d;
  d.ecrire("donnee/mdp.txt", "vhfuhw 3");
  std::string mot = "secret";
  decodageMDP(mot);
  EXPECT_EQ(mot, "vhfuhw");  // left shifted
  fs::remove("donnee/mdp.txt");
  fs::create_directory("donnee/mdp.txt");
  EXPECT_EQ(decodageMDP(mot), -1);
}

TEST(EnregistrerMotDePasse, FichierExactSansFinDeLigneEtPrive) {
  const CasDecalage cas[] = {
      {"secret", 3, "vhfuhw 3"},
      {"Abc9z", 0, "Abc9z 0"},
      {"Abc", 52, "Abc 52"},
      {"azAZ", 2147483622, "yxYX 2147483622"},
  };
  bool ancienLisible = false;
  for (const CasDecalage& c : cas) {
    DossierDonnees d;
    // A readable password file left by hand becomes private at the change.
    if ((ancienLisible = !ancienLisible)) {
      d.ecrire("donnee/mdp.txt", "abc 1");
      fs::permissions("donnee/mdp.txt", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
    }
    ConsoleMemoire cm("");
    std::string mot = c.mot;
    EXPECT_EQ(enregistrerMotDePasse(cm.console, mot, c.decalage), 0);
    essai::verifier(cm.resultat(), {});
    EXPECT_EQ(d.lire("donnee/mdp.txt"), c.attendu);
    EXPECT_EQ(mot + " " + std::to_string(c.decalage), c.attendu);
    EXPECT_EQ(fs::status("donnee/mdp.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(EnregistrerMotDePasse, EchecSignaleEtAncienFichierIntact) {
  DossierDonnees d;
  // The disk fills up mid-write.
  d.ecrire("donnee/mdp.txt", "bcd 1");
  ConsoleMemoire cm("");
  std::string mot = "nouveau";
  int r = 0;
  {
    essai::LimiteTailleFichiers disquePlein(4);
    r = enregistrerMotDePasse(cm.console, mot, 2);
  }
  EXPECT_EQ(r, -1);
  essai::verifier(cm.resultat(), e("Erreur lors de l'ouverture du fichier.\n"));
  EXPECT_EQ(mot, "nouveau");  // not shifted
  EXPECT_EQ(d.lire("donnee/mdp.txt"), "bcd 1");
  std::vector<std::string> noms;
  for (const auto& f : fs::directory_iterator("donnee")) noms.push_back(f.path().filename());
  EXPECT_EQ(noms, std::vector<std::string>{"mdp.txt"});  // no temporary file left

  // The password file's place is taken by a directory.
  fs::remove("donnee/mdp.txt");
  fs::create_directory("donnee/mdp.txt");
  ConsoleMemoire cm2("");
  EXPECT_EQ(verifModifMDP(cm2.console, mot, "nouveau", 2), -1);
  essai::verifier(cm2.resultat(), e("Erreur lors de l'ouverture du fichier.\n"));
  EXPECT_TRUE(fs::is_directory("donnee/mdp.txt"));
}

// A password file that could not be read at login is not replaced either.
TEST(EnregistrerMotDePasse, FichierHorsBornesNonRemplace) {
  const struct {
    const char* nom;
    std::function<void()> preparer;
  } cas[] = {
      {"lien vers /dev/zero", [] { fs::create_symlink("/dev/zero", "donnee/mdp.txt"); }},
      {"plus de 64 Kio",
       [] { std::ofstream("donnee/mdp.txt") << std::string(65535, 'b') << " 1"; }},
      {"tube nommé", [] { ::mkfifo("donnee/mdp.txt", 0600); }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    c.preparer();
    const auto avant = fs::symlink_status("donnee/mdp.txt");
    const bool fichier = fs::is_regular_file(avant);
    const auto taille = fichier ? fs::file_size("donnee/mdp.txt") : 0;
    ConsoleMemoire cm("");
    std::string mot = "nouveau";
    EXPECT_EQ(enregistrerMotDePasse(cm.console, mot, 2), -1);
    essai::verifier(cm.resultat(), e("Erreur lors de l'ouverture du fichier.\n"));
    EXPECT_EQ(fs::symlink_status("donnee/mdp.txt").type(), avant.type());
    if (fichier) {
      EXPECT_EQ(fs::file_size("donnee/mdp.txt"), taille);
    }
  }
}

// Words up to the console's bound are compared whole; the file's bound is
// 64 KiB, its word and shift included.
TEST(DecodageMDP, LongsMotsALaBorne) {
  const std::string mot(65534, 's');
  const struct {
    std::string contenu;
    std::string tape;
    int resultat;
  } cas[] = {
      {mot + " 0", mot, 0},
      {mot + " 0", mot + "s", -2},
      {mot + " 0", mot.substr(1), -2},
      {mot + "s 0", mot + "s", -1},  // one byte over: unreadable
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.contenu.size());
    DossierDonnees d;
    d.ecrire("donnee/mdp.txt", c.contenu);
    std::string tape = c.tape;
    EXPECT_EQ(decodageMDP(tape), c.resultat);
  }
}

TEST(VerifModifMDP, ConfirmationDifferenteRienNEstEcrit) {
  DossierDonnees d;
  d.ecrire("donnee/mdp.txt", "bcd 1");
  for (const char* confirmation : {"Secret", "secre", "secrets"}) {
    ConsoleMemoire cm("");
    std::string mot = "secret";
    EXPECT_EQ(verifModifMDP(cm.console, mot, confirmation, 3), -1) << confirmation;
    essai::verifier(cm.resultat(), e("\tLes mot de passe ne sont pas identiques !\n"));
    EXPECT_EQ(mot, "secret");
  }
  EXPECT_EQ(d.lire("donnee/mdp.txt"), "bcd 1");
  ConsoleMemoire cm("");
  std::string mot = "secret";
  EXPECT_EQ(verifModifMDP(cm.console, mot, "secret", 3), 0);
  EXPECT_EQ(d.lire("donnee/mdp.txt"), "vhfuhw 3");
}

}  // namespace
