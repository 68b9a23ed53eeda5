// SPDX-License-Identifier: GPL-3.0-or-later
// Lines whose format is compiled with the program write what snprintf writes
// for the same format and values.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;

// A float goes to snprintf widened, as to printf.
template <class V>
auto pourSnprintf(const V& v) {
  if constexpr (std::is_same_v<V, float>) {
    return static_cast<double>(v);
  } else {
    return v;
  }
}

template <motif::Texte T, class... V>
void verifierLigne(const V&... valeurs) {
  std::string attendu(1 << 17, '\0');
  // The format is the template's own literal; the trailing 0, ignored, keeps
  // a format without conversions from being taken for an unchecked one.
  const int n = std::snprintf(attendu.data(), attendu.size(), T.c, pourSnprintf(valeurs)..., 0);
  attendu.resize(static_cast<std::size_t>(n));
  ConsoleMemoire cm("");
  cm.console.imprimer<T>(valeurs...);
  cm.console.imprimerErreur<T>(valeurs...);
  essai::verifier(cm.resultat(), essai::o(attendu) + essai::e(attendu));
}

constexpr float INF = std::numeric_limits<float>::infinity();

// Ties, carries, the edges of the fast path, signs, subnormals, the largest.
const float DIFFICILES[] = {0.0f,
                            -0.0f,
                            -0.004f,
                            0.005f,
                            0.125f,
                            0.375f,
                            -2.625f,
                            1.005f,
                            2.675f,
                            9.995f,
                            99.995f,
                            999.995f,
                            999.999f,
                            1000.0f,
                            123456.78f,
                            8388607.5f,  // the last float below 2^23 with a half
                            std::bit_cast<float>(0x4affffffu),
                            8388608.0f,  // 2^23
                            16777217.0f,
                            4294967296.0f,
                            FLT_MAX,
                            -FLT_MAX,
                            FLT_MIN,
                            std::bit_cast<float>(1u),
                            -std::bit_cast<float>(0x7fffffu),
                            INF,
                            -INF,
                            std::nanf(""),
                            -std::nanf("")};

const int ENTIERS[] = {0,     1,     -1,         9,          10,
                       99,    100,   999,        1000,       -999,
                       -1000, 65535, 1234567890, 2147483647, -2147483647 - 1};

TEST(LigneCompilee, ValeursDifficilesCommeSnprintf) {
  for (const float f : DIFFICILES) {
    verifierLigne<"%.2f">(f);
    verifierLigne<"%.2f">(static_cast<double>(f));
    verifierLigne<"[%.2f|%.2f]\n">(f, -f);
  }
  for (const int i : ENTIERS) {
    verifierLigne<"%d|%d ">(i, i == std::numeric_limits<int>::min() ? 0 : -i);
  }
  verifierLigne<"%.2f %.2f %.2f">(1e300, 4.9e-324, 0.125000001);
}

// The screens' own lines, on values of every shape.
TEST(LigneCompilee, LignesDesEcransCommeSnprintf) {
  for (std::size_t i = 0; i < std::size(DIFFICILES); ++i) {
    const float f = DIFFICILES[i];
    const float g = DIFFICILES[(i + 7) % std::size(DIFFICILES)];
    const int n = ENTIERS[i % std::size(ENTIERS)];
    verifierLigne<"%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n">(n, 3, f, g, f * 3, g, -f,
                                                                         1.5f);
    verifierLigne<"\t %d\t  %.2f\t  %.2f\t  %.2f\n\n">(n, f, g, f);
    verifierLigne<"\t %d\t\t %.2f\t\t %d\n\n">(n, g, 1);
    verifierLigne<"Prix total à payer: %.2f euros\n">(f);
  }
  verifierLigne<"Attention : %s">("Dépassement du budget autorisé de 1.00 euros.\n");
  verifierLigne<"%s, %s et 100 %% %s">("", "%d", "\t");
  verifierLigne<"texte seul\n">();
}

// Colours are taken out of the literal text and of text values alike, and
// a text longer than the console's buffer goes out whole, after what came
// before it.
TEST(LigneCompilee, CouleursEtTexteLong) {
  const std::string long_(100000, 'x');
  ConsoleMemoire cm("");
  cm.console.retirerCouleurs(true);
  cm.console.imprimerErreur<"\033[31mERREUR %d\033[0m %s\n">(7, "\033[32mvert\033[0m\033[1m");
  cm.console.imprimer<"%s|%.2f\n">(long_, 2.5f);
  cm.console.imprimer<"fin\033[0m\n">();
  essai::verifier(cm.resultat(),
                  essai::e("ERREUR 7 vert\033[1m\n") + essai::o(long_ + "|2.50\nfin\n"));
}

}  // namespace
