// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/stockage.h"

#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "app/core_logic/tables.h"

// Gives each Donnee its CHEMIN_ constant, the default a storage keeps unless it overrides nom.
const char* Stockage::nom(Donnee donnee) const {
  switch (donnee) {
    case Donnee::Articles: return CHEMIN_ARTICLES;
    case Donnee::Clients: return CHEMIN_CLIENTS;
    case Donnee::MotDePasse: return CHEMIN_MDP;
    case Donnee::Journal: return CHEMIN_JOURNAL;
    case Donnee::JournalPartiel: return CHEMIN_JOURNAL_PARTIEL;
    case Donnee::Evenements: return CHEMIN_EVENEMENTS;
    case Donnee::EvenementsPartiel: return CHEMIN_EVENEMENTS_PARTIEL;
    case Donnee::ClePublique: return CHEMIN_CLE_PUBLIQUE;
  }
  // Reached only by a value outside the enumerators, since each has its case above; the caller
  // still gets a valid empty text.
  return "";
}
