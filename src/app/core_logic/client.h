// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Customer data: the customer file, the look-ups, the removal of a cart line
// and the two numeric readers of the customer screens.

#include <array>
#include <functional>
#include <vector>

#include "app/core_logic/fichier.h"
#include "app/core_logic/tables.h"

class Console;

// The most lines a cart may hold.
inline constexpr int CAPACITE_PANIER = 100;
using ColonnePanier = std::array<int, CAPACITE_PANIER>;

inline constexpr double SANS_BUDGET = -1.0;
inline constexpr double TAUX_CAGNOTTE = 0.1;

// The cart of one visit.
struct Panier {
  ColonnePanier reference{};
  ColonnePanier quantite{};
  int nbLignes = 0;
};

// What the customer stated at the start of the visit.
struct SessionClient {
  int numeroClient = 0;
  double budget = SANS_BUDGET;
  float volumeVehicule = 0.0f;  // litres
  float chargeMax = 0.0f;       // kg
};

// First row among the first `nbLignes` whose key equals the value, or -1:
// through the column's index for the tables, a scan of the cart's lines.
// Inline: every line of every summary looks its article up. The index gives
// the first row of all: it is among the first `nbLignes` exactly when some
// row there holds the value.
inline int trouver_index_article(int reference, const ColonneCles& colonne, int nbLignes) {
  const int ligne = colonne.trouver(reference);
  return ligne < nbLignes ? ligne : -1;
}
inline int trouver_index_client(int numero, const ColonneCles& colonne, int nbLignes) {
  return trouver_index_article(numero, colonne, nbLignes);
}
int trouver_index_article(int reference, const ColonnePanier& colonne, int nbLignes);

// Loads donnee/client.txt; returns the rows read or -1 when the file cannot be
// opened (the table is then empty, with a count of 0).
int charger_clients(Console& console, TableClients& clients, int capacite);
// Writes donnee/client.txt; returns 0, or -1 after reporting the failure.
int sauvegarde_clients(Console& console, const TableClients& clients);
// The same save without the failure's text: false with errno telling why.
bool ecrire_clients(Console& console, const TableClients& clients);
// One line of donnee/client.txt, newline included, as "%d %.2f %d\n" writes
// it, into at least 128 bytes; gives its length.
int formater_client(char* tampon, int numero, float cagnotte, int etat);

// One customer as donnee/client.txt holds it.
struct LigneClient {
  int numero = 0;
  float cagnotte = 0.0f;
  int etat = ETAT_ACTIF;
  bool operator==(const LigneClient&) const = default;
};

// Rewrites donnee/client.txt from the records it holds now, one at a time,
// never the whole register in memory. Each record a load would take (at most
// CAPACITE_REGISTRE, up to the first unreadable one; none when the file is
// missing) goes through `garder`, which may change it and gives false to drop
// it; then the rows `completer` gives are written at the end. A file read
// only in part is kept as client.txt.bak first, as at a save. Prints
// nothing but the backup line; false on failure, errno telling why.
// `avantSynchro` as for reecrireFichierDonnees.
// `stockees`, when given, are the records the file holds, read whole and
// known unchanged since: they are taken instead of reading it again.
// `fermeture` as for reecrireFichierDonnees.
bool reecrire_clients(Console& console, const std::function<bool(LigneClient&)>& garder,
                      const std::function<void(std::vector<LigneClient>&)>& completer,
                      const AvantSynchro& avantSynchro = {},
                      const std::vector<LigneClient>* stockees = nullptr,
                      FermetureDifferee* fermeture = nullptr);

// The same with no change, for a file known to hold the rows `clients` was
// loaded with, whole, and nothing changed since: its rows are written from
// the table instead of being read again.
bool recopier_clients(Console& console, const TableClients& clients,
                      const AvantSynchro& avantSynchro = {},
                      FermetureDifferee* fermeture = nullptr);

// Loads donnee/client.txt's records into `lignes` as charger_clients loads
// them, with the same reports and result, for a session that only reads
// them row by row: no index is built.
int charger_lignes_clients(Console& console, std::vector<LigneClient>& lignes, bool& tronquee);

void verifInt(Console& console, int& valeur);
void verifFloat(Console& console, float& valeur);

// ---------------------------------------------------------------- cart lines

// The pot after adding `taux` times `montant`: one double-precision fused
// multiply-add from the stored float pot, rounded back to float once; a
// result that shows as -0.00 is +0.
float cagnotte_ajustee(float cagnotte, double taux, float montant);
// The pot after a line of `quantite` articles at `prix` is added: credited
// TAUX_CAGNOTTE of the line's price, whatever the limits.
float cagnotte_apres_ajout(float cagnotte, float prix, int quantite);
// The pot after a line's quantity goes from `ancienne` to `nouvelle`: the
// credit of the difference, taken back when the quantity falls.
float cagnotte_apres_changement(float cagnotte, float prix, int ancienne, int nouvelle);

// Removes the first cart line holding `reference` (which must be in the cart)
// and takes its credit back from the customer's pot.
void supprimer_article(Panier& panier, int reference, int numeroClient,
                       const TableArticles& articles, TableClients& clients);
