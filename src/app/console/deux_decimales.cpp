// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/deux_decimales.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

// A float or a double is mantisse x 2^exposant. Below 2^64 the text comes
// from integer arithmetic: 100 x mantisse, shifted right by -exposant,
// rounded once from the bits shifted out (halves to even, as printf does).
// Larger integers are rare; std::to_chars, exact too, writes them.

namespace {

using chiffres::deuxChiffres;

// Writes `v` in decimal at `p`; returns the end.
char* ecrireEntier64(char* p, std::uint64_t v) {
  if (v < 1000) {
    const std::size_t n =
        static_cast<unsigned char>(chiffres::MOINS_DE_MILLE[std::size_t{4} * v + 3]);
    std::memcpy(p, chiffres::MOINS_DE_MILLE.data() + std::size_t{4} * v, n);
    return p + n;
  }
  return chiffres::ecrireGrandNaturel(p, v);
}

// Mantisse is below 2^53 (2^24 for a float, in 32 bits), so 100 x mantisse
// stays below 2^60 (2^31): shifted by more than 60 (31) bits it is under half
// a hundredth. Returns 0 when the integer part does not fit 64 bits.
template <class Entier>
std::size_t ecrireFini(char* tampon, bool negatif, Entier mantisse, int exposant) {
  constexpr int LIMITE = sizeof(Entier) == 4 ? 31 : 60;
  char* p = tampon;
  if (negatif) *p++ = '-';
  if (exposant >= 0) {
    const auto m = static_cast<std::uint64_t>(mantisse);
    if (exposant > std::countl_zero(m)) return 0;
    p = ecrireEntier64(p, m << exposant);
    std::copy_n(".00", 3, p);
    return static_cast<std::size_t>(p + 3 - tampon);
  }
  const int k = -exposant;
  Entier centiemes = 0;
  if (k <= LIMITE) {
    const Entier n = mantisse * 100;
    centiemes = n >> k;
    const Entier reste = n & ((Entier{1} << k) - 1);
    const Entier moitie = Entier{1} << (k - 1);
    if (reste > moitie || (reste == moitie && (centiemes & 1) != 0)) ++centiemes;
  }
  p = ecrireEntier64(p, static_cast<std::uint64_t>(centiemes / 100));
  *p = '.';
  deuxChiffres(p + 1, static_cast<unsigned>(centiemes % 100));
  return static_cast<std::size_t>(p + 3 - tampon);
}

std::size_t ecrireNonFini(char* tampon, bool negatif, bool nan) {
  char* p = tampon;
  if (negatif) *p++ = '-';
  std::copy_n(nan ? "nan" : "inf", 3, p);
  return static_cast<std::size_t>(p + 3 - tampon);
}

template <class T>
std::size_t ecrireToChars(char* tampon, std::size_t capacite, T valeur) {
  const auto r = std::to_chars(tampon, tampon + capacite, valeur, std::chars_format::fixed, 2);
  return static_cast<std::size_t>(r.ptr - tampon);
}

}  // namespace

char* chiffres::ecrireGrandNaturel(char* p, std::uint64_t v) {
  int n = 4;
  for (std::uint64_t reste = v / 10000; reste != 0; reste /= 10) ++n;
  char* const fin = p + n;
  char* d = fin;
  while (v >= 100) {
    d -= 2;
    deuxChiffres(d, static_cast<unsigned>(v % 100));
    v /= 100;
  }
  if (v >= 10) {
    deuxChiffres(d - 2, static_cast<unsigned>(v));
  } else {
    d[-1] = static_cast<char>('0' + v);
  }
  return fin;
}

char* chiffres::ecrireGrandsCentiemes(char* p, std::uint32_t centiemes) {
  p = ecrireGrandNaturel(p, centiemes / 100);
  *p = '.';
  deuxChiffres(p + 1, centiemes % 100);
  return p + 3;
}

char* chiffres::ecrireDeuxDecimalesRare(char* p, float valeur) {
  const auto bits = std::bit_cast<std::uint32_t>(valeur);
  const bool negatif = (bits >> 31) != 0;
  const int champ = static_cast<int>((bits >> 23) & 0xff);
  const std::uint32_t fraction = bits & 0x7fffff;
  if (champ == 0xff) return p + ecrireNonFini(p, negatif, fraction != 0);
  const std::uint32_t mantisse = champ == 0 ? fraction : (fraction | 0x800000u);
  const int exposant = (champ == 0 ? 1 : champ) - 150;
  const std::size_t taille = ecrireFini(p, negatif, mantisse, exposant);
  return p + (taille != 0 ? taille : ecrireToChars(p, TAILLE_DEUX_DECIMALES, valeur));
}

char* ecrireDeuxDecimalesFin(char* p, double valeur) {
  const auto bits = std::bit_cast<std::uint64_t>(valeur);
  const bool negatif = (bits >> 63) != 0;
  const int champ = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (champ == 0x7ff) return p + ecrireNonFini(p, negatif, fraction != 0);
  const std::uint64_t mantisse = champ == 0 ? fraction : (fraction | (std::uint64_t{1} << 52));
  const int exposant = (champ == 0 ? 1 : champ) - 1075;
  const std::size_t taille = ecrireFini(p, negatif, mantisse, exposant);
  return p + (taille != 0 ? taille : ecrireToChars(p, TAILLE_DEUX_DECIMALES_DOUBLE, valeur));
}
