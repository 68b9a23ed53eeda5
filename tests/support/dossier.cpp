// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/dossier.h"

#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp is POSIX

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace essai {

// Reads rows of three fields separated by white space. The pot stays text, so a test can compare
// its exact writing: in "1 0.00 0\n2 12.50 0", number 2 gives "12.50". Reading stops at the first
// row that does not parse, and later rows are not seen.
std::string cagnotteDuRegistre(const std::string& registre, int numero) {
  std::istringstream lignes(registre);
  int lu = 0;
  std::string cagnotte;
  int etat = 0;
  while (lignes >> lu >> cagnotte >> etat) {
    if (lu == numero) return cagnotte;
  }
  return "";
}

DossierDonnees::DossierDonnees() {
  std::string modele = (std::filesystem::temp_directory_path() / "drive-essai-XXXXXX").string();
  // mkdtemp replaces the six X in place, so racine_ can only be taken from modele afterwards.
  if (::mkdtemp(modele.data()) == nullptr) std::abort();
  racine_ = modele;
  std::filesystem::create_directory(racine_ / "donnee");
  // The working directory belongs to the whole process: objects that overlap must be destroyed in
  // reverse order for each to restore the right one.
  precedent_ = std::filesystem::current_path();
  std::filesystem::current_path(racine_);
}

DossierDonnees::~DossierDonnees() {
  std::filesystem::current_path(precedent_);
  std::error_code ec;
  // A test may have taken rights away from donnee, and remove_all could not empty it without them.
  // The error code keeps a failure of either call from throwing out of the destructor.
  std::filesystem::permissions(racine_ / "donnee", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(racine_, ec);
}

void DossierDonnees::ecrire(const std::string& chemin, std::string_view contenu) const {
  std::ofstream f(racine_ / chemin, std::ios::binary | std::ios::trunc);
  f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
}

std::string lireFichier(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string DossierDonnees::lire(const std::string& chemin) const {
  return lireFichier(racine_ / chemin);
}

bool DossierDonnees::existe(const std::string& chemin) const {
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(racine_ / chemin));
}

}  // namespace essai
