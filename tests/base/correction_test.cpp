// SPDX-License-Identifier: GPL-3.0-or-later
// `drive --corriger` on the database: the counter-entry and the pot in one
// transaction, as a checkout's.
#include <string>

#include <gtest/gtest.h>

#include "base/grappe.h"
#include "support/dossier.h"
#include "support/processus.h"

namespace {

// Plays one sale through its whole life on a fresh database: bought, cancelled by a counter-entry,
// reprinted, then refused a second cancellation. Each step relies on the rows left by the one
// before, so their order matters.
TEST(Base, CorrectionDeToutUneVente) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n");
  d.ecrire("donnee/libelles.txt", "1\t5.5\tLait\n2\t20\tVin rouge\n");
  d.ecrire("donnee/client.txt", "2 12.50 0\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  const std::string uri = essai::grappe().nouvelleBase();
  ASSERT_EQ(essai::lancerProgramme(
                {.dossier = d.racine(), .arguments = {"--base=" + uri, "--initialiser-base"}})
                .statut,
            0);
  // Names the database through DRIVE_BASE, while the purchase below uses --base: both must reach
  // the same rows. Output and errors are kept apart so that each can be checked alone.
  const auto drive = [&](const char* option, const char* saisie) {
    return essai::lancerProgramme({.dossier = d.racine(),
                                   .arguments = {option},
                                   .environnement = {"DRIVE_BASE=" + uri},
                                   .saisie = saisie,
                                   .fluxSepares = true,
                                   .delaiMaxSecondes = 60});
  };
  // 2 Lait and a Vin rouge, 10.00 of the pot spent, 3.14 credited.
  const essai::Issue achat =
      essai::lancerProgramme({.dossier = d.racine(),
                              .arguments = {"--base=" + uri},
                              .saisie = "2\n2\n0\n1000\n1000\n3\n1\n2\n3\n2\n1\n9\n1\n10\n",
                              .fluxSepares = true,
                              .delaiMaxSecondes = 60});
  ASSERT_EQ(achat.statut, 0) << achat.erreur;
  // Sale: 2 x 3.25 + 24.90 = 31.40, a tenth of it credited: 12.50 - 10.00 + 3.14 = 5.64.
  const std::string pot = "SELECT cagnotte::text FROM drive.clients WHERE numero = 2";
  EXPECT_EQ(essai::grappe().sql(uri, pot), "5.64");
  // The correction undoes both movements of the pot: 5.64 + 10.00 - 3.14 = 12.50.
  const essai::Issue r = drive("--corriger=1", "patron\n1\n");
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.sortie.find("Correction enregistrée : ticket n° 2 (drive --ticket=2).\n"
                          "Cagnotte du client 2 : 12.50 € (avant : 5.64 €).\n"),
            std::string::npos)
      << r.sortie;
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(essai::grappe().sql(uri, pot), "12.50");
  // A journal line is stored as bytes, hence convert_from before its third tab-separated field can
  // be read. Position 1 is the sale itself.
  EXPECT_EQ(essai::grappe().sql(uri,
                                "SELECT split_part(convert_from(ligne, 'UTF8'), E'\\t', 3) FROM "
                                "drive.journaux WHERE journal = 'journal.txt' AND position = 2"),
            "CORRECTION");
  const essai::Issue ticket = drive("--ticket=2", "");
  EXPECT_EQ(ticket.statut, 0) << ticket.erreur;
  EXPECT_NE(ticket.sortie.find("Ce ticket corrige le ticket n° 1\n"), std::string::npos);
  // Only the password is typed this time: the refusal comes before any other answer is needed.
  const essai::Issue encore = drive("--corriger=1", "patron\n");
  EXPECT_EQ(encore.statut, 1);
  EXPECT_EQ(encore.erreur, "drive: la vente n°1 est déjà entièrement corrigée\n");
}

}  // namespace
