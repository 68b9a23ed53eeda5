// SPDX-License-Identifier: GPL-3.0-or-later
// The Z and X reports on the database: the same text as on the files the
// database was made from, a Z's copies counted in its events log.
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "app/core_logic/journal.h"
#include "app/interface/commande_rapport_z.h"
#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "app/stockage/texte/stockage_texte.h"
#include "base/grappe.h"
#include "support/transcript.h"

namespace {

constexpr std::time_t LE_10_JANVIER = 1768046400;  // 2026-01-10 12:00 UTC
constexpr std::time_t JOUR = 86400;

// The report on `stockage`, its status and its text.
std::pair<int, std::string> imprimer(Stockage& stockage, essai::ConsoleMemoire& cm,
                                     const OptionsRapportJour& options) {
  // Truncated on each call, so the text returned is that of this report alone, even when the
  // previous one was longer.
  const int fd = ::open("rapport.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  SortieFd sortie(fd);
  const int statut = commande_rapport_jour(cm.console, stockage, sortie, options);
  // Closed before the file is read back, so that nothing of the report is still waiting to be
  // written.
  sortie.fermer();
  EXPECT_EQ(cm.resultat().erreur, "");
  return {statut, essai::lireFichier("rapport.txt")};
}

TEST(Base, RapportsZEtXCommeSurLesFichiers) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  d.ecrire("donnee/boutique.txt", "nom = Drive des Lilas\n");
  Panier panier;
  panier.reference[0] = 1;
  panier.quantite[0] = 2;
  panier.nbLignes = 1;
  DetailVente detail;
  // Two units at 3.25 make the 6.5 passed as the price of each sale below; 550 is a rate of 5.5 %.
  detail.prix[0] = 3.25f;
  detail.taux[0] = 550;
  // Two sales fall on 10 January, a minute apart, and the third on the next day, so a report on
  // the 10th must count 2 and not 3.
  for (const std::time_t quand : {LE_10_JANVIER, LE_10_JANVIER + 60, LE_10_JANVIER + JOUR}) {
    essai::ConsoleMemoire cm("");
    ASSERT_TRUE(ajouter_vente(
        cm.console,
        {.type = TypeVente::Paiement, .numeroClient = 2, .prix = 6.5f, .detail = &detail}, panier,
        quand));
  }
  // The database is made before any report is printed on the files. Made later, it would also take
  // in the event left by the files' Z, and its own first Z would come out as a duplicate.
  const std::string uri = essai::grappe().nouvelleBase();
  ASSERT_EQ(essai::lancerProgramme(
                {.dossier = d.racine(), .arguments = {"--base=" + uri, "--initialiser-base"}})
                .statut,
            0);
  // 11 January, 13:00 UTC, an hour after the last sale. Both storages share this clock, so a time
  // printed in the reports cannot make them differ.
  HorlogeFixe horloge(LE_10_JANVIER + JOUR + 3600);
  const OptionsRapportJour z{.jour = "2026-01-10"};
  // Without a day, the options ask for the X report.
  const OptionsRapportJour x{};
  essai::ConsoleMemoire fichiers("");
  StockageTexte texte(fichiers.console, horloge);
  const auto zFichiers = imprimer(texte, fichiers, z);
  const auto xFichiers = imprimer(texte, fichiers, x);
  ASSERT_EQ(zFichiers.first, 0);
  ASSERT_EQ(xFichiers.first, 0);
  EXPECT_NE(zFichiers.second.find("Ventes                                         2\n"),
            std::string::npos)
      << zFichiers.second;

  essai::ConsoleMemoire base("");
  StockagePostgresql stockage(base.console, horloge, uri.c_str());
  // Compares the status and the whole text at once, since both are in the returned pair.
  EXPECT_EQ(imprimer(stockage, base, z), zFichiers);
  EXPECT_EQ(imprimer(stockage, base, x), xFichiers);
  // The second Z of the same day on this database, hence the first duplicate.
  const auto copie = imprimer(stockage, base, z);
  EXPECT_EQ(copie.first, 0);
  EXPECT_NE(copie.second.find("DUPLICATA 1\n"), std::string::npos) << copie.second;
  // The lines are split on tabs: field 3 is the event's type, 4 the day and 6 original or
  // duplicate. Two rows come back for the two Z reports; the X printed between them adds none.
  EXPECT_EQ(essai::grappe().sql(uri,
                                "SELECT string_agg(split_part(t, E'\\t', 4) || ' ' || "
                                "split_part(t, E'\\t', 6), ',' ORDER BY position) FROM (SELECT "
                                "position, convert_from(ligne, 'UTF8') AS t FROM drive.journaux "
                                "WHERE journal = 'evenements.txt') e WHERE split_part(t, E'\\t', "
                                "3) = 'RAPPORT_Z_IMPRIME'"),
            "jour 2026-01-10 original,jour 2026-01-10 duplicata 1");
  // The program itself, through drive-base.
  const essai::Issue pasClos = essai::lancerProgramme({.dossier = d.racine(),
                                                       .arguments = {"--rapport-z=2026-01-09"},
                                                       .environnement = {"DRIVE_BASE=" + uri},
                                                       .fluxSepares = true});
  // The first sale is on the 10th, so the day before has no record to close: the program reports
  // it on the error stream and ends with status 1.
  EXPECT_EQ(pasClos.erreur,
            "drive: aucun enregistrement le 2026-01-09 : cette journée n'a pas de clôture\n");
  EXPECT_EQ(pasClos.statut, 1);
}

}  // namespace
