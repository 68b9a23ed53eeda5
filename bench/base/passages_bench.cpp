// SPDX-License-Identifier: GPL-3.0-or-later
// Whole customer sessions on the database, as tills run them: connect, load,
// take the customer, put one article in the cart, pay, let go. Tills at once
// (1, 4, 12, each a thread with its own sessions and customers) on a shop of
// 1,000,000 customers (and 100), against pgbench -C running a checkout's statements
// (one row updated, one record inserted, the chain's head locked) on a new
// connection each time: the floor a session's own work adds to. And one
// till's visit on 1,000,000 customers against 100, the same catalogue.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "app/interface/accueil.h"
#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "base/grappe.h"
#include "base/magasin.h"

namespace {

namespace fs = std::filesystem;

constexpr int GRAND = 1'000'000;
constexpr int PETIT = 100;

// Keeps what a session printed, to check once that its checkout was done.
class SortieGardee final : public Sortie {
 public:
  void ecrire(std::string_view texte) override { texte_ += texte; }
  std::string texte_;
};

banc::Magasin& magasin(int clients) { return banc::magasin(100, clients); }

// One visit of customer `numero`: article 1 once, then pay, the pot's
// question answered no (a suspended pot asks none). What it printed on both
// streams, when asked.
void visite(const banc::Magasin& m, int numero, std::string* ecrit) {
  const std::string saisie = "2\n" + std::to_string(numero) + "\n0\n100\n100\n3\n1\n1\n9\n0\n";
  banc::EntreeBoucle entree(saisie);
  SortieGardee sortie;
  SortieGardee erreur;
  banc::SortieNulle nulle;
  Console console(entree, ecrit != nullptr ? static_cast<Sortie&>(sortie) : nulle,
                  ecrit != nullptr ? static_cast<Sortie&>(erreur) : nulle);
  HorlogeSysteme horloge;
  StockagePostgresql stockage(console, horloge, m.uri.c_str());
  demarrer(console, stockage);
  console.vider();
  if (ecrit != nullptr) *ecrit = sortie.texte_ + erreur.texte_;
}

// A new customer at each visit, far from the last ones: a closed
// connection's hold goes a moment after it.
int prochainClient(int clients) {
  static std::atomic<int> suivant{0};
  return 1 + static_cast<int>((static_cast<long long>(suivant++) * 7919) % clients);
}

void passages(benchmark::State& etat, int clients) {
  const banc::Magasin& m = magasin(clients);
  if (const char* raison = banc::empechement(m)) {
    etat.SkipWithError(raison);
    return;
  }
  if (etat.thread_index() == 0) {
    std::string ecrit;
    visite(m, prochainClient(clients), &ecrit);
    if (ecrit.find("Payement effectué.") == std::string::npos) {
      etat.SkipWithError(("the visit did not pay: " + ecrit.substr(ecrit.size() - 300)).c_str());
      return;
    }
  }
  for (auto _ : etat) visite(m, prochainClient(clients), nullptr);
  etat.SetItemsProcessed(etat.iterations());
}

void BM_PassagesBase(benchmark::State& etat) { passages(etat, GRAND); }
BENCHMARK(BM_PassagesBase)
    ->Threads(1)
    ->Threads(4)
    ->Threads(12)
    ->MinTime(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same tills on a register of 100: what the sessions cost besides
// loading the register.
void BM_PassagesBaseCentClients(benchmark::State& etat) { passages(etat, PETIT); }
BENCHMARK(BM_PassagesBaseCentClients)
    ->Threads(1)
    ->Threads(4)
    ->Threads(12)
    ->MinTime(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_VisiteBase(benchmark::State& etat) { passages(etat, static_cast<int>(etat.range(0))); }
BENCHMARK(BM_VisiteBase)
    ->ArgName("clients")
    ->Arg(PETIT)
    ->Arg(GRAND)
    ->MinTime(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// pgbench: DRIVE_PG_BINAIRES's, else the newest Debian installation's, else
// the PATH's.
std::string pgbench() {
  if (const char* d = std::getenv("DRIVE_PG_BINAIRES"); d != nullptr && *d != '\0') {
    return std::string(d) + "/pgbench";
  }
  std::string meilleur = "pgbench";
  int version = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const int v = std::atoi(e.path().filename().c_str());
    if (v > version && fs::exists(e.path() / "bin" / "pgbench")) {
      version = v;
      meilleur = (e.path() / "bin" / "pgbench").string();
    }
  }
  return meilleur;
}

// A checkout's statements, as a till's transaction runs them: the
// customer's pot, the head of the journal locked, the record and the new
// head, then the commit.
constexpr char SCRIPT[] = R"sql(\set n random(1, 1000000)
BEGIN;
UPDATE drive.clients SET cagnotte = 3.50 WHERE position = (SELECT position FROM drive.clients WHERE numero = :n ORDER BY position LIMIT 1);
SELECT position, derniere, complete FROM drive.tetes WHERE journal = 'journal.txt' FOR UPDATE;
WITH tete AS (UPDATE drive.tetes SET position = position + 1, derniere = convert_to(repeat('x', 240), 'UTF8'), complete = true WHERE journal = 'journal.txt' RETURNING position, derniere) INSERT INTO drive.journaux (journal, position, ligne, complete) SELECT 'journal.txt', position, derniere, true FROM tete;
COMMIT;
)sql";

// The transactions a second pgbench -C gives with `clients` connections at
// once, over 10 seconds, on a copy of the large shop's database; 0 when it
// cannot run.
double plancherPgbench(int clients) {
  const banc::Magasin& m = magasin(GRAND);
  if (!m.pret) return 0;
  static int copies = 0;
  const std::string nom = "plancher_" + std::to_string(++copies);
  // A copy, so that the shop's journal stays the program's own.
  const std::string nomMagasin = m.uri.substr(m.uri.rfind('=') + 1);
  const std::string base = m.uri.substr(0, m.uri.rfind('=') + 1) + nom;
  essai::grappe().sql(essai::grappe().uri("postgres"),
                      "CREATE DATABASE " + nom + " TEMPLATE " + nomMagasin);
  essai::grappe().sql(base,
                      "INSERT INTO drive.tetes VALUES ('journal.txt', 0) ON CONFLICT DO NOTHING");
  const fs::path script = fs::temp_directory_path() / ("drive-plancher-" + nom + ".sql");
  std::ofstream(script) << SCRIPT;
  const std::string c = std::to_string(clients);
  const std::string commande = pgbench() + " -n -C -T 10 -c " + c + " -j " + c + " -f " +
                               script.string() + " '" + base + "' 2>&1";
  double tps = 0;
  if (FILE* flux = ::popen(commande.c_str(), "r")) {
    char ligne[512];
    while (std::fgets(ligne, sizeof ligne, flux) != nullptr) {
      const std::string_view l(ligne);
      if (l.starts_with("tps = ")) tps = std::atof(ligne + 6);
    }
    ::pclose(flux);
  }
  fs::remove(script);
  return tps;
}

void BM_PlancherPgbenchC(benchmark::State& etat) {
  const int clients = static_cast<int>(etat.range(0));
  double tps = 0;
  for (auto _ : etat) tps = plancherPgbench(clients);
  if (tps <= 0) {
    etat.SkipWithError("pgbench did not run");
    return;
  }
  etat.counters["items_per_second"] = tps;
}
BENCHMARK(BM_PlancherPgbenchC)
    ->ArgName("connexions")
    ->Arg(1)
    ->Arg(4)
    ->Arg(12)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
