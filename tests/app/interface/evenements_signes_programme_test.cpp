// SPDX-License-Identifier: GPL-3.0-or-later
// The signed events log through the built program: the key named by
// DRIVE_CLE signs every event and changes no screen; --evenements verifies
// with the key's fingerprint and anchors; a session stopped by a signal
// leaves an unsigned event the report accepts.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): the signals are POSIX

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/signature.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;
using essai::Issue;

// Customers 1 and 2 exist and 7 does not, so a session can add number 7 and log it as a new
// customer.
void donnees(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", "\t 10\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
}

// The key flag only names cle.pem in the environment; the file itself has to be created in the
// test's folder beforehand. The name is relative, so it is looked up from the folder the program
// starts in.
Issue drive(const DossierDonnees& d, const std::vector<std::string>& arguments,
            const std::string& saisie = "", bool cle = true) {
  essai::Lancement l;
  l.dossier = d.racine();
  l.arguments = arguments;
  l.saisie = saisie;
  // The tests compare standard output and standard error separately, which a combined capture
  // would not allow.
  l.fluxSepares = true;
  if (cle) l.environnement = {"DRIVE_CLE=cle.pem"};
  return essai::lancerProgramme(l);
}

// Manager interface, password, add customer 7, then save and leave: this logs three events, the
// login, the program version and the added customer.
constexpr const char* SESSION = "1\npatron\n8\n7\n12\n";

TEST(EvenementsSignesProgramme, SignesSansChangerLesEcrans) {
  DossierDonnees sans;
  donnees(sans);
  const Issue temoin = drive(sans, {}, SESSION, false);

  // A second folder gives the signed run the same starting data; in the first one customer 7 has
  // already been added.
  DossierDonnees d;
  donnees(d);
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
  }
  const Issue r = drive(d, {}, SESSION);
  // The run without a key is the reference: signing may change neither the exit status nor a
  // single byte on either stream.
  EXPECT_EQ(r.statut, temoin.statut);
  EXPECT_EQ(r.sortie, temoin.sortie);
  EXPECT_EQ(r.erreur, temoin.erreur);
  const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(lignes.size(), 3u);
  EXPECT_EQ(lignes[0][2], "CONNEXION_ACCEPTEE");
  EXPECT_EQ(lignes[1][2], "VERSION_PROGRAMME");
  EXPECT_EQ(lignes[1][5], DRIVE_VERSION);
  EXPECT_EQ(lignes[2][2], "CLIENT_AJOUTE");
  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  for (const auto& l : lignes) {
    // An unsigned event has eight fields, ending with its own hash at index 7. The signature comes
    // ninth and is checked against that hash.
    ASSERT_EQ(l.size(), 9u);
    EXPECT_TRUE(cle.verifier(l[7], l[8]));
  }
  // Anchors may be shortened to between 16 and 64 hexadecimal digits; this takes the shortest
  // length for event 1 and a longer one for event 3.
  const std::string a1 = lignes[0][7].substr(0, 16);
  const std::string a3 = lignes[2][7].substr(0, 32);
  const Issue v = drive(d, {"--evenements", "--empreinte-cle=" + cle.empreinte().substr(0, 16),
                            "--ancre=" + a3, "--ancre=" + a1});
  EXPECT_EQ(v.statut, 0) << v.erreur;
  EXPECT_EQ(v.erreur, "");
  // Only the end is compared, since the listing of events comes first. The anchors are answered in
  // command-line order, event 3 before event 1.
  EXPECT_TRUE(v.sortie.ends_with(
      "Événements signés : 3, vérifiés avec la clé d'empreinte " + cle.empreinte() +
      ".\nJournal des événements intègre : 3 enregistrements, chaîne "
      "vérifiée.\nAncre " +
      a3 + " trouvée : événement 3.\nAncre " + a1 + " trouvée : événement 1.\n"))
      << v.sortie;
  // The reports only read: no event of their own, no closure.
  const std::string avant = d.lire("donnee/evenements.txt");
  // The same command succeeds on the next line without the anchor, so the anchor alone causes the
  // failure.
  EXPECT_EQ(drive(d, {"-j", "--ancre=" + a1}).statut, 1);  // not the journal's
  EXPECT_EQ(drive(d, {"-j"}).statut, 0);
  EXPECT_EQ(d.lire("donnee/evenements.txt"), avant);
  // The key given on the command line; a foreign fingerprint refused.
  const Issue autre = drive(d, {"--evenements", "--cle-publique=donnee/journal.pub",
                                "--empreinte-cle=" + std::string(64, '0')});
  // The fingerprint is well formed, so the mismatch is a failed verification with status 1, not a
  // usage error with status 2.
  EXPECT_EQ(autre.statut, 1);
  EXPECT_EQ(autre.erreur,
            "\033[31mERREUR : La clé publique donnee/journal.pub n'a pas "
            "l'empreinte " +
                std::string(64, '0') + " (elle a " + cle.empreinte() + ").\033[0m\n");
}

TEST(EvenementsSignesProgramme, SessionArreteeParUnSignalAcceptee) {
  DossierDonnees d;
  donnees(d);
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
  }
  essai::Lancement l;
  l.dossier = d.racine();
  l.environnement = {"DRIVE_CLE=cle.pem"};
  essai::Processus s(l);
  s.taper("1\npatron\n");
  // Waiting for the menu ensures the login and version events are logged before the signal, which
  // makes the interruption the third event.
  ASSERT_TRUE(s.attendre("Vous choisissez: "));
  s.interrompre(SIGTERM);
  EXPECT_EQ(s.finir().signal, SIGTERM);
  const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(lignes.size(), 3u);
  EXPECT_EQ(lignes[2][2], "SESSION_INTERROMPUE");
  EXPECT_EQ(lignes[2].size(), 8u);  // a signal handler does not sign
  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  const Issue v = drive(d, {"--evenements", "--empreinte-cle=" + cle.empreinte()});
  EXPECT_EQ(v.statut, 0) << v.erreur;
  // The next session's events are signed again.
  ASSERT_EQ(drive(d, {}, "1\npatron\n12\n").statut, 0);
  EXPECT_EQ(essai::champsDuJournal(d.lire("donnee/evenements.txt")).back().size(), 9u);
  // The unsigned event now has signed ones after it, and the report still accepts the log.
  EXPECT_EQ(drive(d, {"--evenements", "--empreinte-cle=" + cle.empreinte()}).statut, 0);
}

TEST(EvenementsSignesProgramme, OptionsDesRapports) {
  DossierDonnees d;
  donnees(d);
  const std::string usage = "Essayez « drive --help ».\n";
  struct Cas {
    std::vector<std::string> arguments;
    std::string erreur;
  };
  const Cas cas[] = {
      {{"--ticket=1", "--ancre=0123456789abcdef"},
       "drive: l'option « --ancre » ne sert qu'avec --journal ou --evenements\n"},
      {{"--cle-publique=x.pub"},
       "drive: l'option « --cle-publique » ne sert qu'avec --journal ou --evenements\n"},
      {{"--evenements", "--ancre=0123456789abcdef", "--ancre=0123"},
       "drive: ancre invalide « 0123 » (16 à 64 chiffres hexadécimaux attendus)\n"},
  };
  for (const Cas& c : cas) {
    // The last argument differs in each case, so it is enough to identify the one that fails.
    SCOPED_TRACE(c.arguments.back());
    const Issue r = drive(d, c.arguments);
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.erreur, c.erreur + usage);
  }
  // Accepted with --evenements, where no key is: said so.
  const Issue r = drive(d, {"--evenements", "--empreinte-cle=0123456789abcdef"});
  // The option is valid here, hence status 1; no key was created in this folder, so there is
  // nothing to compare the fingerprint with.
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreur,
            "\033[31mERREUR : Aucune clé publique (donnee/journal.pub ou --cle-publique) dont "
            "vérifier l'empreinte.\033[0m\n");
}

}  // namespace
