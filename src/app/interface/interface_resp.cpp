#include "app/interface/interface_resp.h"

#include "app/console/console.h"

// ---------------------------------------------------------------- listings
// (to be written)
void affichArticles(Console&, const TableArticles&) {}
void affichUnArticle(Console&, const TableArticles&) {}
void affichUnClient(Console&, const TableClients&) {}
void affichClients(Console&, const TableClients&) {}

// ---------------------------------------------------------------- manager session
// (to be written)
int affichageConnexion(Console&) { return -1; }
void global_resp(Console&) {}
