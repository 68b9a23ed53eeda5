// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's cryptography: a record's signature and its verification (a
// digest's 64 hex digits, as the journal signs them), the SHA-256 digest of
// a journal line, and `drive --journal` over a year of signed closures.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "app/rapports/rapports.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "outils.h"

namespace {

constexpr std::string_view EMPREINTE =
    "3f2a9c1e5b7d40816e2f9a0c4b3d5e7f1a2b3c4d5e6f708192a3b4c5d6e7f809";

// A key pair made by --creer-cle in a temporary working directory.
struct Cles {
  Cles() {
    banc::ConsoleBanc cb;
    pret = creer_cle(cb.console, "cle.pem") == 0 && privee.charger("cle.pem") &&
           publique.charger(CHEMIN_CLE_PUBLIQUE);
  }
  banc::DossierTemporaire dossier;
  CleSignature privee;
  CleVerification publique;
  bool pret = false;
};

void BM_Signer(benchmark::State& state) {
  Cles cles;
  if (!cles.pret) {
    state.SkipWithError("clé");
    return;
  }
  std::string signature;
  for (auto _ : state) {
    if (!cles.privee.signer(EMPREINTE, signature)) state.SkipWithError("signature");
    benchmark::DoNotOptimize(signature.data());
  }
}
BENCHMARK(BM_Signer)->Unit(benchmark::kMicrosecond);

void BM_Verifier(benchmark::State& state) {
  Cles cles;
  std::string signature;
  if (!cles.pret || !cles.privee.signer(EMPREINTE, signature)) {
    state.SkipWithError("clé");
    return;
  }
  for (auto _ : state) {
    if (!cles.publique.verifier(EMPREINTE, signature)) state.SkipWithError("vérification");
  }
}
BENCHMARK(BM_Verifier)->Unit(benchmark::kMicrosecond);

// A sale of four lines as the journal holds it, before its two digests.
void BM_EmpreinteLigne(benchmark::State& state) {
  const std::string corps =
      "1842\t2026-12-22T14:05:09+01:00\tPAIEMENT\t42\t37.50\t12.00\t8.25\t50.00\t3.00\t3.75\t"
      "1.00\t5.75\t10:1,11:2,12:3,13:4\t";
  CalculEmpreinte calcul;
  Empreinte empreinte{};
  for (auto _ : state) {
    if (!calcul.calculer(EMPREINTE, corps, empreinte)) state.SkipWithError("empreinte");
    benchmark::DoNotOptimize(empreinte.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<long long>(EMPREINTE.size() + 1 + corps.size()));
}
BENCHMARK(BM_EmpreinteLigne);

// A sale a day for a year, with the key: every day, month and year closed
// and signed (about 380 signatures), then the whole report verifies them.
void BM_CommandeJournalSigne(benchmark::State& state) {
  Cles cles;
  if (!cles.pret) {
    state.SkipWithError("clé");
    return;
  }
  Panier panier;
  panier.reference[0] = 10;
  panier.quantite[0] = 2;
  panier.nbLignes = 1;
  const Vente vente{.type = TypeVente::Paiement,
                    .numeroClient = 42,
                    .prix = 37.5f,
                    .volume = 12.0f,
                    .poids = 8.25f,
                    .budget = 50.0f,
                    .cagnotteInitiale = 3.0f,
                    .credits = 3.75f,
                    .deduit = 1.0f,
                    .cagnotteFinale = 5.75f};
  constexpr int JOURS = 366;
  ReglagesJournal reglages;
  reglages.cle = "cle.pem";
  {
    banc::ConsoleBanc cb;
    for (int jour = 0; jour < JOURS; ++jour) {
      if (!ajouter_vente(cb.console, vente, panier, std::time_t{1767268800} + 86400 * jour,
                         attendre_vraiment, nullptr, reglages)) {
        state.SkipWithError("journal");
        break;
      }
    }
  }
  HorlogeSysteme horloge;
  for (auto _ : state) {
    banc::ConsoleBanc cb;
    StockageTexte stockage(cb.console, horloge);
    if (commande_journal(cb.console, stockage, {}) != 0) state.SkipWithError("journal altéré");
  }
  state.SetItemsProcessed(state.iterations() * JOURS);
}
BENCHMARK(BM_CommandeJournalSigne)->Unit(benchmark::kMillisecond);

}  // namespace
