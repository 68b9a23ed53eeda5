// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/libelles.h"

#include <cstddef>

LibelleArticle libelle_article(const Libelles& libelles, const Boutique& boutique, int reference) {
  for (std::size_t i = 0; i < libelles.reference.size(); ++i) {
    if (libelles.reference[i] == reference) {
      return {libelles.taux[i], libelles.nom[i]};
    }
  }
  return {boutique.tauxDefaut, "Article " + std::to_string(reference)};
}

std::string texte_taux(TauxTva taux) {
  std::string texte = std::to_string(taux / 100);
  const int decimales = taux % 100;
  if (decimales != 0) {
    texte += '.';
    texte += static_cast<char>('0' + decimales / 10);
    if (decimales % 10 != 0) {
      texte += static_cast<char>('0' + decimales % 10);
    }
  }
  return texte;
}

bool lire_taux(std::string_view texte, TauxTva& taux) {
  int entier = 0;
  std::size_t i = 0;
  for (; i < texte.size() && texte[i] >= '0' && texte[i] <= '9'; ++i) {
    if (i >= 2) {
      return false;
    }
    entier = entier * 10 + (texte[i] - '0');
  }
  if (i == 0) {
    return false;
  }
  int centiemes = 0;
  if (i < texte.size()) {
    if (texte[i] != '.' || i + 1 == texte.size() || texte.size() - i - 1 > 2) {
      return false;
    }
    int echelle = 10;
    for (++i; i < texte.size(); ++i, echelle /= 10) {
      if (texte[i] < '0' || texte[i] > '9') {
        return false;
      }
      centiemes += (texte[i] - '0') * echelle;
    }
  }
  const int valeur = entier * 100 + centiemes;
  if (valeur > TAUX_TVA_MAX) {
    return false;
  }
  taux = valeur;
  return true;
}
