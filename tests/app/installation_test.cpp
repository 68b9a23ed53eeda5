// SPDX-License-Identifier: GPL-3.0-or-later
// The install tree: `cmake --install` of this build into a temporary prefix
// holds the program, its manual page and its documentation, and the installed
// program runs a session on the installed sample data.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

TEST(Installation, ArbreInstalleEtSession) {
  essai::DossierDonnees prefixe;
  const essai::Issue installation = essai::lancerProgramme(
      {.dossier = prefixe.racine(),
       .arguments = {"--install", DRIVE_CONSTRUCTION, "--prefix", prefixe.racine().string()},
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
  // The lintian overrides are the Debian package's alone.
  EXPECT_FALSE(fs::exists(prefixe.racine() / "share/lintian"));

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
  const essai::Issue session =
      essai::lancerProgramme({.dossier = prefixe.racine(),
                              .arguments = {"-C", boutique.racine().string()},
                              .saisie = saisie,
                              .binaire = programme});
  EXPECT_EQ(session.statut, 0);
  EXPECT_EQ(session.combine, attendu);
  EXPECT_NE(attendu.find("Au revoir"), std::string::npos);
  EXPECT_EQ(boutique.lire("donnee/articles.txt") + boutique.lire("donnee/client.txt"), fichiers);

  const essai::Issue version = essai::lancerProgramme(
      {.dossier = prefixe.racine(), .arguments = {"--version"}, .binaire = programme});
  EXPECT_EQ(version.statut, 0);
  EXPECT_TRUE(version.combine.starts_with("drive " DRIVE_VERSION "\n")) << version.combine;
}

// make install's last line: where drive went, and the line that puts it on
// PATH when it is not there (MANPATH too when man would not find the page).
TEST(Installation, DerniereLigneDeMakeInstall) {
  essai::DossierDonnees prefixe;
  const std::string p = prefixe.racine().string();
  ASSERT_EQ(essai::lancerProgramme({.dossier = prefixe.racine(),
                                    .arguments = {"--install", DRIVE_CONSTRUCTION, "--prefix", p},
                                    .binaire = DRIVE_CMAKE})
                .statut,
            0);
  const auto derniere = [&](const std::string& chemins) {
    return essai::lancerProgramme(
        {.dossier = prefixe.racine(),
         .arguments = {"-c", chemins + " exec sh " DRIVE_RACINE "/outils/installe.sh " +
                                 std::string(DRIVE_CONSTRUCTION) + " " + p},
         .binaire = "/bin/sh"});
  };
  const essai::Issue sur = derniere("PATH=/usr/bin:" + p + "/bin:/bin");
  EXPECT_EQ(sur.statut, 0);
  EXPECT_EQ(sur.combine, "drive is installed in " + p + "/bin (man drive for its manual).\n");
  const std::string hors = "drive is installed in " + p +
                           "/bin, which is not on PATH; add this line to ~/.profile: export "
                           "PATH=\"" +
                           p + "/bin:$PATH\"";
  // A MANPATH of its own leaves man nothing to find from PATH.
  const essai::Issue avecManpath = derniere("PATH=/usr/bin:/bin MANPATH=/usr/share/man");
  EXPECT_EQ(avecManpath.statut, 0);
  EXPECT_EQ(avecManpath.combine, hors + " MANPATH=\"" + p + "/share/man:$MANPATH\"\n");
  // man-db finds the page beside a directory of PATH.
  if (std::system("command -v manpath >/dev/null 2>&1") == 0) {
    const essai::Issue sansManpath = derniere("unset MANPATH; PATH=/usr/bin:/bin");
    EXPECT_EQ(sansManpath.combine, hors + "\n");
  }
}

}  // namespace
