#pragma once
// Manager data: the article file, the article edits, the addition of a
// customer, the article look-up and the password file.

#include "app/core_logic/tables.h"

class Console;

// Stores the first matching row in `resultat`, or -1 after saying so.
void rechercheRefArticle(Console& console, const ColonneEntiers& reference, int valeur,
                         int& resultat, int nbLignes);

// Loads donnee/articles.txt; returns the rows read or -1 when the file cannot
// be opened (the table is then empty, with a count of 0).
int chargementArticles(Console& console, TableArticles& articles, int capacite);
// Writes donnee/articles.txt; returns 0, or -1 after reporting the failure.
int sauvegardArticles(Console& console, const TableArticles& articles);
