// SPDX-License-Identifier: GPL-3.0-or-later
// The README's set-up on a fresh Debian 12 tree (outils/machine-nue.sh): a
// heavy test, run once by CI.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

TEST(LourdMachineNue, MakeRunEtMakeTestSurUnDebianNeuf) {
  if (::geteuid() != 0) GTEST_SKIP() << "debootstrap and chroot need root";
  if (std::system("command -v debootstrap >/dev/null") != 0) {
    GTEST_SKIP() << "debootstrap is not installed";
  }
  essai::DossierDonnees d;
  const essai::ExecutionBinaire r = essai::executerBinaire(
      d.racine(), "",
      {.arguments = {DRIVE_RACINE "/outils/machine-nue.sh", DRIVE_RACINE}, .binaire = "/bin/bash"});
  EXPECT_EQ(r.statut, 0) << r.combine;
}

}  // namespace
