// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/catalogue.h"

#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/core_logic/catalogue_csv.h"
#include "app/core_logic/evenements.h"
#include "app/interface/interface_resp.h"
#include "app/stockage/stockage.h"

namespace {

// Moves the catalogue between the storage and a CSV file, and logs each completed transfer in the
// events log. The import logs in, takes the manager's session and parses the file whole before it
// asks the storage to replace anything, so a failure on the way leaves the stored catalogue as it
// was. The export opens a customer session, loads articles and names, and refuses a partly read
// table before writing. This helper words the counts for the import's event and its message.
std::string contenu(int articles, int libelles) {
  return std::to_string(articles) + " articles, " + std::to_string(libelles) + " libellés";
}

}  // namespace

int importer_catalogue(Console& console, Stockage& stockage, const char* fichier) {
  try {
    if (affichageConnexion(console, stockage) != 0) return 1;
  } catch (const FinDeSaisie&) {
    console.ecrireErreur(MESSAGE_FIN_DE_SAISIE);
    return 1;
  }
  // The session comes before the file: when it is refused, the command ends without opening the
  // spreadsheet.
  const Resultat tenue = stockage.ouvrirSessionResponsable();
  if (!tenue.ok()) {
    signaler(console, tenue, Operation::SessionResponsable);
    return 1;
  }
  std::string texte;
  if (const int erreur = lire_fichier_csv(fichier, texte); erreur != 0) {
    console.imprimerErreur(
        "\033[31mERREUR : %s n'a pas pu être lu (%s) ; rien n'a été modifié.\033[0m\n", fichier,
        std::strerror(erreur));
    return 1;
  }
  TableArticles articles;
  Libelles libelles;
  ErreurCsv erreur;
  // Fills the two tables in memory only; a refused row is told by line and column, and returns
  // before the storage is touched.
  if (!lire_catalogue_csv(texte, articles, libelles, erreur)) {
    console.imprimerErreur(
        "\033[31mERREUR : %s, ligne %d, colonne %d (%s) : %s ; rien n'a été modifié.\033[0m\n",
        fichier, erreur.ligne, erreur.colonne, nom_colonne_csv(erreur.colonne),
        erreur.raison.c_str());
    return 1;
  }
  const Resultat remplace = stockage.remplacerCatalogue(articles, libelles);
  if (!remplace.ok()) {
    // `signale` means the failure has already been told, so it is not told twice. An empty
    // `raison` falls back on the system's words for `cause`.
    if (!remplace.signale) {
      console.imprimerErreur(
          "\033[31mERREUR : Le catalogue n'a pas pu être remplacé (%s).\033[0m\n",
          remplace.raison[0] != '\0' ? remplace.raison : std::strerror(remplace.cause));
    }
    return 1;
  }
  stockage.ajouterEvenements({{TypeEvenement::CatalogueImporte, fichier, "-",
                               contenu(articles.nbArticles, libelles.size())}},
                             stockage.horloge().maintenant());
  console.imprimer("Catalogue importé de %s : %s.\n", fichier,
                   contenu(articles.nbArticles, libelles.size()).c_str());
  return 0;
}

int exporter_catalogue(Console& console, Stockage& stockage, const char* fichier) {
  const Resultat ouverte = stockage.ouvrirSessionClient();
  if (!ouverte.ok()) {
    signaler(console, ouverte, Operation::SessionClient);
    return 1;
  }
  TableArticles articles;
  bool registreVide = false;
  Libelles libelles;
  Boutique boutique;
  // The names are loaded only once the articles are, since || stops at the first failure.
  if (!stockage.chargerPourClient(articles, registreVide).ok() ||
      !stockage.chargerLibelles(libelles, boutique).ok()) {
    return 1;
  }
  // A spreadsheet of part of the catalogue, imported back, would drop the rest.
  if (articles.tronquee) {
    console.ecrireErreur(
        "\033[31mERREUR : Le catalogue n'a pu être lu qu'en partie ; rien n'a été écrit.\033[0m\n");
    return 1;
  }
  // The text is laid out in full before the file is written; a result other than 0 is an errno
  // value.
  if (const int erreur = ecrire_fichier_csv(fichier, texte_catalogue_csv(articles, libelles));
      erreur != 0) {
    console.imprimerErreur("\033[31mERREUR : %s n'a pas pu être écrit (%s).\033[0m\n", fichier,
                           std::strerror(erreur));
    return 1;
  }
  const std::string apres = std::to_string(articles.nbArticles) + " articles";
  stockage.ajouterEvenements({{TypeEvenement::CatalogueExporte, fichier, "-", apres}},
                             stockage.horloge().maintenant());
  console.imprimer("Catalogue exporté dans %s : %s.\n", fichier, apres.c_str());
  return 0;
}
