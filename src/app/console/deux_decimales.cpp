#include "app/console/deux_decimales.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

constexpr char PAIRES[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `v` in decimal at `p`; returns the end.
char* ecrireEntier(char* p, std::uint64_t v) {
  char chiffres[20];
  char* fin = chiffres + sizeof chiffres;
  char* d = fin;
  while (v >= 100) {
    d -= 2;
    std::memcpy(d, PAIRES + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    d -= 2;
    std::memcpy(d, PAIRES + 2 * v, 2);
  } else {
    *--d = static_cast<char>('0' + v);
  }
  const auto n = static_cast<std::size_t>(fin - d);
  std::memcpy(p, d, n);
  return p + n;
}

// The value mantisse x 2^exposant, mantisse below 2^53, as "%.2f" writes it.
// False when the integer part does not fit 64 bits (the caller then falls
// back on to_chars, exact too).
bool ecrireFini(char* tampon, std::size_t& taille, bool negatif, std::uint64_t mantisse,
                int exposant) {
  char* p = tampon;
  if (negatif) *p++ = '-';
  std::uint64_t centiemes;
  if (exposant >= 0) {
    if (mantisse != 0 && exposant > std::countl_zero(mantisse)) return false;
    p = ecrireEntier(p, mantisse << exposant);
    std::memcpy(p, ".00", 3);
    taille = static_cast<std::size_t>(p + 3 - tampon);
    return true;
  }
  // 100 x mantisse stays below 2^60: below 2^-61 the value is under half a
  // hundredth and rounds to zero.
  const std::uint64_t n = mantisse * 100;
  const int k = -exposant;
  if (k > 60) {
    centiemes = 0;
  } else {
    centiemes = n >> k;
    const std::uint64_t reste = n & ((std::uint64_t{1} << k) - 1);
    const std::uint64_t moitie = std::uint64_t{1} << (k - 1);
    if (reste > moitie || (reste == moitie && (centiemes & 1) != 0)) ++centiemes;
  }
  p = ecrireEntier(p, centiemes / 100);
  *p++ = '.';
  std::memcpy(p, PAIRES + 2 * (centiemes % 100), 2);
  taille = static_cast<std::size_t>(p + 2 - tampon);
  return true;
}

std::size_t ecrireNonFini(char* tampon, bool negatif, bool nan) {
  char* p = tampon;
  if (negatif) *p++ = '-';
  std::memcpy(p, nan ? "nan" : "inf", 3);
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
  if (champ == 0xff) return ecrireNonFini(tampon, negatif, fraction != 0);
  const std::uint64_t mantisse = champ == 0 ? fraction : (fraction | 0x800000u);
  const int exposant = (champ == 0 ? 1 : champ) - 150;
  std::size_t taille = 0;
  if (ecrireFini(tampon, taille, negatif, mantisse, exposant)) return taille;
  return ecrireToChars(tampon, TAILLE_DEUX_DECIMALES, valeur);
}

std::size_t ecrireDeuxDecimales(char* tampon, double valeur) {
  const auto bits = std::bit_cast<std::uint64_t>(valeur);
  const bool negatif = (bits >> 63) != 0;
  const int champ = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (champ == 0x7ff) return ecrireNonFini(tampon, negatif, fraction != 0);
  const std::uint64_t mantisse = champ == 0 ? fraction : (fraction | (std::uint64_t{1} << 52));
  const int exposant = (champ == 0 ? 1 : champ) - 1075;
  std::size_t taille = 0;
  if (ecrireFini(tampon, taille, negatif, mantisse, exposant)) return taille;
  return ecrireToChars(tampon, TAILLE_DEUX_DECIMALES_DOUBLE, valeur);
}
