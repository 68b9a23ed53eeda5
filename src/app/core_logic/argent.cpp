// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/argent.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "app/console/deux_decimales.h"

double centimes(float valeur) {
  char texte[TAILLE_DEUX_DECIMALES];
  const std::size_t n = ecrireDeuxDecimales(texte, valeur);
  // "[-]digits.dd" without its point is the count of hundredths; it has at
  // most 41 digits and is always a double exactly, so reading it is exact.
  // Up to 19 digits it is read here, in 64 bits, as every summary line needs it.
  const bool negatif = texte[0] == '-';
  const std::size_t debut = negatif ? 1 : 0;
  if (n - debut <= 20 && texte[debut] != 'i' && texte[debut] != 'n') {
    std::uint64_t entier = 0;
    for (std::size_t i = debut; i < n; ++i) {
      if (texte[i] != '.') entier = entier * 10 + static_cast<std::uint64_t>(texte[i] - '0');
    }
    const auto resultat = static_cast<double>(entier);
    return negatif ? -resultat : resultat;
  }
  char chiffres[TAILLE_DEUX_DECIMALES];
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (texte[i] != '.') chiffres[m++] = texte[i];
  }
  double resultat = 0.0;
  // "inf", "-inf" and "nan" read as themselves.
  if (std::from_chars(chiffres, chiffres + m, resultat).ec != std::errc{}) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return resultat;
}

float au_centime(float montant) {
  char texte[TAILLE_DEUX_DECIMALES];
  const std::size_t n = ecrireDeuxDecimales(texte, montant);
  float resultat = 0.0f;
  if (std::from_chars(texte, texte + n, resultat).ec != std::errc{}) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return resultat;
}

bool depasse_de_moins_d_un_centime(float ecart) { return centimes(ecart) >= 1.0; }

float cagnotte_sans_zero_negatif(float cagnotte) {
  if (std::signbit(cagnotte) && centimes(cagnotte) == 0.0) return 0.0f;
  return cagnotte;
}
