// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/transcript.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "app/stockage/texte/stockage_texte.h"

namespace essai {

// Records each write twice, once in its own stream's text and once in `ordre`, where a write to
// the same stream as the last extends that segment. Output "a", output "b", error "c" thus leaves
// two segments, "ab" and "c", however the text was split into writes.
void Journal::ajouter(Flux flux, std::string_view texte) {
  // An empty write must not open a segment, or it would keep apart two writes to the other stream
  // that should merge.
  if (texte.empty()) return;
  (flux == Flux::Sortie ? sortie : erreur).append(texte);
  if (!ordre.empty() && ordre.back().flux == flux) {
    ordre.back().texte.append(texte);
  } else {
    ordre.push_back({flux, std::string(texte)});
  }
}

std::size_t EntreeMemoire::lire(char* tampon, std::size_t taille) {
  ++lectures;
  // The smallest of the caller's room, the piece size and what is left: 10 bytes in pieces of 4
  // come out as 4, 4, 2, then 0 at the end.
  std::size_t n = std::min({taille, morceau_, texte_.size() - position_});
  texte_.copy(tampon, n, position_);
  position_ += n;
  return n;
}

Attendu Attendu::operator+(const Attendu& suite) const {
  Attendu r = *this;
  r += suite;
  return r;
}

// Merges neighbours by the same rule as `Journal::ajouter`, so that `verifier` can compare the two
// lists directly: o("a") + o("b") + e("c") holds two segments.
Attendu& Attendu::operator+=(const Attendu& suite) {
  for (const Segment& s : suite.segments) {
    if (s.texte.empty()) continue;
    if (!segments.empty() && segments.back().flux == s.flux) {
      segments.back().texte += s.texte;
    } else {
      segments.push_back(s);
    }
  }
  return *this;
}

Attendu o(std::string_view texte) { return Attendu{{{Flux::Sortie, std::string(texte)}}}; }
Attendu e(std::string_view texte) { return Attendu{{{Flux::Erreur, std::string(texte)}}}; }

namespace {

// One line of totals: its title, the amount, its unit; nothing without an
// amount.
std::string total(std::string_view titre, std::string_view montant, std::string_view unite) {
  if (montant.empty()) return {};
  return std::string(titre).append(montant).append(unite);
}

}  // namespace

std::string totauxRecap(std::string_view prix, std::string_view cagnotte, std::string_view volume,
                        std::string_view charge) {
  return total("Prix total à payer: ", prix, " euros\n") +
         total("Cagnotte totale : ", cagnotte, " euros\n") +
         total("Volume utilise : ", volume, " litres\n") +
         total("Charge Actuelle: ", charge, " kg\n");
}

std::string totauxCaisse(std::string_view prix, std::string_view budget, std::string_view volume,
                         std::string_view charge, std::string_view cagnotte) {
  return total("Prix total à payer: ", prix, " euros\n") + total("Budget : ", budget, " euros\n") +
         total("Volume utilise : ", volume, " litres\n") +
         total("Charge Actuelle: ", charge, " kg\n") +
         total("Cagnotte totale : ", cagnotte, " euros\n");
}

namespace {

std::string visible(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      // The real newline after the visible one keeps a failure's diff line by line and still shows
      // a missing final newline.
      case '\n': r += "\\n\n"; break;
      case '\t': r += "\\t"; break;
      case '\033': r += "\\033"; break;
      default: r += c;
    }
  }
  return r;
}

std::string decrire(const std::vector<Segment>& segments) {
  std::string r;
  for (const Segment& s : segments) {
    r += s.flux == Flux::Sortie ? "--- sortie ---\n" : "--- erreur ---\n";
    r += visible(s.texte);
    r += "\n";
  }
  return r;
}

}  // namespace

void verifier(const Journal& obtenu, const Attendu& attendu) {
  std::string sortie;
  std::string erreur;
  for (const Segment& s : attendu.segments) (s.flux == Flux::Sortie ? sortie : erreur) += s.texte;
  EXPECT_EQ(visible(obtenu.sortie), visible(sortie)) << "standard output differs";
  EXPECT_EQ(visible(obtenu.erreur), visible(erreur)) << "standard error differs";
  // Order is compared only once both texts match, since a wrong text would make this check fail
  // too and repeat the same difference.
  if (obtenu.sortie == sortie && obtenu.erreur == erreur) {
    EXPECT_EQ(decrire(obtenu.ordre), decrire(attendu.segments)) << "order of the streams differs";
  }
}

int demarrerTexte(Console& console, Horloge* horloge) {
  // Declared before `stockage` so that it is destroyed after it.
  HorlogeSansAttente sansAttente;
  StockageTexte stockage(console, horloge != nullptr ? *horloge : sansAttente);
  return demarrer(console, stockage);
}

Journal lancer(std::string saisie) {
  ConsoleMemoire cm(std::move(saisie));
  // A non-zero status fails the test without stopping it, so the journal still comes back for
  // comparison.
  EXPECT_EQ(demarrerTexte(cm.console), 0);
  return cm.resultat();
}

LimiteTailleFichiers::LimiteTailleFichiers(unsigned long octets) {
  rlimit limite{};
  ::getrlimit(RLIMIT_FSIZE, &limite);
  avant_ = limite.rlim_cur;
  // Ignored before the limit drops, because the signal's default action ends the process.
  gestionnaire_ = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit moves; the hard one stays, which lets the destructor raise the soft one
  // again without privileges.
  limite.rlim_cur = octets;
  ::setrlimit(RLIMIT_FSIZE, &limite);
}

// Undoes the constructor in reverse, lifting the limit before the old handler returns. Both
// settings belong to the whole process, so nested instances must end in reverse order of creation.
LimiteTailleFichiers::~LimiteTailleFichiers() {
  rlimit limite{};
  ::getrlimit(RLIMIT_FSIZE, &limite);
  limite.rlim_cur = avant_;
  ::setrlimit(RLIMIT_FSIZE, &limite);
  ::signal(SIGXFSZ, gestionnaire_);
}

std::size_t EntreeParMorceaux::lire(char* tampon, std::size_t taille) {
  // Moves on only when a read finds the current piece used up, so `avant_` runs at the next
  // request, not when the last byte is handed over. With "ab", "", "c", the second read runs
  // `avant_(1)`, skips the empty piece, runs `avant_(2)` and returns "c".
  while (courant_ < morceaux_.size() && position_ == morceaux_[courant_].size()) {
    ++courant_;
    position_ = 0;
    if (courant_ < morceaux_.size()) avant_(courant_);
  }
  if (courant_ >= morceaux_.size()) return 0;
  // A read never spans two pieces, even when the buffer has room.
  const std::size_t n = std::min(taille, morceaux_[courant_].size() - position_);
  morceaux_[courant_].copy(tampon, n, position_);
  position_ += n;
  return n;
}

}  // namespace essai
