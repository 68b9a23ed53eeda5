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

constexpr char PAIRES[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void deuxChiffres(char* p, unsigned v) { std::memcpy(p, PAIRES + std::size_t{2} * v, 2); }

// Writes `v` in decimal at `p`; returns the end.
inline char* ecrireEntier(char* p, std::uint64_t v) {
  // Amounts are mostly small: up to three digits without a loop.
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) {
    deuxChiffres(p, static_cast<unsigned>(v));
    return p + 2;
  }
  if (v < 1000) {
    *p = static_cast<char>('0' + v / 100);
    deuxChiffres(p + 1, static_cast<unsigned>(v % 100));
    return p + 3;
  }
  int chiffres = 4;
  for (std::uint64_t reste = v / 10000; reste != 0; reste /= 10) ++chiffres;
  char* const fin = p + chiffres;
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
    p = ecrireEntier(p, m << exposant);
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
  p = ecrireEntier(p, centiemes / 100);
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

std::size_t ecrireDeuxDecimales(char* tampon, float valeur) {
  const auto bits = std::bit_cast<std::uint32_t>(valeur);
  const bool negatif = (bits >> 31) != 0;
  const int champ = static_cast<int>((bits >> 23) & 0xff);
  const std::uint32_t fraction = bits & 0x7fffff;
  // The amounts the screens print, from 2^-8 to 2^23, in a few instructions.
  const int decalage = 150 - champ;
  if (decalage >= 1 && decalage <= 31) {
    const std::uint32_t n = (fraction | 0x800000u) * 100;
    std::uint32_t centiemes = n >> decalage;
    const std::uint32_t reste = n & ((1u << decalage) - 1);
    const std::uint32_t moitie = 1u << (decalage - 1);
    centiemes += static_cast<std::uint32_t>(reste > moitie) |
                 (static_cast<std::uint32_t>(reste == moitie) & centiemes & 1u);
    char* p = tampon;
    *p = '-';
    p += negatif ? 1 : 0;
    p = ecrireEntier(p, centiemes / 100);
    *p = '.';
    deuxChiffres(p + 1, centiemes % 100);
    return static_cast<std::size_t>(p + 3 - tampon);
  }
  if (champ == 0xff) return ecrireNonFini(tampon, negatif, fraction != 0);
  const std::uint32_t mantisse = champ == 0 ? fraction : (fraction | 0x800000u);
  const int exposant = (champ == 0 ? 1 : champ) - 150;
  const std::size_t taille = ecrireFini(tampon, negatif, mantisse, exposant);
  return taille != 0 ? taille : ecrireToChars(tampon, TAILLE_DEUX_DECIMALES, valeur);
}

std::size_t ecrireDeuxDecimales(char* tampon, double valeur) {
  const auto bits = std::bit_cast<std::uint64_t>(valeur);
  const bool negatif = (bits >> 63) != 0;
  const int champ = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (champ == 0x7ff) return ecrireNonFini(tampon, negatif, fraction != 0);
  const std::uint64_t mantisse = champ == 0 ? fraction : (fraction | (std::uint64_t{1} << 52));
  const int exposant = (champ == 0 ? 1 : champ) - 1075;
  const std::size_t taille = ecrireFini(tampon, negatif, mantisse, exposant);
  return taille != 0 ? taille : ecrireToChars(tampon, TAILLE_DEUX_DECIMALES_DOUBLE, valeur);
}
