// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a pseudo-terminal: typed passwords are never shown.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): the signals are POSIX

#include <string>

#include <gtest/gtest.h>

#include "support/processus.h"
#include "support/transcript.h"

namespace {

TEST(TerminalResp, LesMotsDePasseNeSAffichentJamais) {
  essai::DossierDonnees d;
  d.ecrire("donnee/mdp.txt", "Klerx 3");  // "Hibou"
  d.ecrire("donnee/articles.txt", "");
  d.ecrire("donnee/client.txt", "");
  essai::Terminal t({.dossier = d.racine()});
  if (t.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.pret());
  ASSERT_TRUE(t.attendre("Vous choisissez l'interface n°: "));
  t.taper("1\n");
  ASSERT_TRUE(t.attendre("Entrer le mot de passe responsable : "));
  t.taper("Hibou\n");
  ASSERT_TRUE(t.attendre("Vous choisissez: "));
  t.taper("11\n");
  ASSERT_TRUE(t.attendre("sinon entrez 1"));
  t.taper("0\n");
  ASSERT_TRUE(t.attendre("SEULEMENT DES LETTRES\r\n\t"));
  t.taper("Chouette\n");
  ASSERT_TRUE(t.attendre("Veuillez entrer à nouveau le mot de passe.\r\n\t"));
  t.taper("Chouette\n");
  ASSERT_TRUE(t.attendre("décalage\r\n"));
  t.taper("2\n");
  ASSERT_TRUE(t.attendre("Vous choisissez: "));
  t.taper("12\n");
  EXPECT_EQ(t.finir(), 0);

  EXPECT_EQ(t.ecran.find("Hibou"), std::string::npos) << t.ecran;
  EXPECT_EQ(t.ecran.find("Chouette"), std::string::npos) << t.ecran;
  // The rest of the dialogue is echoed; after each hidden word the program
  // itself starts a new line.
  EXPECT_NE(t.ecran.find("n°: 1\r\nVous avez choisi"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("responsable : \r\n+----"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("Vous choisissez: 11\r\n"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("entrez 1\r\n0\r\n"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("LETTRES\r\n\t\r\nVeuillez entrer à nouveau"), std::string::npos)
      << t.ecran;
  EXPECT_NE(t.ecran.find("passe.\r\n\t\r\n\t Veuillez entrer le nouveau décalage\r\n2\r\n"),
            std::string::npos)
      << t.ecran;
  EXPECT_NE(t.ecran.find("\t Mot de passe modifié !\r\n"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("Vous choisissez: 12\r\nSauvegarde des articles"), std::string::npos)
      << t.ecran;
  EXPECT_EQ(d.lire("donnee/mdp.txt"), "Ejqwgvvg 2");
}

TEST(TerminalResp, EchoRevientQuandLaSaisieFinitSurLeMotDePasse) {
  essai::DossierDonnees d;
  d.ecrire("donnee/mdp.txt", "Klerx 3");
  essai::Terminal t({.dossier = d.racine()});
  if (t.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.pret());
  ASSERT_TRUE(t.attendre("Vous choisissez l'interface n°: "));
  t.taper("1\n");
  ASSERT_TRUE(t.attendre("Entrer le mot de passe responsable : "));
  EXPECT_FALSE(t.echo());
  t.taper("\x04");  // end of input at the start of a line
  ASSERT_TRUE(t.attendre("Fin de la saisie, le programme s'arrête sans enregistrer.\r\n"));
  EXPECT_TRUE(t.echo());
  EXPECT_EQ(t.finir(), 0);
}

// A stop signal at a hidden prompt: the terminal echoes again, the program
// says it stops and ends by that very signal, and no file has changed.
TEST(TerminalResp, SignalDArretRendLEchoEtFinitParCeSignal) {
  const struct {
    const char* nom;
    int signal;
    const char* touche;  // typed, or nothing when the signal is sent
  } cas[] = {
      {"Ctrl-C", SIGINT, "\x03"},
      {"Ctrl-\\", SIGQUIT, "\x1c"},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::DossierDonnees d;
    d.ecrire("donnee/mdp.txt", "Klerx 3");
    d.ecrire("donnee/client.txt", "1 0.00 0\n");
    essai::Terminal t({.dossier = d.racine()});
    if (t.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    ASSERT_TRUE(t.pret());
    ASSERT_TRUE(t.attendre("Vous choisissez l'interface n°: "));
    t.taper("1\n");
    ASSERT_TRUE(t.attendre("Entrer le mot de passe responsable : "));
    ASSERT_FALSE(t.echo());
    if (c.touche != nullptr) {
      t.taper(c.touche);
    } else {
      t.envoyer(c.signal);
    }
    EXPECT_TRUE(t.attendre("\r\nInterruption : le programme s'arrête sans enregistrer.\r\n"))
        << t.ecran;
    EXPECT_EQ(t.finir(), -1);
    EXPECT_EQ(t.signalDeFin, c.signal);
    EXPECT_TRUE(t.echo());
    EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
    EXPECT_EQ(d.lire("donnee/mdp.txt"), "Klerx 3");
  }
}

}  // namespace
