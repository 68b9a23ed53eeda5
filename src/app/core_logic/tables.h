// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue and the customer register, held in memory for one session.

#include <array>

inline constexpr int TAILLE_MAX = 100;

inline constexpr int ETAT_ACTIF = 0;     // the pot may be used
inline constexpr int ETAT_SUSPENDU = 1;  // the pot is suspended

inline constexpr const char* DOSSIER_DONNEES = "donnee";
inline constexpr const char* CHEMIN_ARTICLES = "donnee/articles.txt";
inline constexpr const char* CHEMIN_CLIENTS = "donnee/client.txt";
inline constexpr const char* CHEMIN_MDP = "donnee/mdp.txt";

using ColonneEntiers = std::array<int, TAILLE_MAX>;
using ColonneReels = std::array<float, TAILLE_MAX>;

// Columns are value-initialised: some searches run over all TAILLE_MAX rows.
struct TableArticles {
  ColonneEntiers reference{};
  ColonneReels poids{};   // kg per unit
  ColonneReels volume{};  // litres per unit
  ColonneReels prix{};    // euros per unit
  int nbArticles = 0;
  // The load stopped before the end of the file: the next save keeps a backup.
  bool tronquee = false;
};

struct TableClients {
  ColonneEntiers numero{};
  ColonneReels cagnotte{};  // euros
  ColonneEntiers etat{};
  int nbClients = 0;
  bool tronquee = false;
};
