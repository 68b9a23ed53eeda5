// SPDX-License-Identifier: GPL-3.0-or-later
// The connection's settings and the messages it passes on.

#include "app/stockage/postgresql/connexion.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "base/grappe.h"

namespace {

using postgresql::premiereLigneMasquee;

// Only the first line is shown, and no password in any form it may take.
TEST(Connexion, MessageSansMotDePasse) {
  struct Cas {
    const char* message;
    const char* uri;
    const char* attendu;
  };
  const Cas cas[] = {
      {"connection failed: refused\n\tIs the server running?\n", "host=x",
       "connection failed: refused"},
      {"password authentication failed for user \"u\"\n", "postgresql://u:s3cret@h/b",
       "password authentication failed for user \"u\""},
      {"echo of s3cret here\n", "postgresql://u:s3cret@h/b", "echo of *** here"},
      {"echo of s3cret\n", "host=h password=s3cret", "echo of ***"},
      {"invalid URI: \"postgresql://u:pw@[bad\"\n", "postgresql://u:pw@[bad",
       "invalid URI: \"postgresql://u:***@[bad\""},
      {"bad option \"host=h password='a b' x\"\n",
       "host=h password='a b' x y=", "bad option \"host=h password=*** x\""},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(premiereLigneMasquee(c.message, c.uri), c.attendu) << c.message;
  }
}

// Keepalives and the user timeout reach libpq, within the deadline of an
// exchange; the user's string may still set any of them.
TEST(BaseConnexion, ReglagesDeLaConnexion) {
  EXIGER_GRAPPE();
  const std::string uri = essai::grappe().nouvelleBase();
  for (const auto& [chaine, delai] :
       {std::pair{uri, "10000"}, std::pair{uri + " tcp_user_timeout=5000", "5000"}}) {
    postgresql::Connexion connexion;
    std::string erreur;
    ASSERT_TRUE(connexion.ouvrir(chaine.c_str(), erreur)) << erreur;
    std::map<std::string, std::string> reglages;
    PQconninfoOption* options = PQconninfo(connexion.pg());
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
      if (o->val != nullptr) reglages[o->keyword] = o->val;
    }
    PQconninfoFree(options);
    EXPECT_EQ(reglages["keepalives"], "1");
    EXPECT_EQ(reglages["tcp_user_timeout"], delai);
    EXPECT_EQ(reglages["application_name"], "drive");
    // Each host tried gets a third of the shipped 15-second deadline.
    EXPECT_EQ(connexion.delai(), std::chrono::seconds(15));
    EXPECT_EQ(reglages["connect_timeout"], "5");
    EXPECT_TRUE(connexion.executer("SELECT 1").ok());
    // The server's side: a frozen till's transaction ends before a waiting
    // one gives up, and both before the till's own deadline.
    for (const auto& [reglage, valeur] :
         {std::pair{"idle_in_transaction_session_timeout", "5s"}, std::pair{"lock_timeout", "10s"},
          std::pair{"statement_timeout", "12s"}}) {
      const postgresql::Resultat r = connexion.executer((std::string("SHOW ") + reglage).c_str());
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.valeur(0, 0), valeur) << reglage;
    }
  }
}

}  // namespace
