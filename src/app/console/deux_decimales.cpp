#include "app/console/deux_decimales.h"

#include <cstdio>

std::size_t ecrireDeuxDecimales(char* tampon, float valeur) {
  const int n = std::snprintf(tampon, TAILLE_DEUX_DECIMALES, "%.2f", static_cast<double>(valeur));
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}
