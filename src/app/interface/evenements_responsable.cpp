// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/evenements_responsable.h"

#include <string>

#include "app/core_logic/client.h"

namespace {

std::string objet_article(int reference) { return "article " + std::to_string(reference); }

// `ligne` indexes the columns unchecked, so it must be a current row of `articles`, read after the
// change has been made.
std::string description_ligne(const TableArticles& articles, int ligne) {
  const auto i = static_cast<std::size_t>(ligne);
  return description_article(articles.poids[i], articles.volume[i], articles.prix[i]);
}

std::string description_avant(const ArticleAvant& avant) {
  return description_article(avant.poids, avant.volume, avant.prix);
}

}  // namespace

Evenement article_ajoute(const TableArticles& articles, int ligne) {
  return {TypeEvenement::ArticleAjoute, objet_article(articles.reference[ligne]), "-",
          description_ligne(articles, ligne)};
}

// Works from a copy of the row taken beforehand, since the table no longer holds the article; "-"
// fills the side that has no state, as it does for an addition.
Evenement article_supprime(const ArticleAvant& avant) {
  return {TypeEvenement::ArticleSupprime, objet_article(avant.reference), description_avant(avant),
          "-"};
}

// The event is named by the reference held before the change, and the new values come from the
// table, so call this once the row is updated.
Evenement article_modifie(const ArticleAvant& avant, const TableArticles& articles, int ligne) {
  return {TypeEvenement::ArticleModifie, objet_article(avant.reference), description_avant(avant),
          description_ligne(articles, ligne)};
}

// The two parts are judged separately: with `catalogue` true and `registre` false, the log gets
// the catalogue's changes followed by one failure event for the register.
void journaliser_sauvegarde(Stockage& stockage, bool catalogue, bool registre,
                            const std::vector<Evenement>& changementsCatalogue,
                            const ModificationsRegistre& modifications) {
  std::vector<Evenement> evenements;
  if (catalogue) {
    evenements = changementsCatalogue;
  } else {
    // The pending changes are left out here, because they did not reach the storage.
    evenements.push_back({TypeEvenement::SauvegardeEchouee, stockage.nom(Donnee::Articles)});
  }
  if (!registre) {
    evenements.push_back({TypeEvenement::SauvegardeEchouee, stockage.nom(Donnee::Clients)});
  } else {
    for (const ModificationClient& m : modifications) {
      const std::string objet = "client " + std::to_string(m.numero);
      switch (m.genre) {
        case ModificationClient::Genre::Ajout:
          // A new customer is described by fixed values, a pot of 0 and the active state, not by
          // the fields of `m`.
          evenements.push_back(
              {TypeEvenement::ClientAjoute, objet, "-", description_client(0.0f, ETAT_ACTIF)});
          break;
        case ModificationClient::Genre::Suppression:
          evenements.push_back({TypeEvenement::ClientSupprime, objet,
                                description_client(m.cagnotteAvant, m.etatAvant), "-"});
          break;
        case ModificationClient::Genre::Etat:
          // The same pot goes on both sides, so only the state can differ between the two
          // descriptions.
          evenements.push_back({TypeEvenement::ClientModifie, objet,
                                description_client(m.cagnotteAvant, m.etatAvant),
                                description_client(m.cagnotteAvant, m.etat)});
          break;
      }
    }
  }
  // One call appends everything under a single time, catalogue events first; the list may be empty
  // when both saves succeed without changes.
  stockage.ajouterEvenements(evenements, stockage.horloge().maintenant());
}
