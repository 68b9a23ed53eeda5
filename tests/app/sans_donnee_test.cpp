// SPDX-License-Identifier: GPL-3.0-or-later
// The program started where there is no donnee/: someone typing at a
// terminal is told where it looked and how to make or find a shop before the
// choice screen; a scripted session runs as ever; the reports refuse.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

std::string sansDonnee(const fs::path& repertoire) {
  return "drive: pas de dossier donnee/ ici (" + repertoire.string() +
         ") ; créez une boutique avec « drive --initialiser » ou indiquez-la avec -C DIR.\n";
}

struct SurTerminal {
  std::string combine;  // standard output and error, on one pipe
  int statut = -1;
  bool sansTerminal = false;
};

// The built program in `dossier` with a pseudo-terminal as its standard input
// (its controlling terminal) and one pipe as its standard output and error.
// Once the choice prompt shows, Ctrl-D ends the input.
SurTerminal surTerminal(const fs::path& dossier, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environnement = {}) {
  essai::Terminal t({.dossier = dossier,
                     .arguments = arguments,
                     .environnement = environnement,
                     .fluxSepares = true});
  SurTerminal r;
  r.sansTerminal = t.sansTerminal();
  if (r.sansTerminal) return r;
  if (t.attendre(essai::ECRAN_CHOIX)) t.taper("\x04");  // end of input, at the start of a line
  r.statut = t.finir();
  r.combine = t.ecran;
  return r;
}

const std::string SESSION_SANS_DONNEES =
    std::string(essai::ECRAN_CHOIX) + std::string(essai::FIN_SAISIE);

TEST(SansDonnee, SurUnTerminalLeDireAvantLEcranDeChoix) {
  essai::DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  fs::create_directories(d.racine() / "a/b");
  const fs::path ici = fs::current_path();
  // Here, and after two -C, the second relative to the first.
  const struct {
    std::vector<std::string> arguments;
    fs::path repertoire;
  } cas[] = {
      {{}, ici},
      {{"-C", "a", "--repertoire=b"}, ici / "a/b"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.repertoire.string());
    const SurTerminal r = surTerminal(ici, c.arguments);
    if (r.sansTerminal) GTEST_SKIP() << "no pseudo-terminal on this machine";
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.combine, sansDonnee(c.repertoire) + SESSION_SANS_DONNEES);
  }
  EXPECT_FALSE(fs::exists(d.racine() / "donnee"));
}

// Not a word more where there is a donnee/, or where the data is a database.
TEST(SansDonnee, RienDePlusAvecDonneeOuAvecUneBase) {
  essai::DossierDonnees d;
  const SurTerminal avecDonnee = surTerminal(d.racine(), {});
  if (avecDonnee.sansTerminal) GTEST_SKIP() << "no pseudo-terminal on this machine";
  EXPECT_EQ(avecDonnee.combine, SESSION_SANS_DONNEES);
  fs::remove(d.racine() / "donnee");
  for (const SurTerminal& r :
       {surTerminal(d.racine(), {"--base=host=/nonexistent dbname=boutique"}),
        surTerminal(d.racine(), {}, {"DRIVE_BASE=host=/nonexistent dbname=boutique"})}) {
    EXPECT_EQ(r.combine.find("pas de dossier"), std::string::npos) << r.combine;
  }
}

// A scripted session without donnee/ is exactly as it always was.
TEST(SansDonnee, UneSessionEcriteDAvanceNeChangePas) {
  essai::DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  const essai::Issue r = essai::lancerProgramme({.dossier = d.racine(), .saisie = "0\n"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.combine, std::string(essai::ECRAN_CHOIX) +
                           "ERREUR : Veuillez entrer un choix valide (1 ou 2) : " +
                           "Vous choisissez l'interface n°: " + std::string(essai::FIN_SAISIE));
}

// Both reports say where they looked and end with status 1, in -C DIR too.
TEST(SansDonnee, LesRapportsRefusent) {
  essai::DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  fs::create_directory(d.racine() / "ailleurs");
  const fs::path ici = fs::current_path();
  const struct {
    std::vector<std::string> arguments;
    fs::path repertoire;
  } cas[] = {
      {{"-j"}, ici},
      {{"--journal", "--format=csv"}, ici},
      {{"--evenements"}, ici},
      {{"-C", "ailleurs", "--evenements", "--depuis=2026-01-01"}, ici / "ailleurs"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments.front());
    const essai::Issue r = essai::lancerProgramme(
        {.dossier = d.racine(), .arguments = c.arguments, .fluxSepares = true});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, sansDonnee(c.repertoire));
  }
  EXPECT_FALSE(fs::exists(d.racine() / "donnee"));
}

}  // namespace
