#include "app/core_logic/fichier.h"

#include "app/console/console.h"

// (to be written)
bool ecrireFichierAtomique(const std::string&, std::string_view, unsigned) { return false; }
bool conserverAncienFichier(Console&, const std::string&) { return false; }
VerrouDonnees::~VerrouDonnees() = default;
bool VerrouDonnees::prendre(Console&) { return true; }
