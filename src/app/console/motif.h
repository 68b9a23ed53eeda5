// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line's format read by the compiler. "%d", "%.2f", "%s" and "%%" in a
// string literal become, at build time, the literal pieces and conversions of
// a writer made for that line: at run time nothing is parsed, each piece is a
// copy of a known length and each value goes straight to its converter. The
// bytes are those printf writes for the same format and values.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/console/deux_decimales.h"

namespace motif {

// The format as a template argument: `console.imprimer<"%d\n">(n)`.
template <std::size_t N>
struct Texte {
  char c[N]{};
  // Implicit on purpose: the literal itself is written as the argument.
  // NOLINTNEXTLINE(google-explicit-constructor,hicpp-explicit-conversions)
  // cppcheck-suppress noExplicitConstructor
  consteval Texte(const char (&s)[N]) { std::copy_n(s, N, c); }
};

enum class Conversion { Entier, DeuxDecimales, Chaine };

struct Morceau {
  std::size_t debut = 0;
  std::size_t longueur = 0;
};

// Piece i comes before conversion i; piece `nombre` ends the line.
template <std::size_t N>
struct Plan {
  // Every literal byte, "%%" as '%', then room for a piece copied whole words.
  std::array<char, N + 8> litteral{};
  std::size_t longueurLitterale = 0;
  std::array<Morceau, N> morceaux{};
  std::array<Conversion, N> conversions{};
  std::size_t nombre = 0;
  bool echappement = false;  // an escape among the literal bytes
  bool compris = true;       // no conversion but the four above
};

template <std::size_t N>
consteval Plan<N> analyser(const Texte<N>& t) {
  Plan<N> plan;
  const std::string_view s(t.c, N - 1);
  std::size_t debut = 0;
  auto couper = [&](Conversion c) {
    plan.morceaux[plan.nombre] = {debut, plan.longueurLitterale - debut};
    plan.conversions[plan.nombre++] = c;
    debut = plan.longueurLitterale;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      if (s[i] == '\033') plan.echappement = true;
      plan.litteral[plan.longueurLitterale++] = s[i];
    } else if (s.substr(i, 2) == "%%") {
      plan.litteral[plan.longueurLitterale++] = '%';
      ++i;
    } else if (s.substr(i, 2) == "%d") {
      couper(Conversion::Entier);
      ++i;
    } else if (s.substr(i, 4) == "%.2f") {
      couper(Conversion::DeuxDecimales);
      i += 3;
    } else if (s.substr(i, 2) == "%s") {
      couper(Conversion::Chaine);
      ++i;
    } else {
      plan.compris = false;
      break;
    }
  }
  plan.morceaux[plan.nombre] = {debut, plan.longueurLitterale - debut};
  return plan;
}

// The room one value needs, and its length when it is a text.
template <class V>
constexpr std::size_t place(const V& valeur) {
  if constexpr (std::is_same_v<V, int>) {
    return TAILLE_ENTIER + 1;
  } else if constexpr (std::is_same_v<V, float>) {
    return TAILLE_DEUX_DECIMALES;
  } else if constexpr (std::is_same_v<V, double>) {
    return TAILLE_DEUX_DECIMALES_DOUBLE;
  } else {
    return std::string_view(valeur).size();
  }
}

template <Conversion C, class V>
char* convertir(char* p, const V& valeur) {
  if constexpr (C == Conversion::Entier) {
    static_assert(std::is_same_v<V, int>, "%d takes an int");
    return ecrireEntier(p, valeur);
  } else if constexpr (C == Conversion::DeuxDecimales) {
    static_assert(std::is_same_v<V, float> || std::is_same_v<V, double>,
                  "%.2f takes a float or a double");
    return ecrireDeuxDecimalesFin(p, valeur);
  } else {
    static_assert(std::is_convertible_v<const V&, std::string_view>, "%s takes a text");
    const std::string_view texte(valeur);
    std::memcpy(p, texte.data(), texte.size());
    return p + texte.size();
  }
}

template <Texte T>
struct Ligne {
  static constexpr auto PLAN = analyser(T);
  static_assert(PLAN.compris, "a line's format knows %d, %.2f, %s and %% only");
  static constexpr std::size_t NOMBRE = PLAN.nombre;
  static constexpr bool AVEC_TEXTE = [] {
    for (std::size_t i = 0; i < NOMBRE; ++i) {
      if (PLAN.conversions[i] == Conversion::Chaine) return true;
    }
    return false;
  }();
  // A colour sequence can only come from the literal text or from a text value.
  static constexpr bool FILTRABLE = PLAN.echappement || AVEC_TEXTE;

  // Without a text value the room needed is known at build time.
  static constexpr bool BORNEE = !AVEC_TEXTE;

  template <class... V>
  static constexpr std::size_t place(const V&... valeurs) {
    // The converters and the pieces may write a few bytes past their end.
    return PLAN.longueurLitterale + 8 + (motif::place(valeurs) + ... + 0);
  }

  template <std::size_t I>
  static char* morceau(char* p) {
    constexpr Morceau m = PLAN.morceaux[I];
    // A short piece goes as one word; the bytes past it are written over next.
    constexpr std::size_t copie = m.longueur == 0   ? 0
                                  : m.longueur <= 4 ? 4
                                  : m.longueur <= 8 ? 8
                                                    : m.longueur;
    std::memcpy(p, PLAN.litteral.data() + m.debut, copie);
    return p + m.longueur;
  }

  // Writes the line at `p`, which has place(valeurs...) bytes; returns its end.
  template <class... V>
  static char* ecrire(char* p, const V&... valeurs) {
    static_assert(sizeof...(V) == NOMBRE, "one value per conversion");
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((p = morceau<I>(p), p = convertir<PLAN.conversions[I]>(p, valeurs)), ...);
    }
    (std::index_sequence_for<V...>{});
    return morceau<NOMBRE>(p);
  }
};

}  // namespace motif
