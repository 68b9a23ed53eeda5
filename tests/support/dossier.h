// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A data directory for a test or a benchmark: shared by both, free of any
// test framework.

#include <filesystem>
#include <string>
#include <string_view>

namespace essai {

// The whole content of a file; empty when it cannot be read.
std::string lireFichier(const std::filesystem::path& chemin);

// The pot, as written, of customer `numero`'s first row in a register's
// text; empty when no row has that number.
std::string cagnotteDuRegistre(const std::string& registre, int numero);

// A fresh temporary working directory with a `donnee` folder, entered for
// the life of the object.
class DossierDonnees {
 public:
  DossierDonnees();
  ~DossierDonnees();
  DossierDonnees(const DossierDonnees&) = delete;
  DossierDonnees& operator=(const DossierDonnees&) = delete;

  const std::filesystem::path& racine() const { return racine_; }
  // Paths are relative to the working directory, e.g. "donnee/client.txt".
  void ecrire(const std::string& chemin, std::string_view contenu) const;
  std::string lire(const std::string& chemin) const;
  bool existe(const std::string& chemin) const;

 private:
  std::filesystem::path racine_;
  std::filesystem::path precedent_;
};

}  // namespace essai
