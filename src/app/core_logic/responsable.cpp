#include "app/core_logic/responsable.h"

#include "app/console/console.h"
#include "app/core_logic/client.h"

void rechercheRefArticle(Console& console, const ColonneEntiers& reference, int valeur,
                         int& resultat, int nbLignes) {
  resultat = trouver_index_article(valeur, reference, nbLignes);
  if (resultat == -1) console.ecrireErreur("\t Article non trouvé.\n");
}

// ---------------------------------------------------------------- article file
// (to be written)

int chargementArticles(Console&, TableArticles& articles, int) {
  articles.nbArticles = 0;
  return 0;
}

int sauvegardArticles(Console&, const TableArticles&) { return 0; }
