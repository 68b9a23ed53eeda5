// SPDX-License-Identifier: GPL-3.0-or-later
// A connection string's passwords, found in every form it may take them.

#include "app/stockage/chaine_connexion.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// `chaine` with every password found replaced by x's.
std::string cachee(std::string chaine) {
  // The ranges are computed once, on the unmasked string, before the first replacement changes it.
  for (const auto& [debut, longueur] : motsDePasseDans(chaine)) {
    // One x per character keeps the string's length, so the offsets of later ranges stay valid,
    // and a range one character off shows up in the comparison.
    chaine.replace(debut, longueur, std::string(longueur, 'x'));
  }
  return chaine;
}

TEST(ChaineConnexion, MotsDePasseTrouvesSousToutesLeursFormes) {
  struct Cas {
    const char* chaine;
    const char* attendu;
  };
  // In `p@ss@h` the last @ ends the password, hence four x's; a quoted value is masked with its
  // quotes and backslash, eight characters for `'a \' b'`.
  const Cas cas[] = {
      {"postgresql://u:s3cret@h/b", "postgresql://u:xxxxxx@h/b"},
      {"postgres://u:Se%ZZcret@h:5432/b?sslmode=require",
       "postgres://u:xxxxxxxxx@h:5432/b?sslmode=require"},
      {"postgresql://u:p@ss@h/b", "postgresql://u:xxxx@h/b"},
      {"postgresql://u@h/b?password=s3cret&sslmode=disable",
       "postgresql://u@h/b?password=xxxxxx&sslmode=disable"},
      {"host=h password=s3cret dbname=b", "host=h password=xxxxxx dbname=b"},
      {"host=h password = 'a \\' b' dbname=b", "host=h password = xxxxxxxx dbname=b"},
      {"dbname=postgresql://u:pw@h/b", "dbname=postgresql://u:xx@h/b"},
      // Nothing to hide.
      {"postgresql://u@h:5432/b", "postgresql://u@h:5432/b"},
      {"host=h,k port=5432 target_session_attrs=read-write",
       "host=h,k port=5432 target_session_attrs=read-write"},
      {"password=", "password="},
  };
  // EXPECT rather than ASSERT, so one failing form doesn't hide the others.
  for (const Cas& c : cas) EXPECT_EQ(cachee(c.chaine), c.attendu) << c.chaine;
}

}  // namespace
