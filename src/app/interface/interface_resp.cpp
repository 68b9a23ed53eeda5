#include "app/interface/interface_resp.h"

#include "app/console/console.h"
#include "app/core_logic/client.h"

// ---------------------------------------------------------------- listings

namespace {

constexpr char ENTETE_ARTICLES[] = "\t Ref\t Poids\t Volume\t Prix\n";
constexpr char ENTETE_CLIENTS[] = "\t NumClient\t Cagnotte\t Etat\n";
// The list and the single display share one customer row.
constexpr char LIGNE_CLIENT[] = "\t %d\t\t %.2f\t\t %d\n\n";

// A count of -1 (file not opened) lists as empty.
int lignes(int nb) { return nb < 0 ? 0 : nb > TAILLE_MAX ? TAILLE_MAX : nb; }

// Numbers and references are at least 1; the question is not asked again.
int lireCle(Console& console, std::string_view message) {
  int valeur = 0;
  console.lireValide(valeur, [](int v) { return v >= 1; }, {.message = message});
  return valeur;
}

}  // namespace

void affichArticles(Console& console, const TableArticles& articles) {
  console.ecrire("\t Liste des articles\n\n");
  console.ecrire(ENTETE_ARTICLES);
  for (int i = 0; i < lignes(articles.nbArticles); ++i) {
    console.imprimer("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", articles.reference[i],
                     static_cast<double>(articles.poids[i]), static_cast<double>(articles.volume[i]),
                     static_cast<double>(articles.prix[i]));
  }
}

void affichUnArticle(Console& console, const TableArticles& articles) {
  console.ecrire("\tQuelle est la référence de l'article à rechercher ?\n");
  const int reference = lireCle(console, "\tEntrez une référence valide\n");
  const int i = trouver_index_article(reference, articles.reference, articles.nbArticles);
  if (i < 0) {
    console.ecrire("\t Article introuvable\n");
    return;
  }
  console.ecrire(ENTETE_ARTICLES);
  console.imprimer("\t %d\t %.2f\t %.2f\t  %.2f\n\n", articles.reference[i],
                   static_cast<double>(articles.poids[i]), static_cast<double>(articles.volume[i]),
                   static_cast<double>(articles.prix[i]));
}

void affichUnClient(Console& console, const TableClients& clients) {
  console.ecrire("\tVeuillez entrer le numéro du client à rechercher\n");
  const int numero = lireCle(console, "\t Veuillez entrez un numéro valide !\n");
  const int i = trouver_index_client(numero, clients.numero, clients.nbClients);
  if (i < 0) {
    console.ecrire("\t Client introuvable\n");
    return;
  }
  console.ecrire(ENTETE_CLIENTS);
  console.imprimer(LIGNE_CLIENT, clients.numero[i], static_cast<double>(clients.cagnotte[i]),
                   clients.etat[i]);
}

void affichClients(Console& console, const TableClients& clients) {
  console.ecrire("\t Liste des clients\n");
  console.ecrire(ENTETE_CLIENTS);
  for (int i = 0; i < lignes(clients.nbClients); ++i) {
    console.imprimer(LIGNE_CLIENT, clients.numero[i], static_cast<double>(clients.cagnotte[i]),
                     clients.etat[i]);
  }
  console.ecrire("\t Fin de la liste !\n");
}

// ---------------------------------------------------------------- manager session
// (to be written)
int affichageConnexion(Console&) { return -1; }
void global_resp(Console&) {}
