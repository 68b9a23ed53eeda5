// SPDX-License-Identifier: GPL-3.0-or-later
// The page and the chart of a journal of a million records, from the built
// program: the whole chain checked, the sums right, memory flat.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

constexpr int MILLION = 1'000'000;

// A million payments of a four-line cart, one every 86 seconds (some three
// years of days), each new day's first one after the closures it owes, as
// the program writes them; written as they are made so that the test
// process stays small (the program's peak counts it). Gives the records
// written.
int ecrireJournal(const char* chemin) {
  std::FILE* f = std::fopen(chemin, "w");
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return 0;
  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  std::string precedente(EMPREINTE_INITIALE);
  Panier panier;
  for (int i = 0; i < 4; ++i) {
    panier.reference[static_cast<std::size_t>(i)] = 10 + i;
    panier.quantite[static_cast<std::size_t>(i)] = i + 1;
  }
  panier.nbLignes = 4;
  const Vente vente{.numeroClient = 1, .prix = 12.5f, .credits = 1.25f, .cagnotteFinale = 1.25f};
  VerificationJournal verification;
  int sequence = 0;
  std::string jour;
  const auto ecrire = [&] {
    std::fputs(ligne.c_str(), f);
    precedente.assign(empreinte.data(), empreinte.size());
    Enregistrement e;
    EXPECT_EQ(verification.lire(std::string_view(ligne).substr(0, ligne.size() - 1), e),
              Alteration::Aucune);
  };
  for (int i = 1; i <= MILLION; ++i) {
    const std::time_t quand = 1798621200 + 86LL * i;
    const std::string aujourdhui = date_iso(quand).substr(0, 10);
    if (!jour.empty() && aujourdhui != jour) {
      for (const Cloture& c : verification.cloturesDues(aujourdhui)) {
        EXPECT_TRUE(
            formater_cloture(calcul, ++sequence, quand, c, precedente, nullptr, ligne, empreinte));
        ecrire();
      }
    }
    jour = aujourdhui;
    EXPECT_TRUE(formater_enregistrement(calcul, ++sequence, quand, vente, panier, precedente, ligne,
                                        empreinte));
    ecrire();
  }
  EXPECT_EQ(std::fclose(f), 0);
  return sequence;
}

TEST(LourdApercu, PageEtGraphiqueDUnMillionDEnregistrementsEnMemoireBornee) {
  essai::DossierDonnees d;
  const int enregistrements = ecrireJournal("donnee/journal.txt");
  const std::string f = "\u202F";
  for (const char* forme : {"--format=html", "--graphique"}) {
    SCOPED_TRACE(forme);
    essai::Lancement l;
    l.devant = {"sh", "-c", std::string("TZ=UTC exec \"$0\" -j ") + forme};
    l.dossier = d.racine();
    l.fluxSepares = true;
    const essai::Issue r = essai::lancerProgramme(l);
    EXPECT_EQ(r.statut, 0) << r.erreur.substr(0, 500);
    EXPECT_NE(r.sortie.find("Journal intègre : " + std::to_string(enregistrements) +
                            " enregistrements, chaîne vérifiée."),
              std::string::npos)
        << r.sortie.substr(0, 500);
    // Every record a payment of 12.50.
    EXPECT_NE(r.sortie.find("12" + f + "500" + f + "000,00\u00A0€"), std::string::npos);
    essai::verifierMemoire(r);
  }
}

}  // namespace
