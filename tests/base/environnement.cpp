// SPDX-License-Identifier: GPL-3.0-or-later
// One throwaway server for the whole test program: started before the first
// test, so that no test's time holds its start, and shared by every test,
// each on databases of its own (Grappe::nouvelleBase). It goes with the
// process.

#include <gtest/gtest.h>

#include "base/grappe.h"

namespace {

class ServeurDuProgramme final : public testing::Environment {
 public:
  void SetUp() override { essai::grappe(); }
};

[[maybe_unused]] testing::Environment* const serveur =
    testing::AddGlobalTestEnvironment(new ServeurDuProgramme);

}  // namespace
