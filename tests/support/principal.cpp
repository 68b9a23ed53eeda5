// SPDX-License-Identifier: GPL-3.0-or-later
// The test program's entry point. Under CI (CI=true) a skipped test fails:
// there the machine is set up so that every test can run, and a skip would
// otherwise pass for a success.

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace {

class SautInterdit final : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    if (test.result() != nullptr && test.result()->Skipped()) {
      ADD_FAILURE() << "skipped under CI=true: this machine must let the test run";
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string_view(ci) == "true") {
    testing::UnitTest::GetInstance()->listeners().Append(new SautInterdit);
  }
  return RUN_ALL_TESTS();
}
