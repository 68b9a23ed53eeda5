// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's screens: listings, login, password change, menu and edits.

#include <string>
#include <vector>

#include "app/core_logic/tables.h"

struct ModificationClient;
using ModificationsRegistre = std::vector<ModificationClient>;
class Stockage;

class Console;

void affichArticles(Console& console, const TableArticles& articles);
void affichUnArticle(Console& console, const TableArticles& articles);
void affichUnClient(Console& console, const TableClients& clients);
void affichClients(Console& console, const TableClients& clients);

// ---------------------------------------------------------------- manager session

// 0: password right; -1: password file unreadable; -2: password wrong.
int affichageConnexion(Console& console, Stockage& stockage);
// Asks for a new password twice and its shift, and stores them at once.
void affichModifMDP(Console& console, Stockage& stockage);
// Its questions: the new word (typed without echo on a terminal), its
// confirmation and the shift; false, after saying so, when the word is longer
// than TAILLE_MAX_MDP.
bool demanderNouveauMotDePasse(Console& console, std::string& mot, std::string& confirmation,
                               int& decalage);
// Its end: the two words compared, then the shifted word stored; 0, or -1
// after saying why.
int enregistrerNouveauMotDePasse(Console& console, Stockage& stockage, std::string& mot,
                                 const std::string& confirmation, int decalage);
// The whole session: hold, loads, menu loop, save at the exit choice.
void global_resp(Console& console, Stockage& stockage);
// Shows the menu until a choice from 0 to 12 is typed.
void menu_resp(Console& console, int& choix);
void affiche_resp(Console& console);

// Dialogues of the edits: they read into the caller's variables.
// The add dialogue stops after the reference when it is already there.
void affichAjoutArticle(Console& console, const TableArticles& articles, int& reference,
                        float& poids, float& volume, float& prix);
void affichSupprimerArticle(Console& console, int& reference);
void affichModifierArticle(Console& console, int& reference, float& poids, float& volume,
                           float& prix);
void affichAjoutClient(Console& console, const TableClients& clients, int& numero);
// Suspends or reactivates a customer's pot; the deletion. Each change made
// is added to `modifications`, for the save.
void affichModifClient(Console& console, TableClients& clients,
                       ModificationsRegistre& modifications);
// A customer in a session elsewhere is not deleted.
void suppressionClient(Console& console, Stockage& stockage, TableClients& clients,
                       ModificationsRegistre& modifications);
