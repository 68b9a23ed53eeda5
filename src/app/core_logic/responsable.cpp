#include "app/core_logic/responsable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/console/console.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/client.h"

void rechercheRefArticle(Console& console, const ColonneEntiers& reference, int valeur,
                         int& resultat, int nbLignes) {
  resultat = trouver_index_article(valeur, reference, nbLignes);
  if (resultat == -1) console.ecrireErreur("\t Article non trouvé.\n");
}

// ---------------------------------------------------------------- article file

int chargementArticles(Console& console, TableArticles& articles, int capacite) {
  articles.nbArticles = 0;
  articles.tronquee = false;
  std::FILE* fichier = std::fopen(CHEMIN_ARTICLES, "r");
  if (fichier == nullptr) {
    console.signalerErreurSysteme("fopen", errno);
    return -1;
  }
  const int limite = std::clamp(capacite, 0, TAILLE_MAX);
  int n = 0;
  while (true) {
    int reference = 0;
    float poids = 0.0f, volume = 0.0f, prix = 0.0f;
    int lus = std::fscanf(fichier, "%d %f %f %f", &reference, &poids, &volume, &prix);
    if (lus != 4) {
      articles.tronquee = !finPropre(console, fichier, lus, CHEMIN_ARTICLES, n + 1);
      break;
    }
    if (n >= limite) {
      console.ecrireErreur("Tableau plein");
      articles.tronquee = true;
      break;
    }
    articles.reference[n] = reference;
    articles.poids[n] = poids;
    articles.volume[n] = volume;
    articles.prix[n] = prix;
    ++n;
  }
  std::fclose(fichier);
  articles.nbArticles = n;
  return n;
}

int sauvegardArticles(Console& console, const TableArticles& articles) {
  std::string contenu;
  char ligne[256];
  for (int i = 0; i < std::min(articles.nbArticles, TAILLE_MAX); ++i) {
    int n = std::snprintf(ligne, sizeof ligne, "\t %d\t  %.2f\t %.2f\t %.2f\n",
                          articles.reference[i], static_cast<double>(articles.poids[i]),
                          static_cast<double>(articles.volume[i]),
                          static_cast<double>(articles.prix[i]));
    contenu.append(ligne, static_cast<std::size_t>(n));
  }
  if (!remplacerFichierDonnees(console, CHEMIN_ARTICLES, contenu, articles.tronquee)) {
    console.ecrireErreur("\n Problème ouverture ficher\n");
    return -1;
  }
  return 0;
}
