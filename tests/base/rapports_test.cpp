// SPDX-License-Identifier: GPL-3.0-or-later
// The reports read the database's rows as the files' report reads the
// files: the same bytes for journals in odd states, the key kept in the
// database, and a journal of a million records in flat memory.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "base/grappe.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::Issue;

constexpr std::time_t LE_10_JANVIER = 1768046400;  // 2026-01-10 12:00 UTC

Issue drive(const essai::DossierDonnees& d, const std::vector<std::string>& arguments) {
  return essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = arguments, .saisie = "", .fluxSepares = true});
}

// Each report on the files, then on the database made from them.
void memesRapports(const essai::DossierDonnees& d, const std::string& base,
                   const std::vector<std::vector<std::string>>& rapports) {
  for (const auto& options : rapports) {
    SCOPED_TRACE(options.back());
    const Issue fichiers = drive(d, options);
    std::vector<std::string> surBase = options;
    surBase.push_back(base);
    const Issue r = drive(d, surBase);
    EXPECT_EQ(r.sortie, fichiers.sortie);
    EXPECT_EQ(r.erreur, fichiers.erreur);
    EXPECT_EQ(r.statut, fichiers.statut);
  }
}

// Signed closures, the key in the database (the shop's journal.pub kept
// there), an unfinished last line in both journals.
TEST(BaseRapports, CleDeLaBaseEtLignesInachevees) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  {
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
    ReglagesJournal reglages;
    reglages.cle = "cle.pem";
    for (int jour = 0; jour < 3; ++jour) {
      ASSERT_TRUE(ajouter_vente(
          cm.console, {.type = TypeVente::Paiement, .numeroClient = 2, .prix = 3.25f}, Panier{},
          LE_10_JANVIER + std::time_t{86400} * jour, attendre_vraiment, nullptr, reglages));
    }
    ASSERT_TRUE(ajouter_evenements(cm.console,
                                   {{TypeEvenement::ArticleAjoute, "article 7", "-", "prix 1.00"}},
                                   LE_10_JANVIER));
  }
  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  std::filesystem::copy_file("donnee/journal.pub", "autre.pub");
  d.ecrire("donnee/journal.txt", d.lire("donnee/journal.txt") + "12\t2026-01");
  d.ecrire("donnee/evenements.txt", d.lire("donnee/evenements.txt") + "2\t20");
  const std::string base = "--base=" + essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(d, {base, "--initialiser-base"}).statut, 0);
  // The database keeps its own key: the working directory's goes.
  std::filesystem::rename("donnee/journal.pub", "donnee/journal.pub.garde");
  {
    const Issue r = drive(d, {"-j", "--empreinte-cle=" + cle.empreinte(), base});
    EXPECT_EQ(r.statut, 0) << r.erreur;
    EXPECT_NE(r.sortie.find("Clôtures signées : 2, vérifiées avec la clé d'empreinte " +
                            cle.empreinte() + ".\n"),
              std::string::npos)
        << r.sortie;
  }
  std::filesystem::rename("donnee/journal.pub.garde", "donnee/journal.pub");
  memesRapports(d, base,
                {{"-j"},
                 {"-j", "--empreinte-cle=" + cle.empreinte()},
                 // A key file named on the command line is the working directory's.
                 {"-j", "--cle-publique=autre.pub"},
                 {"-j", "--format=csv-fr"},
                 {"--evenements"}});
  const Issue r = drive(d, {"-j", base});
  EXPECT_NE(r.erreur.find("dernière ligne incomplète (10 octets"), std::string::npos) << r.erreur;
}

// Rows a hand changed in the database read as the file those rows make: a
// row marked unfinished joins the next, a newline inside a row splits it.
TEST(BaseRapports, RangeesRetoucheesCommeLeFichierQuEllesFont) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  {
    essai::ConsoleMemoire cm("");
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(ajouter_vente(cm.console,
                                {.type = TypeVente::Paiement, .numeroClient = 2, .prix = 3.25f},
                                Panier{}, LE_10_JANVIER + std::time_t{60} * i));
    }
  }
  const std::string journal = d.lire("donnee/journal.txt");
  const std::string uri = essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(d, {"--base=" + uri, "--initialiser-base"}).statut, 0);
  const std::size_t premiere = journal.find('\n');
  const std::size_t troisieme = journal.find('\n', premiere + 1) + 1;  // where its row begins
  struct Cas {
    const char* nom;
    std::string sql;
    std::string fichier;  // the journal those rows make
  };
  const Cas cas[] = {
      {"inachevée au milieu",
       "UPDATE drive.journaux SET complete = false WHERE journal = 'journal.txt' AND position = 1",
       journal.substr(0, premiere) + journal.substr(premiere + 1)},
      {"saut de ligne dedans",
       "UPDATE drive.journaux SET ligne = overlay(ligne PLACING '\\x0a'::bytea FROM 3 FOR 1) "
       "WHERE journal = 'journal.txt' AND position = 3",
       journal.substr(0, troisieme + 2) + "\n" + journal.substr(troisieme + 3)},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string autre = essai::grappe().nouvelleBase();
    d.ecrire("donnee/journal.txt", journal);
    ASSERT_EQ(drive(d, {"--base=" + autre, "--initialiser-base"}).statut, 0);
    ASSERT_EQ(essai::grappe().sql(autre, c.sql), "");
    d.ecrire("donnee/journal.txt", c.fichier);
    memesRapports(d, "--base=" + autre, {{"-j"}, {"-j", "--format=csv"}});
    const Issue r = drive(d, {"-j", "--base=" + autre});
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreur.find("Journal altéré à l'enregistrement "), std::string::npos) << r.erreur;
  }
}

// A million records read in batches: the whole chain checked, memory flat.
TEST(LourdBaseRapports, JournalDUnMillionDEnregistrementsEnMemoireBornee) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  {
    std::FILE* f = std::fopen("donnee/journal.txt", "w");
    ASSERT_NE(f, nullptr);
    CalculEmpreinte calcul;
    std::string ligne;
    Empreinte empreinte{};
    std::string precedente(EMPREINTE_INITIALE);
    const Vente vente{.numeroClient = 1, .prix = 12.5f, .credits = 1.25f, .cagnotteFinale = 1.25f};
    for (int i = 1; i <= 1'000'000; ++i) {
      ASSERT_TRUE(formater_enregistrement(calcul, i, 1798621200 + i / 100, vente, Panier{},
                                          precedente, ligne, empreinte));
      std::fputs(ligne.c_str(), f);
      precedente.assign(empreinte.data(), empreinte.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
  }
  const std::string base = "--base=" + essai::grappe().nouvelleBase();
  ASSERT_EQ(drive(d, {base, "--initialiser-base"}).statut, 0);
  std::filesystem::remove("donnee/journal.txt");
  essai::Lancement rapport;
  rapport.arguments = {"-j", "--depuis=2099-01-01", base};
  rapport.environnement = {"TZ=UTC"};
  rapport.dossier = d.racine();
  rapport.fluxSepares = true;
  const Issue r = essai::lancerProgramme(rapport);
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.sortie.substr(r.sortie.find("Grand total")),
            "Grand total perpétuel : 12500000.00 euros\n"
            "Journal intègre : 1000000 enregistrements, chaîne vérifiée.\n");
  essai::verifierMemoire(r);
}

}  // namespace
