// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/graphique.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// U+2588 FULL BLOCK, then the left seven eighths down to one eighth.
constexpr std::string_view BLOCS[] = {"█", "▉", "▊", "▋", "▌", "▍", "▎", "▏"};
constexpr std::string_view VERT = "\033[32m";
constexpr std::string_view FIN_COULEUR = "\033[0m";

// A bar of `huitiemes` eighths of a column.
std::string barre(long huitiemes) {
  std::string r;
  // Whole columns first, then one partial block for the remainder: 19 eighths give two full
  // blocks, then 19 % 8 = 3 picks BLOCS[5], three eighths wide. Zero gives an empty string.
  for (long i = 0; i < huitiemes / 8; ++i) r += BLOCS[0];
  if (huitiemes % 8 != 0) r += BLOCS[8 - huitiemes % 8];
  return r;
}

// The first `n` columns of `texte`, cut between two characters.
std::string debut(std::string_view texte, int n) {
  std::size_t i = 0;
  int vus = 0;
  while (i < texte.size()) {
    // A UTF-8 continuation byte is 10xxxxxx, so only a character's first byte counts. The stop
    // comes at the next first byte, so the n-th character keeps all its bytes.
    if ((static_cast<unsigned char>(texte[i]) & 0xC0U) != 0x80U) {
      if (vus == n) break;
      ++vus;
    }
    ++i;
  }
  return std::string(texte.substr(0, i));
}

struct Rangee {
  std::string etiquette;
  // In cents, used only to scale the bar: an amount out of limits is 0 here and still shows
  // through montant.
  long double valeur = 0;
  std::string montant;
  std::string vide;  // said in place of the bar when there is none
};

}  // namespace

int colonnes(std::string_view texte) {
  return static_cast<int>(std::count_if(texte.begin(), texte.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

std::string graphique_terminal(const ApercuVentes& apercu, const EnTeteApercu& tete,
                               bool parHeure) {
  std::vector<Rangee> rangees;
  if (parHeure) {
    for (int h = 0; h < HEURES_PAR_JOUR; ++h) {
      const SommesHeure& s = apercu.heures()[static_cast<std::size_t>(h)];
      char etiquette[8];
      std::snprintf(etiquette, sizeof etiquette, "%2d h", h);
      rangees.push_back(
          {etiquette, s.chiffre.horsLimites ? 0.0L : static_cast<long double>(s.chiffre.centimes),
           texte_euros(s.chiffre), ""});
    }
  } else {
    for (const std::string& jour : jours_affiches(apercu, tete)) {
      const auto it = apercu.jours().find(jour);
      // A listed day without an entry takes empty sums, so it keeps its row and reads "aucune
      // vente".
      const Sommes s = it == apercu.jours().end() ? Sommes{} : it->second;
      rangees.push_back(
          {jour, s.chiffre.horsLimites ? 0.0L : static_cast<long double>(s.chiffre.centimes),
           texte_euros(s.chiffre), s.paiements == 0 ? "aucune vente" : ""});
    }
  }

  std::string r;
  if (!tete.boutique.empty()) r += debut(tete.boutique, COLONNES_GRAPHIQUE) + "\n";
  std::string titre = parHeure ? "Chiffre d'affaires par heure" : "Chiffre d'affaires par jour";
  if (!tete.depuis.empty()) titre += ", depuis le " + tete.depuis;
  if (!tete.jusqua.empty()) titre += ", jusqu'au " + tete.jusqua;
  r += titre + " :\n";
  if (rangees.empty()) {
    r += "Aucune vente sur la période.\n";
  } else {
    int etiquette = 0;
    int montant = 0;
    long double max = 0;
    // Widths are taken in columns, not bytes, so that the second pass pads accented text evenly.
    // As max starts at 0, negative amounts do not move it.
    for (const Rangee& g : rangees) {
      etiquette = std::max(etiquette, colonnes(g.etiquette));
      montant = std::max(montant, colonnes(g.montant));
      max = std::max(max, g.valeur);
    }
    // Label, blank, bar, blank, amount: the whole line within the columns.
    const int place = std::max(8, COLONNES_GRAPHIQUE - etiquette - montant - 2);
    for (const Rangee& g : rangees) {
      r += g.etiquette +
           std::string(static_cast<std::size_t>(etiquette - colonnes(g.etiquette)), ' ') + ' ';
      long huitiemes = 0;
      // Keeps the division below from a zero max; a negative amount gets no bar.
      if (max > 0 && g.valeur > 0) {
        // Rounds to the nearest eighth: 5000 cents against a max of 20000 over 60 columns give
        // 5000 * 60 * 8 / 20000 = 120 eighths, 15 columns.
        huitiemes = static_cast<long>(g.valeur * place * 8 / max + 0.5L);
        // A tiny sale that rounds to 0 still shows one eighth, and the upper bound keeps place -
        // largeur from going negative.
        huitiemes = std::clamp(huitiemes, 1L, static_cast<long>(place) * 8);
      }
      std::string dessin;
      int largeur = 0;
      if (huitiemes > 0) {
        dessin = std::string(VERT) + barre(huitiemes) + std::string(FIN_COULEUR);
        // Counted from the eighths, a partial block taking a full column (19 give 3): colonnes
        // would also count the characters of the colour codes.
        largeur = static_cast<int>((huitiemes + 7) / 8);
      } else if (!g.vide.empty()) {
        dessin = debut(g.vide, place);
        largeur = colonnes(dessin);
      }
      r += dessin + std::string(static_cast<std::size_t>(place - largeur), ' ') + ' ';
      r += std::string(static_cast<std::size_t>(montant - colonnes(g.montant)), ' ') + g.montant +
           "\n";
    }
  }
  const Sommes& t = apercu.total();
  r += "Total : " + texte_euros(t.chiffre) + ", " + texte_nombre(t.paiements) +
       (t.paiements == 1 || t.paiements == -1 ? " paiement" : " paiements") + ", " +
       texte_nombre(t.refus) + " refus\n";
  return r;
}
