#include "app/core_logic/client.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "app/core_logic/fichier.h"

namespace {

int chercher(int valeur, const ColonneEntiers& colonne, int nbLignes) {
  const int n = std::min(nbLignes, TAILLE_MAX);
  for (int i = 0; i < n; ++i) {
    if (colonne[i] == valeur) return i;
  }
  return -1;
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
  clients.nbClients = 0;
  clients.tronquee = false;
  std::FILE* fichier = std::fopen(CHEMIN_CLIENTS, "r");
  if (fichier == nullptr) {
    console.signalerErreurSysteme("fopen", errno);
    return -1;
  }
  const int limite = std::clamp(capacite, 0, TAILLE_MAX);
  int n = 0;
  while (true) {
    int numero = 0, etat = 0;
    float cagnotte = 0.0f;
    int lus = std::fscanf(fichier, "%d %f %d", &numero, &cagnotte, &etat);
    if (lus != 3) {
      clients.tronquee = !finPropre(console, fichier, lus, CHEMIN_CLIENTS, n + 1);
      break;
    }
    if (n >= limite) {
      console.ecrireErreur("Tableau plein");
      clients.tronquee = true;
      break;
    }
    clients.numero[n] = numero;
    clients.cagnotte[n] = cagnotte;
    clients.etat[n] = etat;
    ++n;
  }
  std::fclose(fichier);
  clients.nbClients = n;
  return n;
}

int sauvegarde_clients(Console& console, const TableClients& clients) {
  std::string contenu;
  char ligne[128];
  for (int i = 0; i < std::min(clients.nbClients, TAILLE_MAX); ++i) {
    int n = std::snprintf(ligne, sizeof ligne, "%d %.2f %d\n", clients.numero[i],
                          static_cast<double>(clients.cagnotte[i]), clients.etat[i]);
    contenu.append(ligne, static_cast<std::size_t>(n));
  }
  if (!remplacerFichierDonnees(console, CHEMIN_CLIENTS, contenu, clients.tronquee)) {
    console.signalerErreurSysteme("fopen", errno);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- cart lines

float cagnotte_ajustee(float cagnotte, double taux, float montant) {
  return static_cast<float>(
      std::fma(taux, static_cast<double>(montant), static_cast<double>(cagnotte)));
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
