// SPDX-License-Identifier: GPL-3.0-or-later
// A pot changed in the database outside the till: logged once at the
// customer's next session start and warned by the journal's report; the
// manager's acts on that number are not flagged.
#include <string>

#include <gtest/gtest.h>

#include "base/grappe.h"
#include "support/dossier.h"
#include "support/processus.h"

namespace {

struct MagasinEnBase {
  essai::DossierDonnees d;
  std::string uri;
  // The checks here are EXPECT, since ASSERT returns from the function and a constructor can't use
  // it: after a failed step the test is marked failed but still runs on.
  MagasinEnBase() {
    d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n");
    d.ecrire("donnee/client.txt", "2 12.50 0\n");
    d.ecrire("donnee/mdp.txt", "sdwurq 3");
    uri = essai::grappe().nouvelleBase();
    EXPECT_EQ(essai::lancerProgramme(
                  {.dossier = d.racine(), .arguments = {"--base=" + uri, "--initialiser-base"}})
                  .statut,
              0);
    // 2 Lait and a Vin rouge, 10.00 of the pot spent, 3.14 credited: 5.64.
    const essai::Issue achat = drive({}, "2\n2\n0\n1000\n1000\n3\n1\n2\n3\n2\n1\n9\n1\n10\n");
    EXPECT_EQ(achat.statut, 0) << achat.erreur;
  }
  // The database is named through the environment, so `arguments` holds only what a test adds.
  // Separate streams let `erreur` be matched without the screens' text.
  essai::Issue drive(std::vector<std::string> arguments, std::string saisie) const {
    return essai::lancerProgramme({.dossier = d.racine(),
                                   .arguments = std::move(arguments),
                                   .environnement = {"DRIVE_BASE=" + uri},
                                   .saisie = std::move(saisie),
                                   .fluxSepares = true,
                                   .delaiMaxSecondes = 60});
  }
  // Fields 4 to 6 of each matching event, joined by ';' in journal order. A second report would
  // lengthen the string, and coalesce turns the NULL of no match into "".
  std::string signalements() const {
    return essai::grappe().sql(
        uri,
        "SELECT coalesce(string_agg(split_part(convert_from(ligne, 'UTF8'), E'\\t', 4) || ' | ' "
        "|| split_part(convert_from(ligne, 'UTF8'), E'\\t', 5) || ' | ' || "
        "split_part(convert_from(ligne, 'UTF8'), E'\\t', 6), ';' ORDER BY position), '') FROM "
        "drive.journaux WHERE journal = 'evenements.txt' AND split_part(convert_from(ligne, "
        "'UTF8'), E'\\t', 3) = 'CAGNOTTE_MODIFIEE_HORS_CAISSE'");
  }
};

TEST(Base, CagnotteModifieeHorsCaisse) {
  EXIGER_GRAPPE();
  MagasinEnBase m;
  EXPECT_EQ(essai::grappe().sql(m.uri, "SELECT cagnotte::text FROM drive.clients WHERE numero = 2"),
            "5.64");
  // Written straight to the table, this leaves record 1 at 5.64.
  essai::grappe().sql(m.uri, "UPDATE drive.clients SET cagnotte = 20 WHERE numero = 2");
  // Sessions cut short at the budget record nothing: the second finds it told.
  for (int i = 0; i < 2; ++i) m.drive({}, "2\n2\n");
  EXPECT_EQ(m.signalements(), "client 2 | cagnotte 5.64 enregistrement n°1 | cagnotte 20.00");
  const essai::Issue j = m.drive({"--journal"}, "");
  EXPECT_EQ(j.statut, 0) << j.erreur;
  EXPECT_NE(j.erreur.find("Attention : la cagnotte du client 2 a été modifiée hors caisse : 5.64 "
                          "euros au journal (enregistrement 1), 20.00 euros dans "),
            std::string::npos)
      << j.erreur;
}

TEST(Base, CagnotteDuNumeroRedonneNonSignalee) {
  EXIGER_GRAPPE();
  MagasinEnBase m;
  const essai::Issue resp = m.drive({}, "1\npatron\n10\n2\n0\n8\n2\n12\n");
  ASSERT_EQ(resp.statut, 0) << resp.erreur;
  EXPECT_EQ(essai::grappe().sql(m.uri, "SELECT cagnotte::text FROM drive.clients WHERE numero = 2"),
            "0.00");
  // Without this customer session, the empty result below would prove nothing: the pot is 0.00
  // against 5.64 in record 1.
  m.drive({}, "2\n2\n");
  EXPECT_EQ(m.signalements(), "");
}

}  // namespace
