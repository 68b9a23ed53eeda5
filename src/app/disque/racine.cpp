// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/disque/racine.h"

#include <cstring>
#include <string>
#include <string_view>

// Swaps a leading `nom_` for `racine_`, on whole path components only: with "donnee" and "/srv/d",
// "donnee/a" becomes "/srv/d/a", while "donnees/a" stays as it is.
std::string DisqueRacine::traduire(std::string_view chemin) const {
  const bool dedans =
      chemin.starts_with(nom_) && (chemin.size() == nom_.size() || chemin[nom_.size()] == '/');
  if (!dedans) return std::string(chemin);
  std::string r = racine_;
  r += chemin.substr(nom_.size());
  return r;
}

int DisqueRacine::creerTemporaire(char* gabarit, int drapeaux) {
  std::string traduit = traduire(gabarit);
  const int fd = dessous_.creerTemporaire(traduit.data(), drapeaux);
  // The characters drawn, at the end of both names.
  const std::size_t n = std::strlen(gabarit);
  constexpr std::size_t ALEA = 6;
  // A failed call has no name to hand back, and the unsigned offsets below need both lengths to be
  // at least `ALEA`.
  if (fd >= 0 && n >= ALEA && traduit.size() >= ALEA) {
    std::memcpy(gabarit + n - ALEA, traduit.data() + traduit.size() - ALEA, ALEA);
  }
  return fd;
}
