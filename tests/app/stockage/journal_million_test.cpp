// SPDX-License-Identifier: GPL-3.0-or-later
// A journal of a million sales, its checkpoint gone: the session reads it
// whole, streaming, completes the one sale left unfinished and stays within
// the bound on memory.

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;

constexpr int VENTES = 1'000'000;
constexpr int CLIENTS = 1'000;
constexpr int EN_SUSPENS = 7;  // the customer whose last pot was lost

TEST(LourdJournalMillion, PointPerduMemoireBornee) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.00\t 1.00\t 10.00\n");
  // Customer c's k-th sale takes its pot from k - 1 to k euros; the register
  // holds each customer's last pot but one's.
  std::vector<int> ventes(CLIENTS + 1, 0);
  {
    std::FILE* f = std::fopen("donnee/journal.txt", "w");
    ASSERT_NE(f, nullptr);
    CalculEmpreinte calcul;
    std::string precedente(EMPREINTE_INITIALE);
    std::string ligne;
    Empreinte empreinte{};
    Panier panier;
    panier.reference[0] = 1;
    panier.quantite[0] = 1;
    panier.nbLignes = 1;
    for (int i = 1; i <= VENTES; ++i) {
      Vente v;
      v.numeroClient = i % CLIENTS + 1;
      v.prix = 10.0f;
      v.volume = v.poids = 1.0f;
      v.cagnotteInitiale = static_cast<float>(ventes[v.numeroClient]++);
      v.credits = 1.0f;
      v.cagnotteFinale = v.cagnotteInitiale + 1.0f;
      ASSERT_TRUE(
          formater_enregistrement(calcul, i, 1797944709, v, panier, precedente, ligne, empreinte));
      ASSERT_GE(std::fputs(ligne.c_str(), f), 0);
      precedente.assign(empreinte.data(), empreinte.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
  }
  std::string registre;
  for (int c = 1; c <= CLIENTS; ++c) {
    const int pot = ventes[c] - (c == EN_SUSPENS ? 1 : 0);
    registre += std::to_string(c) + " " + std::to_string(pot) + ".00 0\n";
  }
  d.ecrire("donnee/client.txt", registre);
  // The last sale of that customer in the journal.
  int derniere = 0;
  for (int i = VENTES; i >= 1 && derniere == 0; --i) {
    if (i % CLIENTS + 1 == EN_SUSPENS) derniere = i;
  }

  ::malloc_trim(0);
  essai::Lancement l;
  l.saisie = "2\n" + std::to_string(EN_SUSPENS) + "\n0\n100\n100\n9\n0\n";
  l.dossier = d.racine();
  const essai::Issue r = essai::lancerProgramme(l);
  EXPECT_EQ(r.statut, 0);
  EXPECT_NE(r.combine.find("Attention : la vente n°" + std::to_string(derniere) + " du client " +
                           std::to_string(EN_SUSPENS) + " n'avait pas été enregistrée"),
            std::string::npos)
      << r.combine.substr(0, 2000);
  essai::verifierMemoire(r);
  const std::string attendu =
      std::to_string(EN_SUSPENS) + " " + std::to_string(ventes[EN_SUSPENS]) + ".00 0\n";
  EXPECT_NE(d.lire("donnee/client.txt").find("\n" + attendu), std::string::npos);
  // The checkpoint is written again: the next session reads the tail only.
  EXPECT_TRUE(d.existe("donnee/journal.txt.applique"));

  // The report reads it record by record too: the whole chain is sound.
  const essai::Issue j = essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = {"--journal"}, .saisie = "", .fluxSepares = true});
  EXPECT_EQ(j.statut, 0) << j.erreur;
}

}  // namespace
