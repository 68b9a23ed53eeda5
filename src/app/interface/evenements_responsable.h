// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the manager's session leaves in the events log: the catalogue's
// changes as they are made, and at the save each change of the parts saved
// and each part that could not be.

#include <vector>

#include "app/core_logic/evenements.h"
#include "app/core_logic/responsable.h"
#include "app/core_logic/tables.h"
#include "app/stockage/stockage.h"

// The article at `ligne` of `articles`, just added.
Evenement article_ajoute(const TableArticles& articles, int ligne);
// The article `avant` describes, just deleted.
Evenement article_supprime(const ArticleAvant& avant);
// The article `avant` describes, now as at `ligne` of `articles`.
Evenement article_modifie(const ArticleAvant& avant, const TableArticles& articles, int ligne);

// Appends to the events log what a save at choice 12 did: the catalogue's
// changes when `catalogue` was saved, the register's when `registre` was.
void journaliser_sauvegarde(Stockage& stockage, bool catalogue, bool registre,
                            const std::vector<Evenement>& changementsCatalogue,
                            const ModificationsRegistre& modifications);
