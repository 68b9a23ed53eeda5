// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 read one character at a time: what the receipts' layout counts
// (a column is a character, not a byte) and the printer's encoding converts.

#include <cstddef>
#include <string>
#include <string_view>

// What a byte sequence that is no UTF-8 character reads as.
inline constexpr char32_t POINT_INVALIDE = 0xFFFD;

// The character at `texte[i]`, `i` moved past it; a byte that starts no
// well-formed character (overlong, surrogate, beyond U+10FFFF, cut short)
// reads as POINT_INVALIDE and moves `i` by one.
inline char32_t lire_point(std::string_view texte, std::size_t& i) {
  const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(texte[k]); };
  const unsigned char premier = octet(i);
  if (premier < 0x80) {
    ++i;
    return premier;
  }
  std::size_t longueur = 0;
  char32_t point = 0;
  char32_t minimum = 0;
  if ((premier & 0xE0U) == 0xC0U) {
    longueur = 2;
    point = premier & 0x1FU;
    minimum = 0x80;
  } else if ((premier & 0xF0U) == 0xE0U) {
    longueur = 3;
    point = premier & 0x0FU;
    minimum = 0x800;
  } else if ((premier & 0xF8U) == 0xF0U) {
    longueur = 4;
    point = premier & 0x07U;
    minimum = 0x10000;
  } else {
    ++i;
    return POINT_INVALIDE;
  }
  if (i + longueur > texte.size()) {
    ++i;
    return POINT_INVALIDE;
  }
  for (std::size_t k = 1; k < longueur; ++k) {
    if ((octet(i + k) & 0xC0U) != 0x80U) {
      ++i;
      return POINT_INVALIDE;
    }
    point = (point << 6U) | (octet(i + k) & 0x3FU);
  }
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    ++i;
    return POINT_INVALIDE;
  }
  i += longueur;
  return point;
}

// Appends `point` as UTF-8.
inline void ecrire_point(std::string& texte, char32_t point) {
  if (point < 0x80) {
    texte += static_cast<char>(point);
  } else if (point < 0x800) {
    texte += static_cast<char>(0xC0U | (point >> 6U));
    texte += static_cast<char>(0x80U | (point & 0x3FU));
  } else if (point < 0x10000) {
    texte += static_cast<char>(0xE0U | (point >> 12U));
    texte += static_cast<char>(0x80U | ((point >> 6U) & 0x3FU));
    texte += static_cast<char>(0x80U | (point & 0x3FU));
  } else {
    texte += static_cast<char>(0xF0U | (point >> 18U));
    texte += static_cast<char>(0x80U | ((point >> 12U) & 0x3FU));
    texte += static_cast<char>(0x80U | ((point >> 6U) & 0x3FU));
    texte += static_cast<char>(0x80U | (point & 0x3FU));
  }
}

// The number of characters of `texte`: its width on a receipt.
inline int largeur_texte(std::string_view texte) {
  int n = 0;
  for (std::size_t i = 0; i < texte.size();) {
    lire_point(texte, i);
    ++n;
  }
  return n;
}
