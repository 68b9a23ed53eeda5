// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/fusion_registre.h"

#include <deque>

// Each change reaches the first row with its number: the rows of one number
// form a queue, its stored rows in file order first, then the rows added. A
// deletion takes the front, a change of state sets the front. So the j-th
// stored row of a number goes with the j-th deletion of it, and takes the
// last state set while j - 1 deletions had been made: what follows in the
// file changes nothing for it.

FusionRegistre::FusionRegistre(const ModificationsRegistre& modifications, int capacite)
    : modifications_(modifications), capacite_(capacite) {
  for (const ModificationClient& m : modifications_) suivis_[m.numero].changements.push_back(&m);
}

bool FusionRegistre::garder(LigneClient& ligne) {
  ++lignes_;
  const auto trouve = suivis_.find(ligne.numero);
  if (trouve == suivis_.end()) return true;
  Suivi& suivi = trouve->second;
  const int rang = suivi.vus++;  // deletions before this row reaches the front
  int suppressions = 0;
  for (const ModificationClient* m : suivi.changements) {
    if (m->genre == ModificationClient::Genre::Suppression) {
      if (++suppressions > rang) return false;
    } else if (m->genre == ModificationClient::Genre::Etat && suppressions == rang) {
      ligne.etat = m->etat;
    }
  }
  return true;
}

void FusionRegistre::completer(std::vector<LigneClient>& ajouts) const {
  // The whole sequence again, now that the stored rows are counted: the
  // stored rows left of each number, then its added rows still there.
  struct File {
    int stockees = 0;
    std::deque<std::size_t> ajoutees;
  };
  std::unordered_map<int, File> files;
  for (const auto& [numero, suivi] : suivis_) files[numero].stockees = suivi.vus;
  std::vector<LigneClient> nouvelles;
  std::vector<bool> retire;
  int lignes = lignes_;
  for (const ModificationClient& m : modifications_) {
    File& file = files[m.numero];
    switch (m.genre) {
      case ModificationClient::Genre::Ajout:
        if (lignes >= capacite_) break;
        file.ajoutees.push_back(nouvelles.size());
        nouvelles.push_back({.numero = m.numero, .cagnotte = 0.0f, .etat = ETAT_ACTIF});
        retire.push_back(false);
        ++lignes;
        break;
      case ModificationClient::Genre::Suppression:
        if (file.stockees > 0) {
          --file.stockees;
        } else if (!file.ajoutees.empty()) {
          retire[file.ajoutees.front()] = true;
          file.ajoutees.pop_front();
        } else {
          break;
        }
        --lignes;
        break;
      case ModificationClient::Genre::Etat:
        if (file.stockees == 0 && !file.ajoutees.empty()) {
          nouvelles[file.ajoutees.front()].etat = m.etat;
        }
        break;
    }
  }
  for (std::size_t i = 0; i < nouvelles.size(); ++i) {
    if (!retire[i]) ajouts.push_back(nouvelles[i]);
  }
}
