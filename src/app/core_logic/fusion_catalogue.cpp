// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/fusion_catalogue.h"

#include <algorithm>
#include <optional>

namespace {

void poser(LigneArticle& ligne, const ModificationArticle& m) {
  ligne.poids = m.poids;
  ligne.volume = m.volume;
  ligne.prix = m.prix;
}

}  // namespace

void appliquer_catalogue(std::vector<LigneArticle>& lignes,
                         const ModificationsCatalogue& modifications, int capacite) {
  for (const ModificationArticle& m : modifications) {
    const auto ligne = std::find_if(lignes.begin(), lignes.end(), [&](const LigneArticle& l) {
      return l.reference == m.reference;
    });
    switch (m.genre) {
      case ModificationArticle::Genre::Ajout:
        if (ligne != lignes.end()) {
          poser(*ligne, m);
        } else if (static_cast<int>(lignes.size()) < capacite) {
          lignes.push_back({m.reference, m.poids, m.volume, m.prix});
        }
        break;
      case ModificationArticle::Genre::Modification:
        if (ligne != lignes.end()) poser(*ligne, m);
        break;
      case ModificationArticle::Genre::Suppression:
        if (ligne != lignes.end()) lignes.erase(ligne);
        break;
    }
  }
}

// The rows of one reference form a queue: its stored rows in file order,
// then at most one row added (an addition appends only when no row holds
// the reference). A deletion takes the front; an addition or a modification
// sets it. So the j-th stored row of a reference goes with its j-th
// deletion and takes the last values set while j - 1 deletions had been
// made: what follows in the file changes nothing for it.

FusionCatalogue::FusionCatalogue(const ModificationsCatalogue& modifications, int capacite)
    : modifications_(modifications), capacite_(capacite) {
  for (const ModificationArticle& m : modifications_) {
    suivis_[m.reference].changements.push_back(&m);
  }
}

bool FusionCatalogue::garder(LigneArticle& ligne) {
  ++lignes_;
  const auto trouve = suivis_.find(ligne.reference);
  if (trouve == suivis_.end()) return true;
  Suivi& suivi = trouve->second;
  const int rang = suivi.vus++;
  int suppressions = 0;
  for (const ModificationArticle* m : suivi.changements) {
    if (suppressions != rang) {
      if (m->genre == ModificationArticle::Genre::Suppression) ++suppressions;
      continue;
    }
    if (m->genre == ModificationArticle::Genre::Suppression) return false;
    poser(ligne, *m);
  }
  return true;
}

void FusionCatalogue::completer(std::vector<LigneArticle>& ajouts) const {
  // The whole sequence again, now that the stored rows are counted.
  struct File {
    int stockees = 0;
    std::optional<std::size_t> ajoutee;
  };
  std::unordered_map<int, File> files;
  for (const auto& [reference, suivi] : suivis_) files[reference].stockees = suivi.vus;
  std::vector<LigneArticle> nouvelles;
  std::vector<bool> retire;
  int lignes = lignes_;
  for (const ModificationArticle& m : modifications_) {
    File& file = files[m.reference];
    if (file.stockees > 0) {
      // A stored row is the front: garder dealt with it.
      if (m.genre == ModificationArticle::Genre::Suppression) {
        --file.stockees;
        --lignes;
      }
      continue;
    }
    switch (m.genre) {
      case ModificationArticle::Genre::Ajout:
        if (file.ajoutee) {
          poser(nouvelles[*file.ajoutee], m);
        } else if (lignes < capacite_) {
          file.ajoutee = nouvelles.size();
          nouvelles.push_back({m.reference, m.poids, m.volume, m.prix});
          retire.push_back(false);
          ++lignes;
        }
        break;
      case ModificationArticle::Genre::Modification:
        if (file.ajoutee) poser(nouvelles[*file.ajoutee], m);
        break;
      case ModificationArticle::Genre::Suppression:
        if (file.ajoutee) {
          retire[*file.ajoutee] = true;
          file.ajoutee.reset();
          --lignes;
        }
        break;
    }
  }
  for (std::size_t i = 0; i < nouvelles.size(); ++i) {
    if (!retire[i]) ajouts.push_back(nouvelles[i]);
  }
}
