// SPDX-License-Identifier: GPL-3.0-or-later
// The same whole sessions over both storages: every byte on both streams, in
// order, and the data afterwards (the database written back as files) equal.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/commandes.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "app/stockage/texte/stockage_texte.h"
#include "base/grappe.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::Journal;

constexpr char ARTICLES[] =
    "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n\t 3\t  0.75\t 1.00\t 1.99\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n3 5.00 1\n4 15.19 0\n";

// 2026-12-22 13:05:09 UTC: every record of both runs has the same time.
constexpr std::time_t QUAND = 1797944709;

struct Scenario {
  const char* nom;
  std::vector<std::string> sessions;  // typed, one whole run each
  const char* temoin;                 // printed by the runs on the files
  int joursEntreSessions = 0;         // the clock moves on by that much at each session
};

const Scenario SCENARIOS[] = {
    {"payment with an optional deduction",
     {"2\n2\n0\n100\n100\n3\n2\n1\n3\n1\n3\n9\n1\n2.5\n"},
     "Payement effectué."},
    {"refused over the volume, then a required deduction with a retry",
     {"2\n1\n0\n1\n100\n3\n2\n1\n9\n", "2\n4\n1\n20\n100\n100\n3\n2\n1\n9\n1\n1\n4.89\n4.90\n"},
     "Payement non effectué."},
    {"a suspended pot, an empty cart, end of input in a dialogue",
     {"2\n3\n0\n10\n10\n9\n", "2\n1\n0\n10\n10\n9\n0\n", "2\n2\n0\n10\n10\n3\n"},
     "carte est suspendu"},
    {"the manager edits everything, then customers and logins see it",
     {"1\npatron\n5\n9 1 1 1\n7\n2\n13 40 25\n6\n3\n8\n9\n9\n2\n0\n10\n3\n0\n11\n0\nneuf\nneuf\n"
      "4\n4\n12\n",
      "2\n9\n0\n100\n100\n3\n9\n2\n9\n0\n", "2\n2\n9\n", "1\npatron\n", "1\nneuf\n1\n3\n9\n12\n"},
     "Sauvegarde des clients effectuée."},
    {"a refused login, and a customer the register does not hold",
     {"1\nfaux\n", "2\n7\n1\n0\n10\n10\n9\n0\n"},
     "Mot de passe incorrect"},
    {"sales twenty days apart: the closures of the days, the month and the year",
     {"2\n2\n0\n100\n100\n3\n2\n1\n9\n0\n", "2\n1\n0\n100\n100\n3\n1\n2\n9\n0\n",
      "2\n4\n0\n100\n100\n9\n0\n"},
     "Payement effectué.",
     20},
};

// One whole run in memory on `stockage`.
Journal seance(Stockage& stockage, ConsoleMemoire& cm) {
  EXPECT_EQ(demarrer(cm.console, stockage), 0);
  return cm.resultat();
}

// The data files below `dossier`, by name: the program's own, the lock left out.
std::map<std::string, std::string> donnees(const fs::path& dossier) {
  std::map<std::string, std::string> r;
  for (const fs::directory_entry& f : fs::directory_iterator(dossier)) {
    const std::string nom = f.path().filename().string();
    // The journal's checkpoint is a hint of the files' own (how far back a
    // session must look for an unfinished checkout); none is ever unfinished
    // in the database, which keeps the one it was given.
    if (nom.starts_with('.') || nom == "journal.txt.applique") continue;
    std::ifstream flux(f.path(), std::ios::binary);
    r[nom] = std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
  }
  return r;
}

void remplir(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");
}

TEST(BaseScenarios, MemesEcransEtMemesDonneesSurLesDeuxStockages) {
  EXIGER_GRAPPE();
  for (const Scenario& s : SCENARIOS) {
    SCOPED_TRACE(s.nom);
    std::vector<Journal> surFichiers;
    std::map<std::string, std::string> fichiers;
    {
      DossierDonnees d;
      remplir(d);
      for (std::size_t i = 0; i < s.sessions.size(); ++i) {
        const std::string& saisie = s.sessions[i];
        HorlogeFixe horloge(QUAND + static_cast<std::time_t>(i) * s.joursEntreSessions * 86400);
        ConsoleMemoire cm(saisie);
        StockageTexte stockage(cm.console, horloge);
        surFichiers.push_back(seance(stockage, cm));
      }
      fichiers = donnees(d.racine() / "donnee");
    }
    std::string tout;
    for (const Journal& j : surFichiers) tout += j.sortie + j.erreur;
    EXPECT_NE(tout.find(s.temoin), std::string::npos) << "the scenario went another way";
    if (s.joursEntreSessions > 0) {
      EXPECT_NE(fichiers["journal.txt"].find("CLOTURE_ANNEE"), std::string::npos);
    }

    DossierDonnees d;
    remplir(d);
    const std::string uri = essai::grappe().nouvelleBase();
    {
      ConsoleMemoire cm("");
      ASSERT_EQ(initialiser_base(cm.console, uri.c_str()), 0) << cm.resultat().erreur;
    }
    for (std::size_t i = 0; i < s.sessions.size(); ++i) {
      SCOPED_TRACE(s.sessions[i]);
      HorlogeFixe horloge(QUAND + static_cast<std::time_t>(i) * s.joursEntreSessions * 86400);
      ConsoleMemoire cm(s.sessions[i]);
      StockagePostgresql stockage(cm.console, horloge, uri.c_str());
      const Journal j = seance(stockage, cm);
      EXPECT_EQ(j.sortie, surFichiers[i].sortie);
      EXPECT_EQ(j.erreur, surFichiers[i].erreur);
      EXPECT_TRUE(j.ordre == surFichiers[i].ordre) << "the order of the streams differs";
    }
    ConsoleMemoire cm("");
    ASSERT_EQ(exporter_base(cm.console, uri.c_str(), "copie"), 0) << cm.resultat().erreur;
    EXPECT_EQ(donnees(d.racine() / "copie" / "donnee"), fichiers);
    // Nothing of the sessions went to the files of the working directory.
    EXPECT_FALSE(fs::exists(d.racine() / "donnee" / "evenements.txt"));
    EXPECT_FALSE(fs::exists(d.racine() / "donnee" / "journal.txt"));
  }
}

}  // namespace
