// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the database's benchmarks share: a shop's donnee/ written once, and
// a database of the throwaway server initialised from it.

#include <filesystem>
#include <string>

#include "outils.h"

namespace banc {

struct Magasin {
  // `articles` and `clients` rows, as cataloguePlein() and registrePlein()
  // write them.
  Magasin(int articles, int clients);
  // The shop's folder entered: the text files' storage works in the
  // current directory.
  void entrer() const { std::filesystem::current_path(ici); }

  DossierTemporaire dossier;
  std::string uri;
  int articles;
  int clients;
  bool pret = false;
  std::filesystem::path ici = std::filesystem::current_path();
};

// The shop of `articles` articles and `clients` customers, made at its
// first use and kept for the process, its folder entered.
Magasin& magasin(int articles, int clients);

// Why a benchmark of `m` cannot run, or null when it can.
const char* empechement(const Magasin& m);

}  // namespace banc
