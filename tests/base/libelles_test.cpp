// SPDX-License-Identifier: GPL-3.0-or-later
// The names and the shop in the database: imported by --initialiser-base,
// given back byte for byte by --exporter, replaced by an import in one
// transaction, and moved out of the whole files an older schema kept.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/stockage/postgresql/connexion.h"
#include "app/stockage/postgresql/schema_libelles.h"
#include "base/grappe.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::Issue;

// The spacing is part of the data: after a refused import the exported file is compared with these
// bytes, so a changed space here must match what the program writes.
constexpr char ARTICLES[] = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
// A line that cannot be read, and no newline at the end.
constexpr char LIBELLES[] = "1\t5.5\tLait demi-écrémé\n2\t99\tTrop\n2\t20\tVin";
// The leading comment line has to survive too: the export is compared byte for byte, even after a
// catalogue import that replaces the other two files.
constexpr char BOUTIQUE[] =
    "# La boutique\nnom = Drive des Lilas\nadresse = 12 rue des Lilas\ncagnotte = paiement\n";
// Article 8 has neither a name nor a rate, so an import of these rows counts 2 articles but only 1
// name. Weights, volumes and prices use the decimal comma: 1,10 comes back as 1.10 in
// articles.txt.
constexpr char NEUF[] = "référence;libellé;poids;volume;prix;tva\n7;Sel;1;1;1,10;5,5\n8;;2;2;2;\n";

// The two output streams are kept apart so that a test can compare the error text exactly. The run
// is given at most 60 seconds.
Issue drive(const fs::path& dossier, const std::vector<std::string>& arguments,
            const std::string& saisie = "") {
  return essai::lancerProgramme({.dossier = dossier,
                                 .arguments = arguments,
                                 .saisie = saisie,
                                 .fluxSepares = true,
                                 .delaiMaxSecondes = 60});
}

// Maps each file name to its raw bytes, so comparing two of these maps catches a missing file, an
// extra one and a changed byte alike.
std::map<std::string, std::string> fichiers(const fs::path& dossier) {
  std::map<std::string, std::string> r;
  for (const fs::directory_entry& f : fs::directory_iterator(dossier)) {
    // Left out of the map, so that its presence in only one of the compared directories makes no
    // difference.
    if (f.path().filename() == ".verrou") continue;
    std::ifstream flux(f.path(), std::ios::binary);
    r[f.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
  }
  return r;
}

// A shop with both files, as a database.
std::string baseDe(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
  d.ecrire("donnee/libelles.txt", LIBELLES);
  d.ecrire("donnee/boutique.txt", BOUTIQUE);
  std::string uri = essai::grappe().nouvelleBase();
  const Issue init = drive(d.racine(), {"--base=" + uri, "--initialiser-base"});
  // These checks are EXPECT, not ASSERT: a fatal assertion returns without a value, which a
  // function returning a string cannot do. A failed initialisation is therefore reported, and the
  // test still goes on with the URI.
  EXPECT_EQ(init.erreur, "");
  EXPECT_EQ(init.statut, 0);
  return uri;
}

TEST(BaseLibelles, ImportesPuisRendusOctetPourOctet) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  // Kept in their tables, not as whole files.
  EXPECT_EQ(essai::grappe().sql(uri,
                                "SELECT count(*) FROM drive.fichiers WHERE nom IN "
                                "('libelles.txt', 'boutique.txt')"),
            "0");
  // Rates are stored in hundredths of a percent: 5.5 becomes 550 and 20 becomes 2000. The line
  // with the rate 99 cannot be read as a name, so it must not appear among the rows that have a
  // reference.
  EXPECT_EQ(
      essai::grappe().sql(uri,
                          "SELECT string_agg(reference || ':' || taux, ',' ORDER BY position) FROM "
                          "drive.libelles WHERE reference IS NOT NULL"),
      "1:550,2:2000");
  const Issue exp = drive(d.racine(), {"--base=" + uri, "--exporter=copie"});
  EXPECT_EQ(exp.erreur, "");
  EXPECT_EQ(exp.statut, 0);
  // The unreadable line of libelles.txt and its missing final newline must both come back for this
  // to hold.
  EXPECT_EQ(fichiers(d.racine() / "copie/donnee"), fichiers(d.racine() / "donnee"));
  // A shop without them gets none back.
  DossierDonnees sans;
  sans.ecrire("donnee/articles.txt", ARTICLES);
  sans.ecrire("donnee/client.txt", "");
  sans.ecrire("donnee/mdp.txt", "sdwurq 3");
  const std::string autre = essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(sans.racine(), {"--base=" + autre, "--initialiser-base"}).statut, 0);
  // Fatal on purpose: had the export failed, the two files below would be absent as well and their
  // checks would pass for the wrong reason.
  ASSERT_EQ(drive(sans.racine(), {"--base=" + autre, "--exporter=copie"}).statut, 0);
  EXPECT_FALSE(sans.existe("copie/donnee/libelles.txt"));
  EXPECT_FALSE(sans.existe("copie/donnee/boutique.txt"));
}

// The import and the export through the database, as on the files.
TEST(BaseLibelles, ImportEtExportDuCatalogue) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  const Issue exporte = drive(d.racine(), {"--base=" + uri, "--exporter-catalogue=cat.csv"});
  EXPECT_EQ(exporte.statut, 0);
  // The unreadable line is only a warning and the status stays 0. Article 2 still gets its name,
  // Vin, from the readable line that follows.
  EXPECT_EQ(exporte.erreur,
            "Attention : libelles.txt : ligne 2 illisible (taux de TVA invalide), elle est "
            "ignorée.\n");
  // The CSV starts with a UTF-8 byte order mark, ends its lines with CRLF and uses decimal commas,
  // unlike the files in donnee/.
  EXPECT_EQ(d.lire("cat.csv"),
            "\xEF\xBB\xBFréférence;libellé;poids;volume;prix;tva\r\n"
            "1;Lait demi-écrémé;1,50;2,00;3,25;5,5\r\n"
            "2;Vin;12,00;40,00;24,90;20\r\n");
  d.ecrire("neuf.csv", NEUF);
  // A bad row changes nothing.
  d.ecrire("faux.csv", std::string(NEUF) + "9;Poivre;1;1;1;40\n");
  const Issue refuse =
      drive(d.racine(), {"--base=" + uri, "--importer-catalogue=faux.csv"}, "patron\n");
  EXPECT_EQ(refuse.statut, 1);
  EXPECT_EQ(refuse.erreur,
            "\033[31mERREUR : faux.csv, ligne 4, colonne 6 (tva) : taux de TVA invalide « 40 » ; "
            "rien n'a été modifié.\033[0m\n");
  const Issue r = drive(d.racine(), {"--base=" + uri, "--importer-catalogue=neuf.csv"}, "patron\n");
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.statut, 0);
  EXPECT_TRUE(r.sortie.ends_with("Catalogue importé de neuf.csv : 2 articles, 1 libellés.\n"))
      << r.sortie;
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri, "--exporter=copie"}).statut, 0);
  // The import replaces the catalogue instead of merging into it: articles 1 and 2 are gone.
  EXPECT_EQ(d.lire("copie/donnee/articles.txt"),
            "\t 7\t  1.00\t 1.00\t 1.10\n\t 8\t  2.00\t 2.00\t 2.00\n");
  // The old names went with their articles, the unreadable line included. Article 8 has no name
  // and no rate, so it gets no line.
  EXPECT_EQ(d.lire("copie/donnee/libelles.txt"), "7\t5.5\tSel\n");
  EXPECT_EQ(d.lire("copie/donnee/boutique.txt"), BOUTIQUE);
  EXPECT_NE(d.lire("copie/donnee/evenements.txt").find("\tCATALOGUE_IMPORTE\tneuf.csv\t"),
            std::string::npos);
  // A customer session buys from the new catalogue.
  const Issue achat = drive(d.racine(), {"--base=" + uri}, "2\n1\n0\n100\n100\n2\n9\n0\n");
  EXPECT_NE(achat.sortie.find("\t 7\t"), std::string::npos) << achat.sortie;
}

// A manager session on the database holds the import off.
TEST(BaseLibelles, ImportPendantUneSessionResponsable) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  d.ecrire("neuf.csv", NEUF);
  essai::Processus responsable({.dossier = d.racine(), .arguments = {"--base=" + uri}});
  responsable.taper("1\npatron\n");
  // Waiting for the menu matters: without it the import could start before the manager session has
  // taken hold of the data, and would then not be refused.
  ASSERT_TRUE(responsable.attendre("Vous choisissez: "));
  const Issue r = drive(d.racine(), {"--base=" + uri, "--importer-catalogue=neuf.csv"}, "patron\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreur, "Les données sont utilisées par une autre session. Réessayez plus tard.\n");
  // The session is ended before the export, so the files checked below also show that leaving it
  // changed neither the articles nor the names.
  responsable.taper("12\n");
  EXPECT_EQ(responsable.finir().statut, 0);
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri, "--exporter=copie"}).statut, 0);
  EXPECT_EQ(d.lire("copie/donnee/articles.txt"), ARTICLES);
  EXPECT_EQ(d.lire("copie/donnee/libelles.txt"), LIBELLES);
}

// An older schema kept the two files whole: the migration's part for them
// moves them into their tables.
TEST(BaseLibelles, MigrationDesFichiersEntiers) {
  EXIGER_GRAPPE();
  DossierDonnees d;
  const std::string uri = baseDe(d);
  // Puts the database back in the older state: the three tables go, and libelles.txt returns as
  // one whole row of drive.fichiers. Its content is a readable line, then "abc" with no newline.
  // No boutique.txt is put back.
  ASSERT_EQ(essai::grappe().sql(uri,
                                "DROP TABLE drive.textes, drive.libelles, drive.boutique; "
                                "INSERT INTO drive.fichiers VALUES ('libelles.txt', 420, "
                                "convert_to(E'3\\t20\\tBi\\u00e8re\\nabc', 'UTF8'))"),
            "");
  postgresql::Connexion connexion;
  std::string erreur;
  ASSERT_TRUE(connexion.ouvrir(uri.c_str(), erreur)) << erreur;
  // The test opens and commits the transaction around migrerLibelles itself, and the separate
  // connections used below see the moved rows only once COMMIT has succeeded.
  ASSERT_TRUE(connexion.executer("BEGIN").ok());
  ASSERT_TRUE(postgresql::migrerLibelles(connexion, erreur)) << erreur;
  ASSERT_TRUE(connexion.executer("COMMIT").ok());
  EXPECT_EQ(essai::grappe().sql(uri,
                                "SELECT count(*) FROM drive.fichiers WHERE nom = "
                                "'libelles.txt'"),
            "0");
  ASSERT_EQ(drive(d.racine(), {"--base=" + uri, "--exporter=copie"}).statut, 0);
  // The line that is not a name survives the move, still without a final newline.
  EXPECT_EQ(d.lire("copie/donnee/libelles.txt"), "3\t20\tBière\nabc");
  // The shop's table was dropped and no whole file stood in for it, so there is nothing to export.
  EXPECT_FALSE(d.existe("copie/donnee/boutique.txt"));
}

}  // namespace
