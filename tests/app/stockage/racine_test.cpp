// SPDX-License-Identifier: GPL-3.0-or-later
// The text storage over a data directory that is not the working
// directory's donnee/: the same session, the same bytes printed, and its
// files there only.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/disque/disque.h"
#include "app/disque/racine.h"
#include "app/interface/accueil.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\nzz\n";
// Customer 2 buys ten of article 1 and pays; then the manager saves.
const std::string ACHAT = "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n";
const std::string RESPONSABLE = "1\npatron\n12\n";

essai::Journal session(const std::string& saisie, const std::string& racine) {
  essai::ConsoleMemoire cm(saisie);
  essai::HorlogeSansAttente horloge;
  StockageTexte stockage(cm.console, horloge, disque_posix(), racine);
  EXPECT_EQ(demarrer(cm.console, stockage), 0);
  return cm.resultat();
}

TEST(RacineStockage, LesFichiersSontDansLeDossierDonne) {
  // The same data under the working directory's donnee/, and elsewhere.
  essai::DossierDonnees ailleurs;
  const fs::path donnees = ailleurs.racine() / "boutique" / "donnee";
  fs::create_directories(donnees);
  essai::DossierDonnees ici;
  for (const fs::path& d : {fs::path("donnee"), donnees}) {
    ici.ecrire((d / "articles.txt").string(), ARTICLES);
    ici.ecrire((d / "client.txt").string(), CLIENTS);
    ici.ecrire((d / "mdp.txt").string(), "sdwurq 3");
  }
  for (const std::string& saisie : {ACHAT, RESPONSABLE}) {
    SCOPED_TRACE(saisie);
    const essai::Journal attendu = session(saisie, "donnee");
    const essai::Journal obtenu = session(saisie, donnees.string());
    EXPECT_EQ(obtenu.sortie, attendu.sortie);
    EXPECT_EQ(obtenu.erreur, attendu.erreur);
    EXPECT_EQ(obtenu.ordre, attendu.ordre);
  }
  EXPECT_EQ(ici.lire((donnees / "client.txt").string()), ici.lire("donnee/client.txt"));
  EXPECT_EQ(ici.lire((donnees / "client.txt.bak").string()), CLIENTS);
  for (const char* nom : {"journal.txt", "evenements.txt", ".verrou"}) {
    EXPECT_TRUE(fs::exists(donnees / nom)) << nom;
  }
}

TEST(RacineStockage, SeulLeDossierDesDonneesChange) {
  DisqueRacine d(disque_posix(), "donnee", "/var/boutique/donnee");
  EXPECT_EQ(d.traduire("donnee"), "/var/boutique/donnee");
  EXPECT_EQ(d.traduire("donnee/client.txt"), "/var/boutique/donnee/client.txt");
  EXPECT_EQ(d.traduire("donnees/client.txt"), "donnees/client.txt");
  EXPECT_EQ(d.traduire("autre/donnee"), "autre/donnee");
  EXPECT_EQ(d.traduire("."), ".");
}

}  // namespace
