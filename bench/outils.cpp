// SPDX-License-Identifier: GPL-3.0-or-later
#include "outils.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace banc {

// Supplies the benchmarks with endless input, generated data files and a chained journal, and
// spreads exhaustive checks over threads. The generated rows depend on the row number alone, so
// runs compare like with like. This read always fills the buffer, resuming at position_ and
// wrapping round: "0\n" read by 5 bytes gives "0\n0\n0", and the next read starts at the newline.
// The motif must hold at least one byte, since position_ is taken modulo its size.
std::size_t EntreeBoucle::lire(char* tampon, std::size_t taille) {
  std::size_t n = 0;
  while (n < taille) {
    const std::size_t morceau = std::min(taille - n, motif_.size() - position_);
    motif_.copy(tampon + n, morceau, position_);
    n += morceau;
    position_ = (position_ + morceau) % motif_.size();
  }
  return n;
}

int verifierSurChaqueCoeur(
    const char* bilan,
    const std::function<void(unsigned, unsigned, std::atomic<std::uint64_t>&)>& verifier) {
  const auto debut = std::chrono::steady_clock::now();
  // hardware_concurrency may return 0 when the count is unknown; one thread then does all the
  // work.
  const unsigned fils = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> ecarts{0};
  std::vector<std::thread> travailleurs;
  for (unsigned t = 0; t < fils; ++t) {
    // `t` is copied because the loop changes it while the threads run; the rest is shared and
    // outlives them through the join below.
    travailleurs.emplace_back([&, t] { verifier(t, fils, ecarts); });
  }
  for (std::thread& t : travailleurs) t.join();
  const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
  std::printf("%s: %llu differences (%u threads, %.0f s)\n", bilan,
              static_cast<unsigned long long>(ecarts.load()), fils, duree.count());
  return ecarts.load() == 0 ? 0 : 1;
}

std::string cataloguePlein(int n) {
  std::string texte;
  texte.reserve(static_cast<std::size_t>(n) * 32);
  char ligne[128];
  for (int i = 1; i <= n; ++i) {
    // Row 1 holds 0.62, 1.03 and 1.70. The remainders bound the values and the added constants
    // keep them above zero.
    std::snprintf(ligne, sizeof ligne, "\t %d\t  %.2f\t %.2f\t %.2f\n", i,
                  (i * 37 % 2000) / 100.0 + 0.25, (i * 53 % 3000) / 100.0 + 0.5,
                  (i * 71 % 5000) / 100.0 + 0.99);
    texte += ligne;
  }
  return texte;
}

std::string registrePlein(int n) {
  std::string texte;
  texte.reserve(static_cast<std::size_t>(n) * 16);
  char ligne[64];
  for (int i = 1; i <= n; ++i) {
    // Customer 151 gives "151 1.51 1"; odd numbers end in 1, even ones in 0.
    std::snprintf(ligne, sizeof ligne, "%d %d.%02d %d\n", i, i % 50, i % 100, i % 2);
    texte += ligne;
  }
  return texte;
}

std::string journalAvecClotures(const Vente& vente, const Panier& panier, int nombre,
                                std::time_t debut, int pas, int* enregistrements) {
  CalculEmpreinte calcul;
  std::string contenu;
  std::string ligne;
  Empreinte empreinte{};
  std::string precedente(EMPREINTE_INITIALE);
  VerificationJournal verification;
  int sequence = 0;
  std::string jour;
  // Each line's digest becomes the `precedente` of the next, and the line is read back, without
  // its newline, so that `verification` knows which closures fall due.
  const auto ajouter = [&] {
    contenu += ligne;
    precedente.assign(empreinte.data(), empreinte.size());
    Enregistrement e;
    verification.lire(std::string_view(ligne).substr(0, ligne.size() - 1), e);
  };
  for (int i = 1; i <= nombre; ++i) {
    const std::time_t quand = debut + static_cast<std::time_t>(pas) * i;
    const std::string aujourdhui = date_iso(quand).substr(0, 10);
    // Closures are written only when a sale of another date follows, so the last day stays open.
    if (!jour.empty() && aujourdhui != jour) {
      for (const Cloture& c : verification.cloturesDues(aujourdhui)) {
        formater_cloture(calcul, ++sequence, quand, c, precedente, nullptr, ligne, empreinte);
        ajouter();
      }
    }
    jour = aujourdhui;
    formater_enregistrement(calcul, ++sequence, quand, vente, panier, precedente, ligne, empreinte);
    ajouter();
  }
  if (enregistrements != nullptr) *enregistrements = sequence;
  return contenu;
}

}  // namespace banc
