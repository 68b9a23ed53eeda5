#pragma once
// The manager's screens: listings, login, password change, menu and edits.

#include "app/core_logic/tables.h"

class Console;

void affichArticles(Console& console, const TableArticles& articles);
void affichUnArticle(Console& console, const TableArticles& articles);
void affichUnClient(Console& console, const TableClients& clients);
void affichClients(Console& console, const TableClients& clients);

// 0: password right; -1: password file unreadable; -2: password wrong.
int affichageConnexion(Console& console);
void global_resp(Console& console);
