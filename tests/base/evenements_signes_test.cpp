// SPDX-License-Identifier: GPL-3.0-or-later
// The events log on the database: signed and closed daily as in the files,
// verified by --evenements with the key, its fingerprint and anchors.

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/evenements.h"
#include "app/core_logic/signature.h"
#include "base/grappe.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::Issue;

// Noon UTC is still the 10th in zones from UTC-12 to just short of UTC+12, so the date expected of
// the closure does not hang on the zone.
constexpr std::time_t LE_10_JANVIER = 1768046400;  // 2026-01-10 12:00 UTC

// Every run gets the signing key, and UTC as its zone, so that the days it closes do not depend on
// the machine's.
Issue drive(const essai::DossierDonnees& d, const std::vector<std::string>& arguments,
            const std::string& saisie = "") {
  return essai::lancerProgramme({.dossier = d.racine(),
                                 .arguments = arguments,
                                 .environnement = {"DRIVE_CLE=cle.pem", "TZ=UTC"},
                                 .saisie = saisie,
                                 .fluxSepares = true});
}

// One signed event is written to the files and imported, then a session adds three records: the
// closure, the login and the version. The rows are checked directly first, then through the
// report, and last after one of them is altered, which must come at the end because it breaks the
// chain for good.
TEST(BaseEvenements, SignesClosEtVerifies) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 10\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
    ReglagesJournal reglages;
    reglages.cle = "cle.pem";
    ASSERT_TRUE(ajouter_evenements(cm.console,
                                   {{TypeEvenement::ArticleAjoute, "article 7", "-", "prix 1.00"}},
                                   LE_10_JANVIER, attendre_vraiment, nullptr, reglages));
  }
  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  // Field 7 of a line, counted from 0, is its digest; its first 16 characters serve as an anchor
  // below.
  const std::string premiere =
      essai::champsDuJournal(d.lire("donnee/evenements.txt"))[0][7].substr(0, 16);
  const std::string uri = essai::grappe().nouvelleBase();
  const std::string base = "--base=" + uri;
  ASSERT_EQ(drive(d, {base, "--initialiser-base"}).statut, 0);

  // A manager's session today: the 10th closed, then its login and version.
  ASSERT_EQ(drive(d, {base}, "1\npatron\n12\n").statut, 0);
  // Position 1 is the imported event, so the closure of its day comes second.
  const std::string ligne =
      essai::grappe().sql(uri,
                          "SELECT convert_from(ligne, 'UTF8') FROM drive.journaux WHERE journal = "
                          "'evenements.txt' AND position = 2");
  std::vector<std::string> champs;
  // Cuts the line at each tab and keeps empty fields, so that the indexes below stay those of the
  // columns.
  for (std::size_t debut = 0;;) {
    const std::size_t tab = ligne.find('\t', debut);
    champs.push_back(ligne.substr(debut, tab - debut));
    // The last field has no tab after it: substr has already taken the rest of the line. Leaving
    // here matters, as npos + 1 wraps to 0 and the loop would start over.
    if (tab == std::string::npos) break;
    debut = tab + 1;
  }
  // Fatal on a mismatch, since the checks below index up to field 8.
  ASSERT_EQ(champs.size(), 9u) << ligne;
  EXPECT_EQ(champs[2], "CLOTURE_JOUR");
  EXPECT_EQ(champs[3], "2026-01-10");
  // The closure counts the day's single event, not itself.
  EXPECT_EQ(champs[5], "1 événements");
  // Field 8 is the signature of the digest in field 7.
  EXPECT_TRUE(cle.verifier(champs[7], champs[8]));
  const std::string quatrieme =
      essai::grappe().sql(uri,
                          "SELECT convert_from(ligne, 'UTF8') FROM drive.journaux WHERE journal = "
                          "'evenements.txt' AND position = 4");
  EXPECT_NE(quatrieme.find("\tVERSION_PROGRAMME\tdrive\t-\t"), std::string::npos) << quatrieme;

  {
    // Anchors of two lengths, 16 and 20 characters, are both matched as the start of a digest.
    const Issue r = drive(d, {"--evenements", "--empreinte-cle=" + cle.empreinte(),
                              "--ancre=" + premiere, "--ancre=" + champs[7].substr(0, 20), base});
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_EQ(r.erreur, "");
    EXPECT_NE(r.sortie.find("Clôtures du jour : 1.\nÉvénements signés : 4, vérifiés avec la clé "
                            "d'empreinte " +
                            cle.empreinte() +
                            ".\nJournal des événements intègre : 4 enregistrements, chaîne "
                            "vérifiée.\nAncre " +
                            premiere + " trouvée : événement 1.\nAncre " + champs[7].substr(0, 20) +
                            " trouvée : événement 2.\n"),
              std::string::npos)
        << r.sortie;
  }
  {
    // As long as the first anchor but matching no digest: the chain is intact, yet the report must
    // fail.
    const Issue r = drive(d, {"--evenements", "--ancre=" + std::string(16, 'e'), base});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreur,
              "\033[31mERREUR : Ancre eeeeeeeeeeeeeeee absente du journal des "
              "événements : il a été coupé avant elle ou réécrit.\033[0m\n");
  }
  // A row changed by hand: the closure's count.
  ASSERT_EQ(essai::grappe().sql(
                uri,
                "UPDATE drive.journaux SET ligne = convert_to(replace(convert_from(ligne, "
                "'UTF8'), '1 événements', '2 événements'), 'UTF8') WHERE journal = "
                "'evenements.txt' AND position = 2"),
            "");
  // The update changed the count but not the digest stored beside it, so the digest no longer fits
  // the line and record 2 is named.
  const Issue r = drive(d, {"--evenements", base});
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreur,
            "\033[31mERREUR : Journal des événements altéré à l'enregistrement 2 "
            "(empreinte).\033[0m\n");
}

}  // namespace
