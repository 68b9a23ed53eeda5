// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where an amount, a volume or a load becomes its two-decimal
// text. The screens print through it and the money rules decide on what it
// shows, so a decision can never differ from what the customer sees.

#include <array>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Large enough for every float: sign, 39 digits, the point and two decimals.
inline constexpr std::size_t TAILLE_DEUX_DECIMALES = 48;
// Large enough for every double: sign, 309 digits, the point and two decimals.
inline constexpr std::size_t TAILLE_DEUX_DECIMALES_DOUBLE = 320;
// Large enough for every int: sign and ten digits.
inline constexpr std::size_t TAILLE_ENTIER = 11;

namespace chiffres {

// The rounding in ecrireDeuxDecimalesFin needs doubles computed as doubles,
// not wider; elsewhere every value takes the general path.
inline constexpr bool DOUBLES_STRICTS = FLT_EVAL_METHOD == 0;

// Every number below a thousand as its digits, then their count in the
// fourth byte: one load and one store write it.
inline constexpr auto MOINS_DE_MILLE = [] {
  std::array<char, 4000> t{};
  for (std::size_t v = 0; v < 1000; ++v) {
    const std::size_t n = v < 10 ? 1 : v < 100 ? 2 : 3;
    std::size_t reste = v;
    for (std::size_t i = n; i-- > 0; reste /= 10)
      t[4 * v + i] = static_cast<char>('0' + reste % 10);
    t[4 * v + 3] = static_cast<char>(n);
  }
  return t;
}();

// ".00" to ".99", one per four bytes.
inline constexpr auto CENTIEMES = [] {
  std::array<char, 400> t{};
  for (std::size_t v = 0; v < 100; ++v) {
    t[4 * v] = '.';
    t[4 * v + 1] = static_cast<char>('0' + v / 10);
    t[4 * v + 2] = static_cast<char>('0' + v % 10);
  }
  return t;
}();

// `v` below 100 as two digits at `p` (a load and a store: a signal handler
// may call it).
inline void deuxChiffres(char* p, unsigned v) {
  std::memcpy(p, MOINS_DE_MILLE.data() + std::size_t{4} * (100 + v) + 1, 2);
}

// Writes `v` of four digits or more; returns the end.
char* ecrireGrandNaturel(char* p, std::uint64_t v);

// The digit count of a word of MOINS_DE_MILLE, taken from the word loaded
// rather than from the memory just written.
inline std::uint32_t compte(std::uint32_t mot) {
  if constexpr (std::endian::native == std::endian::little) return mot >> 24;
  return mot & 0xffu;
}

// Writes `v` in decimal at `p` and returns the end; may write one byte past
// it, which the next text overwrites.
inline char* ecrireNaturel(char* p, std::uint32_t v) {
  if (v < 1000) {
    std::uint32_t mot = 0;
    std::memcpy(&mot, MOINS_DE_MILLE.data() + std::size_t{4} * v, 4);
    std::memcpy(p, &mot, 4);
    return p + compte(mot);
  }
  return ecrireGrandNaturel(p, v);
}

char* ecrireGrandsCentiemes(char* p, std::uint32_t centiemes);

// Writes `centiemes` hundredths as the units, the point and two decimals and
// returns the end; may write one byte past it.
inline char* ecrireCentiemes(char* p, std::uint32_t centiemes) {
  const std::uint32_t unites = centiemes / 100u;
  if (unites < 1000) [[likely]] {
    std::uint32_t mot = 0;
    std::memcpy(&mot, MOINS_DE_MILLE.data() + std::size_t{4} * unites, 4);
    std::memcpy(p, &mot, 4);
    p += compte(mot);
    std::memcpy(p, CENTIEMES.data() + std::size_t{4} * (centiemes - unites * 100u), 4);
    return p + 3;
  }
  return ecrireGrandsCentiemes(p, centiemes);
}

// Every float not written by the inline path below.
char* ecrireDeuxDecimalesRare(char* p, float valeur);

}  // namespace chiffres

// Writes `valeur` as "%d" writes it; returns the end; needs TAILLE_ENTIER + 1
// bytes of room.
inline char* ecrireEntier(char* p, int valeur) {
  auto v = static_cast<std::uint32_t>(valeur);
  if (valeur < 0) {
    *p++ = '-';
    v = 0u - v;
  }
  return chiffres::ecrireNaturel(p, v);
}

// Writes `valeur` exactly as printf's "%.2f" writes it (C locale), without a
// terminator; returns the end. Needs TAILLE_DEUX_DECIMALES bytes of room.
// The value is rounded once, from its exact binary value, halves to even.
inline char* ecrireDeuxDecimalesFin(char* p, float valeur) {
  const auto bits = std::bit_cast<std::uint32_t>(valeur);
  // The amounts the screens print: positive and below 2^23, zero and
  // subnormals included. 100 x valeur is exact in a double (31 significant
  // bits at most), and adding 1.5 x 2^52 rounds it to the integer, halves to
  // even, as printf does, leaving the hundredths in the low bits.
  if (chiffres::DOUBLES_STRICTS && bits < 0x4b000000u) [[likely]] {
    const double cent = static_cast<double>(valeur) * 100.0;
    const auto centiemes =
        static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(cent + 0x1.8p52));
    return chiffres::ecrireCentiemes(p, centiemes);
  }
  return chiffres::ecrireDeuxDecimalesRare(p, valeur);
}

// The same for a double, into at least TAILLE_DEUX_DECIMALES_DOUBLE bytes.
char* ecrireDeuxDecimalesFin(char* p, double valeur);

// As above, returning the number of bytes written.
inline std::size_t ecrireDeuxDecimales(char* tampon, float valeur) {
  return static_cast<std::size_t>(ecrireDeuxDecimalesFin(tampon, valeur) - tampon);
}
inline std::size_t ecrireDeuxDecimales(char* tampon, double valeur) {
  return static_cast<std::size_t>(ecrireDeuxDecimalesFin(tampon, valeur) - tampon);
}
