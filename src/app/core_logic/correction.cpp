// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/correction.h"

#include <cstddef>

// Splits cent amounts so that the pieces add up exactly. For three lines of 100 sharing 100 cents,
// each gets 33 and the first takes the leftover cent.
std::vector<Centimes> repartir(const std::vector<Centimes>& montants, Centimes somme) {
  std::vector<Centimes> parts(montants.size(), 0);
  Centimes total = 0;
  std::size_t plusGrande = 0;
  for (std::size_t i = 0; i < montants.size(); ++i) {
    total += montants[i];
    if (montants[i] > montants[plusGrande]) plusGrande = i;
  }
  if (montants.empty()) return parts;
  // Without a positive total there is no proportion, and this return also avoids dividing by zero.
  if (total <= 0) {
    parts[plusGrande] = somme;
    return parts;
  }
  Centimes reparti = 0;
  for (std::size_t i = 0; i < montants.size(); ++i) {
    parts[i] = somme * montants[i] / total;  // both positive: rounded down
    reparti += parts[i];
  }
  parts[plusGrande] += somme - reparti;
  return parts;
}

Centimes part_reprise(Centimes part, int vendue, int dejaCorrigee, int corrigee) {
  if (vendue <= 0) return 0;
  // Differences of cumulated values lose no cent: 100 over 3 units returns 33, 33, then 34.
  const auto cumul = [&](int n) { return part * n / vendue; };
  return cumul(dejaCorrigee + corrigee) - cumul(dejaCorrigee);
}
