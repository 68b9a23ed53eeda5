// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/client.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/console/console.h"
#include "app/core_logic/argent.h"
#include "app/core_logic/fichier.h"

namespace {

// Every cart line of every summary is looked up, so the search compares four
// rows at a time where the processor can; the first match is still the one.
int chercher(int valeur, const ColonneEntiers& colonne, int nbLignes) {
  const int n = std::clamp(nbLignes, 0, TAILLE_MAX);
#if defined(__SSE2__)
  static_assert(TAILLE_MAX % 4 == 0, "blocks of four rows must not pass the column's end");
  const __m128i cle = _mm_set1_epi32(valeur);
  for (int debut = 0; debut < n; debut += 4) {
    const __m128i rangs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colonne.data() + debut));
    const int masque = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(rangs, cle)));
    if (masque != 0) {
      const int i = debut + std::countr_zero(static_cast<unsigned>(masque));
      return i < n ? i : -1;
    }
  }
  return -1;
#else
  for (int i = 0; i < n; ++i) {
    if (colonne[i] == valeur) return i;
  }
  return -1;
#endif
}

}  // namespace

int trouver_index_article(int reference, const ColonneEntiers& colonne, int nbLignes) {
  return chercher(reference, colonne, nbLignes);
}

int trouver_index_client(int numero, const ColonneEntiers& colonne, int nbLignes) {
  return chercher(numero, colonne, nbLignes);
}

void verifInt(Console& console, int& valeur) {
  console.lireValide(
      valeur, [](int v) { return v >= 0; },
      {.message = "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ",
       .flux = Flux::Erreur,
       .purgerApres = true});
}

void verifFloat(Console& console, float& valeur) {
  console.lireValide(
      valeur, [](float v) { return v >= 0.0f; },
      {.message = "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ",
       .flux = Flux::Erreur});
}

// ---------------------------------------------------------------- customer file

int charger_clients(Console& console, TableClients& clients, int capacite) {
  int numero = 0;
  int etat = 0;
  float cagnotte = 0.0f;
  const int n = chargerEnregistrements(
      console, CHEMIN_CLIENTS, 3, capacite, clients.tronquee,
      [&](LecteurChamps& lecteur) { return lecteur.lire(numero, cagnotte, etat); },
      [&](int i) {
        clients.numero[i] = numero;
        clients.cagnotte[i] = cagnotte;
        clients.etat[i] = etat;
      });
  clients.nbClients = std::max(n, 0);
  return n;
}

bool ecrire_clients(Console& console, const TableClients& clients) {
  return sauvegarderEnregistrements(
      console, CHEMIN_CLIENTS, clients.nbClients, clients.tronquee,
      [&](int i, char* tampon, std::size_t taille) {
        return std::snprintf(tampon, taille, "%d %.2f %d\n", clients.numero[i],
                             static_cast<double>(clients.cagnotte[i]), clients.etat[i]);
      });
}

int sauvegarde_clients(Console& console, const TableClients& clients) {
  if (!ecrire_clients(console, clients)) {
    console.signalerErreurSysteme("fopen", errno);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- cart lines

float cagnotte_ajustee(float cagnotte, double taux, float montant) {
  return cagnotte_sans_zero_negatif(static_cast<float>(
      std::fma(taux, static_cast<double>(montant), static_cast<double>(cagnotte))));
}

void supprimer_article(Panier& panier, int reference, int numeroClient,
                       const TableArticles& articles, TableClients& clients) {
  const int ligne = trouver_index_article(reference, panier.reference, panier.nbLignes);
  if (ligne < 0) return;
  const int quantite = panier.quantite[ligne];
  for (int i = ligne; i + 1 < panier.nbLignes; ++i) {
    panier.reference[i] = panier.reference[i + 1];
    panier.quantite[i] = panier.quantite[i + 1];
  }
  --panier.nbLignes;

  // The cart only holds catalogue references, so the first match over the
  // whole column lies among the loaded articles.
  const int article = trouver_index_article(reference, articles.reference, TAILLE_MAX);
  const int client = trouver_index_client(numeroClient, clients.numero, clients.nbClients);
  if (article < 0 || client < 0) return;
  const float prixLigne = articles.prix[article] * static_cast<float>(quantite);
  clients.cagnotte[client] = cagnotte_ajustee(clients.cagnotte[client], -TAUX_CAGNOTTE, prixLigne);
}
