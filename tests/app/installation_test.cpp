// SPDX-License-Identifier: GPL-3.0-or-later
// The install tree: `cmake --install` of this build into a temporary prefix
// holds the program, its manual page and its documentation, and the installed
// program runs a session on the installed sample data.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

TEST(Installation, ArbreInstalleEtSession) {
  essai::DossierDonnees prefixe;
  const essai::ExecutionBinaire installation = essai::executerBinaire(
      prefixe.racine(), "",
      {.arguments = {"--install", DRIVE_CONSTRUCTION, "--prefix", prefixe.racine().string()},
       .binaire = DRIVE_CMAKE});
  ASSERT_EQ(installation.statut, 0) << installation.combine;

  for (const char* chemin :
       {"bin/drive", "share/man/man1/drive.1.gz", "share/doc/drive/copyright",
        "share/doc/drive/changelog.gz", "share/doc/drive/README.md", "share/doc/drive/CHANGELOG.md",
        "share/doc/drive/examples/donnee/articles.txt",
        "share/doc/drive/examples/donnee/client.txt", "share/doc/drive/examples/donnee/mdp.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(prefixe.racine() / chemin)) << chemin;
  }
  const std::string programme = (prefixe.racine() / "bin/drive").string();
  EXPECT_EQ(::access(programme.c_str(), X_OK), 0);

  // A manager session on a copy of the samples: login, listings, both saves.
  const std::string saisie = "1\npatron\n1\n4\n12\n";
  std::string attendu;
  std::string fichiers;
  {
    essai::DossierDonnees d;
    fs::copy(prefixe.racine() / "share/doc/drive/examples/donnee", d.racine() / "donnee");
    for (const essai::Segment& s : essai::lancer(saisie).ordre) attendu += s.texte;
    fichiers = d.lire("donnee/articles.txt") + d.lire("donnee/client.txt");
  }
  essai::DossierDonnees boutique;
  fs::copy(prefixe.racine() / "share/doc/drive/examples/donnee", boutique.racine() / "donnee");
  const essai::ExecutionBinaire session = essai::executerBinaire(
      prefixe.racine(), saisie,
      {.arguments = {"-C", boutique.racine().string()}, .binaire = programme});
  EXPECT_EQ(session.statut, 0);
  EXPECT_EQ(session.combine, attendu);
  EXPECT_NE(attendu.find("Au revoir"), std::string::npos);
  EXPECT_EQ(boutique.lire("donnee/articles.txt") + boutique.lire("donnee/client.txt"), fichiers);

  const essai::ExecutionBinaire version = essai::executerBinaire(
      prefixe.racine(), "", {.arguments = {"--version"}, .binaire = programme});
  EXPECT_EQ(version.statut, 0);
  EXPECT_TRUE(version.combine.starts_with("drive " DRIVE_VERSION "\n")) << version.combine;
}

}  // namespace
