// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/chaine_connexion.h"

#include <algorithm>

std::vector<std::pair<std::size_t, std::size_t>> motsDePasseDans(std::string_view chaine) {
  std::vector<std::pair<std::size_t, std::size_t>> places;
  constexpr std::string_view FIN_DE_MOT = " \t\n'\"";
  // "scheme://user:password@host": the password lies between the first ':'
  // and the last '@' of the part before the path or the query.
  for (std::size_t i = chaine.find("://"); i != std::string_view::npos;
       i = chaine.find("://", i + 3)) {
    const std::size_t debut = i + 3;
    std::size_t fin = chaine.find('?', debut);
    fin = std::min(fin, chaine.find_first_of(FIN_DE_MOT, debut));
    if (fin == std::string_view::npos) fin = chaine.size();
    const std::size_t arobase = chaine.substr(0, fin).rfind('@');
    if (arobase == std::string_view::npos || arobase < debut) continue;
    const std::size_t deuxPoints = chaine.find(':', debut);
    if (deuxPoints == std::string_view::npos || deuxPoints > arobase) continue;
    if (arobase > deuxPoints + 1) places.emplace_back(deuxPoints + 1, arobase - deuxPoints - 1);
  }
  // "password = value", "password='a value'", "?password=value&...".
  constexpr std::string_view CLE = "password";
  for (std::size_t i = chaine.find(CLE); i != std::string_view::npos;
       i = chaine.find(CLE, i + CLE.size())) {
    std::size_t j = i + CLE.size();
    while (j < chaine.size() && chaine[j] == ' ') ++j;
    if (j >= chaine.size() || chaine[j] != '=') continue;
    ++j;
    while (j < chaine.size() && chaine[j] == ' ') ++j;
    std::size_t fin = j;
    if (fin < chaine.size() && chaine[fin] == '\'') {
      ++fin;
      while (fin < chaine.size() && chaine[fin] != '\'') fin += chaine[fin] == '\\' ? 2 : 1;
      fin = std::min(fin + 1, chaine.size());
    } else {
      while (fin < chaine.size() && chaine[fin] != ' ' && chaine[fin] != '&' &&
             chaine[fin] != '"') {
        fin += chaine[fin] == '\\' ? 2 : 1;
      }
      fin = std::min(fin, chaine.size());
    }
    if (fin > j) places.emplace_back(j, fin - j);
  }
  return places;
}
