// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The customer's screens: set-up, menu, cart editing, summary and checkout.
// Every screen that uses the budget takes it rounded to float once, after the
// set-up; a budget not above 0 means none applies.

#include "app/core_logic/client.h"
#include "app/core_logic/journal.h"

class Stockage;

class Console;

// The whole visit: session, load, set-up, menu loop, checkout, its record in
// the sales journal, save, goodbye.
void global_client(Console& console, Stockage& stockage);

// Asks the customer number (a registered one), the optional budget, the
// vehicle volume and the maximum load: the two halves below.
void configurer_session_client(Console& console, const TableClients& clients,
                               SessionClient& session);
void demander_numero_client(Console& console, const TableClients& clients, SessionClient& session);
void configurer_limites(Console& console, SessionClient& session);

void affiche_client(Console& console);
// Shows the menu and reads an accepted choice (0 to 6 or 9).
void menu_client(Console& console, int& choix);

void ajouter_article_au_panier(Console& console, Panier& panier, const TableArticles& articles,
                               TableClients& clients, const SessionClient& session, float budget);
// Both refuse an empty cart without asking anything; the removal then gives
// false, and no summary follows.
bool supprimer_article_du_panier(Console& console, Panier& panier, const TableArticles& articles,
                                 TableClients& clients, int numeroClient);
void modifier_quantite_article_panier(Console& console, Panier& panier,
                                      const TableArticles& articles, TableClients& clients,
                                      int numeroClient);
void reinitialiser_panier(Console& console, Panier& panier, const TableArticles& articles,
                          TableClients& clients, int numeroClient);

// The cart's rows, totals, the customer's pot and the limit warnings.
void affiche_recap_panier(Console& console, const Panier& panier, const TableArticles& articles,
                          const TableClients& clients, const SessionClient& session, float budget);

// How a checkout ended: paid or refused, what was taken from the pot (0 when
// nothing was), and the cart's totals, for the sales journal.
struct Paiement {
  bool effectue = false;
  float deduit = 0.0f;
  float prix = 0.0f;
  float volume = 0.0f;
  float poids = 0.0f;
};

// Settles the payment. A refused payment sets the customer's pot back to
// `cagnotteInitiale`, its value when the set-up ended. Limits and amounts are
// decided at the cent, as shown.
Paiement quitter_application(Console& console, const Panier& panier, const TableArticles& articles,
                             TableClients& clients, const SessionClient& session, float budget,
                             float cagnotteInitiale);

// Takes `montant` from the customer's pot; false (after saying why) when the
// customer is unknown or the pot shows fewer cents than the amount. An amount
// showing the pot's cents empties it to exactly 0.
bool deduire_cagnotte(Console& console, int numeroClient, float montant, TableClients& clients);
