// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the two data files, 100 records each and at full capacity, a
// checkout's save on a full register and the save of a full catalogue; the
// check of the loader's conversion of plain decimals.

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core_logic/client.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/responsable.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "outils.h"

namespace {

// Measures the text files' loads and saves, and checks the conversion of plain decimals bit for
// bit against strtof. A benchmark first writes its data under a temporary folder, at the path
// constants the program uses, then times the loader, the checkout or the save alone. The check is
// separate from the timings: it splits the integers among threads, which share one atomic count of
// mismatches.
void chargerArticles(benchmark::State& etat, int n) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_ARTICLES, banc::cataloguePlein(n));
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    // A new table at each pass, so that a load starts from an empty one; its construction and
    // destruction are part of the time.
    TableArticles t;
    benchmark::DoNotOptimize(chargementArticles(cb.console, t, CAPACITE_CATALOGUE));
  }
  etat.SetItemsProcessed(etat.iterations() * n);
}

void chargerClients(benchmark::State& etat, int n) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_CLIENTS, banc::registrePlein(n));
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    TableClients t;
    benchmark::DoNotOptimize(charger_clients(cb.console, t, CAPACITE_REGISTRE));
  }
  // Counts records, not files, so that the rates at 100 and at full capacity can be compared.
  etat.SetItemsProcessed(etat.iterations() * n);
}

void BM_ChargementArticles(benchmark::State& etat) { chargerArticles(etat, 100); }
BENCHMARK(BM_ChargementArticles);

void BM_ChargementClients(benchmark::State& etat) { chargerClients(etat, 100); }
BENCHMARK(BM_ChargementClients);

void BM_ChargementUnMillionDArticles(benchmark::State& etat) {
  chargerArticles(etat, CAPACITE_CATALOGUE);
}
BENCHMARK(BM_ChargementUnMillionDArticles)->Unit(benchmark::kMillisecond);

void BM_ChargementUnMillionDeClients(benchmark::State& etat) {
  chargerClients(etat, CAPACITE_REGISTRE);
}
BENCHMARK(BM_ChargementUnMillionDeClients)->Unit(benchmark::kMillisecond);

// A customer's checkout: its record appended to the sales journal, then the
// register as stored rewritten with that customer's pot, both synced.
void BM_EncaissementUnMillionDeClients(benchmark::State& etat) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_CLIENTS, banc::registrePlein(CAPACITE_REGISTRE));
  banc::ConsoleBanc cb;
  HorlogeFixe horloge(1'800'000'000);
  StockageTexte stockage(cb.console, horloge);
  const int numero = CAPACITE_REGISTRE / 2;
  // The session and the customer's hold are taken once, outside the loop, so the timing covers the
  // checkout alone.
  if (!stockage.ouvrirSessionClient().ok() || !stockage.prendreClient(numero).ok()) {
    etat.SkipWithError("the register cannot be held");
    return;
  }
  Panier panier;
  panier.reference[0] = 7;
  panier.quantite[0] = 2;
  panier.nbLignes = 1;
  const Vente vente{.numeroClient = numero, .prix = 10.0f, .cagnotteFinale = 3.5f};
  for (auto _ : etat) {
    Encaissement encaissement;
    // The same sale at each pass: the journal gains a record per iteration, while the pot is set
    // to the same 3.5 again.
    stockage.encaisser(vente, panier, encaissement);
    if (!encaissement.vente.ok() || !encaissement.cagnotte.ok()) {
      etat.SkipWithError("the checkout could not be saved");
      break;
    }
  }
}
BENCHMARK(BM_EncaissementUnMillionDeClients)->Unit(benchmark::kMillisecond);

// The manager's save of a full catalogue.
void BM_SauvegardeUnMillionDArticles(benchmark::State& etat) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_ARTICLES, banc::cataloguePlein(CAPACITE_CATALOGUE));
  banc::ConsoleBanc cb;
  TableArticles t;
  // Loaded before the loop: the passes write this one table again and again, and no reading is
  // timed.
  chargementArticles(cb.console, t, CAPACITE_CATALOGUE);
  for (auto _ : etat) benchmark::DoNotOptimize(sauvegardArticles(cb.console, t));
}
BENCHMARK(BM_SauvegardeUnMillionDArticles)->Unit(benchmark::kMillisecond);

}  // namespace

int banc::verifierLectureDesDecimaux() {
  // Every integer below 2^24 fits a float's 24-bit significand exactly, so the digits themselves
  // lose nothing before the decimal point is placed.
  constexpr std::uint32_t BORNE = std::uint32_t{1} << 24;
  return verifierSurChaqueCoeur(
      "The loader's conversion of plain decimals against strtof on every integer below 2^24 "
      "with 0 to 3 decimals, both signs",
      [](unsigned t, unsigned fils, std::atomic<std::uint64_t>& ecarts) {
        // Threads interleave: with fils = 4, the one given t = 1 takes 1, 5, 9 and so on, so no
        // two share a number and large and small ones are spread evenly.
        for (std::uint32_t n = t; n < BORNE; n += fils) {
          char chiffres[16];
          // The largest value, 16777215, has 8 digits, so c is 8 for all n, and the zero padding
          // leaves at least 5 digits before the point.
          const int c = std::snprintf(chiffres, sizeof chiffres, "%08u", n);
          for (int decimales = 0; decimales <= 3; ++decimales) {
            // "-" or not, the integer's digits without its leading zeros but
            // one before the point, then the point and the decimals.
            char texte[24];
            // The sign matters for zero too: "-0" must give negative zero, which the comparison of
            // bits below tells from "0".
            for (const bool negatif : {false, true}) {
              char* p = texte;
              if (negatif) *p++ = '-';
              // For n = 1234 and 3 decimals, "00001234" has 5 integer digits; premier stops at 4,
              // keeping "1", and the text is "1.234". For n = 5 it is "0.005".
              const int entiers = c - decimales;
              int premier = 0;
              while (premier < entiers - 1 && chiffres[premier] == '0') ++premier;
              for (int i = premier; i < entiers; ++i) *p++ = chiffres[i];
              if (decimales > 0) {
                *p++ = '.';
                for (int i = entiers; i < c; ++i) *p++ = chiffres[i];
              }
              *p = '\0';
              const auto longueur = static_cast<std::size_t>(p - texte);
              float lu = 0.0f;
              const std::size_t pris = LecteurChamps::convertirSimple(texte, lu);
              const float attendu = std::strtof(texte, nullptr);
              // The whole text must have been taken: a conversion that stops early counts as a
              // mismatch even if its value agrees.
              if (pris != longueur ||
                  std::bit_cast<std::uint32_t>(lu) != std::bit_cast<std::uint32_t>(attendu)) {
                // The atomic increment counts all mismatches, but across the threads just the
                // first ten are printed.
                if (ecarts++ < 10) {
                  std::printf("%s: %a (%zu bytes taken), strtof %a\n", texte,
                              static_cast<double>(lu), pris, static_cast<double>(attendu));
                }
              }
            }
          }
        }
      });
}
