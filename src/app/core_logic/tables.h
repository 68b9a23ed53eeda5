// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue and the customer register, held in memory for one session:
// columns sized to what the files hold, and an index on each key column.

#include <cstddef>
#include <cstdint>
#include <vector>

// The most rows each table may hold.
inline constexpr int CAPACITE_CATALOGUE = 1'000'000;
inline constexpr int CAPACITE_REGISTRE = 1'000'000;

inline constexpr int ETAT_ACTIF = 0;     // the pot may be used
inline constexpr int ETAT_SUSPENDU = 1;  // the pot is suspended

inline constexpr const char* DOSSIER_DONNEES = "donnee";
inline constexpr const char* CHEMIN_ARTICLES = "donnee/articles.txt";
inline constexpr const char* CHEMIN_CLIENTS = "donnee/client.txt";
inline constexpr const char* CHEMIN_MDP = "donnee/mdp.txt";

using ColonneEntiers = std::vector<int>;
using ColonneReels = std::vector<float>;

// A key column: the values in row order, and an index from each value to the
// first row that holds it, so that a look-up costs the same at any size. The
// values change only through this class, which keeps the index right.
class ColonneCles {
 public:
  int operator[](int ligne) const { return valeurs_[static_cast<std::size_t>(ligne)]; }
  int size() const { return static_cast<int>(valeurs_.size()); }
  bool empty() const { return valeurs_.empty(); }
  auto begin() const { return valeurs_.begin(); }
  auto end() const { return valeurs_.end(); }
  bool operator==(const ColonneCles& autre) const { return valeurs_ == autre.valeurs_; }

  // Room for `lignes` rows, none of it touched yet.
  void reserver(std::size_t lignes);
  void ajouter(int valeur);
  // A load adds its rows unindexed, then indexes them all at once, which is
  // faster than row by row; no look-up may come in between.
  void ajouterNonIndexe(int valeur) { valeurs_.push_back(valeur); }
  void indexer() { reindexer(casesPour(valeurs_.size())); }
  // The later rows move down by one.
  void retirer(int ligne);
  void vider();
  // The first row holding `valeur`, or -1. Dense keys inline.
  int trouver(int valeur) const {
    if (!dense_) return trouverHache(valeur);
    const std::int64_t rang = std::int64_t{valeur} - base_;
    if (rang < 0 || rang >= static_cast<std::int64_t>(index_.size())) return -1;
    return index_[static_cast<std::size_t>(rang)];
  }
  // How many times the index changed its mixing (keys chosen to collide).
  int melanges() const { return melanges_; }
  // Where a key's search starts, before the index's size masks it: spreads
  // neighbouring keys (references 1, 2, 3...) over the whole index. The
  // first mixing is 0. The finaliser of MurmurHash3, a bijection on 32
  // bits, after `melange`.
  static std::uint32_t melanger(int valeur, std::uint32_t melange) {
    auto h = static_cast<std::uint32_t>(valeur) ^ melange;
    h ^= h >> 16;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return h;
  }

 private:
  // Builds the index of every row in `cases` slots, under another mixing
  // first when asked; dense keys get the direct array instead.
  void reindexer(std::size_t cases, bool autreMelange = false);
  // The direct array over the keys from `base_` on, when they all fit in
  // `cases` slots (no more than the open addressing would take): false
  // otherwise, nothing done.
  bool indexerDense(std::size_t cases);
  // Twice the rows, so the index is never more than half full.
  static std::size_t casesPour(std::size_t lignes);
  // trouver() over the open addressing.
  int trouverHache(int valeur) const;

  std::vector<int> valeurs_;
  // Open addressing: each slot a row, or -1; a power of two, at most half
  // used. Or, for dense keys (references 1 to N), a direct array: slot
  // k - base_ holds key k's first row, or -1; no hashing, no probe, and a
  // build in the rows' order when they are in the keys' order.
  std::vector<int> index_;
  bool dense_ = false;
  std::int64_t base_ = 0;
  std::uint32_t melange_ = 0;
  int melanges_ = 0;
};

struct TableArticles {
  ColonneCles reference;
  ColonneReels poids;   // kg per unit
  ColonneReels volume;  // litres per unit
  ColonneReels prix;    // euros per unit
  int nbArticles = 0;
  // The load stopped before the end of the file: the next save keeps a backup.
  bool tronquee = false;
};

struct TableClients {
  ColonneCles numero;
  ColonneReels cagnotte;  // euros
  ColonneEntiers etat;
  int nbClients = 0;
  bool tronquee = false;
};

// Rows are added at the end and removed with the later rows moving down, in
// every column at once; the count follows.
void ajouterLigne(TableArticles& articles, int reference, float poids, float volume, float prix);
void retirerLigne(TableArticles& articles, int ligne);
void reserverLignes(TableArticles& articles, std::size_t lignes);
// For a load: rows added unindexed, then the table indexed once.
void ajouterLigneNonIndexee(TableArticles& articles, int reference, float poids, float volume,
                            float prix);
void indexer(TableArticles& articles);
void ajouterLigne(TableClients& clients, int numero, float cagnotte, int etat);
void retirerLigne(TableClients& clients, int ligne);
void reserverLignes(TableClients& clients, std::size_t lignes);
void ajouterLigneNonIndexee(TableClients& clients, int numero, float cagnotte, int etat);
void indexer(TableClients& clients);
