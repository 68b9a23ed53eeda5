#include "app/core_logic/argent.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "app/console/deux_decimales.h"

double centimes(float valeur) {
  char texte[TAILLE_DEUX_DECIMALES];
  const std::size_t n = ecrireDeuxDecimales(texte, valeur);
  // "[-]digits.dd" without its point is the count of hundredths; it has at
  // most 41 digits and is always a double exactly, so reading it is exact.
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

bool depasse_limite(float total, float limite) {
  const float ecart = total - limite;
  return centimes(ecart) >= 1.0;
}

float cagnotte_sans_zero_negatif(float cagnotte) {
  if (std::signbit(cagnotte) && centimes(cagnotte) == 0.0) return 0.0f;
  return cagnotte;
}
