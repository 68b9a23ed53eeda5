// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

constexpr std::size_t CASES_MIN = 16;

// At most half full, an index of random-looking slots never sees a search
// this long: keys chosen to collide under one mixing. The index is then
// built again under another, a few times at most.
constexpr std::size_t SONDAGE_MAX = 128;
constexpr int MELANGES_MAX = 4;

// The slot of `valeur`, or the empty slot where it would go; `sondages`
// counts the slots passed on the way.
std::size_t caseDe(const std::vector<int>& index, const std::vector<int>& valeurs, int valeur,
                   std::uint32_t melange, std::size_t& sondages) {
  const std::size_t masque = index.size() - 1;
  std::size_t i = ColonneCles::melanger(valeur, melange) & masque;
  sondages = 0;
  while (index[i] >= 0 && valeurs[static_cast<std::size_t>(index[i])] != valeur) {
    i = (i + 1) & masque;
    ++sondages;
  }
  return i;
}

}  // namespace

std::size_t ColonneCles::casesPour(std::size_t lignes) {
  return std::max(CASES_MIN, std::bit_ceil(2 * lignes));
}

void ColonneCles::reserver(std::size_t lignes) {
  valeurs_.reserve(lignes);
  // Reserved, not filled: the index grows in place as rows come.
  index_.reserve(casesPour(lignes));
}

void ColonneCles::ajouter(int valeur) {
  valeurs_.push_back(valeur);
  if (index_.size() < casesPour(valeurs_.size())) {
    reindexer(casesPour(valeurs_.size()));
    return;
  }
  if (dense_) {
    const std::int64_t rang = std::int64_t{valeur} - base_;
    if (rang < 0 || rang >= static_cast<std::int64_t>(index_.size())) {
      // Outside the array: built again, dense around the new key or hashed.
      reindexer(index_.size());
      return;
    }
    int& place = index_[static_cast<std::size_t>(rang)];
    if (place < 0) place = static_cast<int>(valeurs_.size() - 1);
    return;
  }
  std::size_t sondages = 0;
  const std::size_t i = caseDe(index_, valeurs_, valeur, melange_, sondages);
  if (sondages > SONDAGE_MAX && melanges_ < MELANGES_MAX) {
    reindexer(index_.size(), true);
    return;
  }
  // A value already there keeps its first row.
  if (index_[i] < 0) index_[i] = static_cast<int>(valeurs_.size() - 1);
}

void ColonneCles::retirer(int ligne) {
  valeurs_.erase(valeurs_.begin() + ligne);
  // Every later row moved: the index is built again.
  reindexer(casesPour(valeurs_.size()));
}

void ColonneCles::vider() {
  valeurs_.clear();
  index_.clear();
  dense_ = false;
}

int ColonneCles::trouverHache(int valeur) const {
  if (index_.empty()) return -1;
  std::size_t sondages = 0;
  return index_[caseDe(index_, valeurs_, valeur, melange_, sondages)];
}

bool ColonneCles::indexerDense(std::size_t cases) {
  if (valeurs_.empty()) return false;
  const auto [plusPetite, plusGrande] = std::minmax_element(valeurs_.begin(), valeurs_.end());
  const std::int64_t etendue = std::int64_t{*plusGrande} - *plusPetite + 1;
  if (etendue > static_cast<std::int64_t>(cases)) return false;
  dense_ = true;
  base_ = *plusPetite;
  index_.assign(cases, -1);
  const int n = static_cast<int>(valeurs_.size());
  for (int ligne = 0; ligne < n; ++ligne) {
    int& place =
        index_[static_cast<std::size_t>(valeurs_[static_cast<std::size_t>(ligne)] - base_)];
    if (place < 0) place = ligne;
  }
  return true;
}

void ColonneCles::reindexer(std::size_t cases, bool autreMelange) {
  if (!autreMelange && indexerDense(cases)) return;
  dense_ = false;
  const std::size_t masque = cases - 1;
  const std::size_t n = valeurs_.size();
  while (true) {
    if (autreMelange) {
      // The next of a fixed sequence (the golden ratio's steps).
      melange_ = melange_ * 0x9e3779b9U + 0x7f4a7c15U;
      ++melanges_;
    }
    index_.assign(cases, -1);
    bool court = true;
    // A large index lies far out of the caches: each row's slot is fetched
    // while the rows before it are placed.
    constexpr std::size_t AVANCE = 16;
    for (std::size_t ligne = 0; ligne < n; ++ligne) {
      if (ligne + AVANCE < n) {
        __builtin_prefetch(index_.data() + (melanger(valeurs_[ligne + AVANCE], melange_) & masque),
                           1);
      }
      std::size_t sondages = 0;
      const std::size_t i = caseDe(index_, valeurs_, valeurs_[ligne], melange_, sondages);
      if (index_[i] < 0) index_[i] = static_cast<int>(ligne);
      court = court && sondages <= SONDAGE_MAX;
      // Another mixing may still be tried: this one is given up.
      if (!court && melanges_ < MELANGES_MAX) break;
    }
    if (court || melanges_ >= MELANGES_MAX) return;
    autreMelange = true;
  }
}

void ajouterLigne(TableArticles& articles, int reference, float poids, float volume, float prix) {
  articles.reference.ajouter(reference);
  articles.poids.push_back(poids);
  articles.volume.push_back(volume);
  articles.prix.push_back(prix);
  articles.nbArticles = articles.reference.size();
}

void ajouterLigneNonIndexee(TableArticles& articles, int reference, float poids, float volume,
                            float prix) {
  articles.reference.ajouterNonIndexe(reference);
  articles.poids.push_back(poids);
  articles.volume.push_back(volume);
  articles.prix.push_back(prix);
}

void indexer(TableArticles& articles) {
  articles.reference.indexer();
  articles.nbArticles = articles.reference.size();
}

void retirerLigne(TableArticles& articles, int ligne) {
  const auto rang = static_cast<std::ptrdiff_t>(ligne);
  articles.reference.retirer(ligne);
  articles.poids.erase(articles.poids.begin() + rang);
  articles.volume.erase(articles.volume.begin() + rang);
  articles.prix.erase(articles.prix.begin() + rang);
  articles.nbArticles = articles.reference.size();
}

void reserverLignes(TableArticles& articles, std::size_t lignes) {
  articles.reference.reserver(lignes);
  articles.poids.reserve(lignes);
  articles.volume.reserve(lignes);
  articles.prix.reserve(lignes);
}

void ajouterLigne(TableClients& clients, int numero, float cagnotte, int etat) {
  clients.numero.ajouter(numero);
  clients.cagnotte.push_back(cagnotte);
  clients.etat.push_back(etat);
  clients.nbClients = clients.numero.size();
}

void ajouterLigneNonIndexee(TableClients& clients, int numero, float cagnotte, int etat) {
  clients.numero.ajouterNonIndexe(numero);
  clients.cagnotte.push_back(cagnotte);
  clients.etat.push_back(etat);
}

void indexer(TableClients& clients) {
  clients.numero.indexer();
  clients.nbClients = clients.numero.size();
}

void retirerLigne(TableClients& clients, int ligne) {
  const auto rang = static_cast<std::ptrdiff_t>(ligne);
  clients.numero.retirer(ligne);
  clients.cagnotte.erase(clients.cagnotte.begin() + rang);
  clients.etat.erase(clients.etat.begin() + rang);
  clients.nbClients = clients.numero.size();
}

void reserverLignes(TableClients& clients, std::size_t lignes) {
  clients.numero.reserver(lignes);
  clients.cagnotte.reserve(lignes);
  clients.etat.reserve(lignes);
}
