// SPDX-License-Identifier: GPL-3.0-or-later
// A customer's session start on a journal of a million records: the look-up
// of its last record reads the journal from its end in flat memory, the
// whole of it for a customer it never names.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "support/dossier.h"
#include "support/journal_essai.h"
#include "support/processus.h"

namespace {

// A million payments of customer 1, each leaving its pot at 1.25.
void ecrireJournal(const char* chemin, int nombre) {
  std::FILE* f = std::fopen(chemin, "w");
  ASSERT_NE(f, nullptr);
  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  std::string precedente(EMPREINTE_INITIALE);
  const Vente vente{.numeroClient = 1, .prix = 12.5f, .credits = 1.25f, .cagnotteFinale = 1.25f};
  for (int i = 1; i <= nombre; ++i) {
    ASSERT_TRUE(formater_enregistrement(calcul, i, 1798621200 + i / 100, vente, Panier{},
                                        precedente, ligne, empreinte));
    std::fputs(ligne.c_str(), f);
    precedente.assign(empreinte.data(), empreinte.size());
  }
  ASSERT_EQ(std::fclose(f), 0);
}

TEST(LourdCagnotte, DebutDeSessionSurUnMillionDEnregistrements) {
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 7\t  1.00\t 1.00\t 10.00\n");
  d.ecrire("donnee/client.txt", "1 9.99 0\n2 5.00 0\n");
  ecrireJournal("donnee/journal.txt", 1'000'000);
  for (const char* client : {"2", "1"}) {
    SCOPED_TRACE(client);
    essai::Lancement session;
    session.saisie = std::string("2\n") + client + "\n";
    session.dossier = d.racine();
    const essai::Issue r = essai::lancerProgramme(session);
    verifierMemoire(r);
  }
  // Customer 2 is in no record; customer 1's pot is not the last record's.
  const auto evenements = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  int signales = 0;
  for (const auto& e : evenements) {
    if (e[2] != "CAGNOTTE_MODIFIEE_HORS_CAISSE") continue;
    ++signales;
    EXPECT_EQ(e[3], "client 1");
    EXPECT_EQ(e[4], "cagnotte 1.25 enregistrement n°1000000");
    EXPECT_EQ(e[5], "cagnotte 9.99");
  }
  EXPECT_EQ(signales, 1);
}

}  // namespace
