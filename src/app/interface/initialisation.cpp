// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/initialisation.h"

#include <filesystem>
#include <string>

#include "app/console/console.h"
#include "app/interface/interface_resp.h"
#include "app/stockage/texte/dossier_neuf.h"

namespace {

// The new shop's place and the command that opens it, both absolute, so that
// they work from anywhere.
void annoncer_boutique_prete(Console& console) {
  std::error_code erreur;
  const std::filesystem::path ici = std::filesystem::current_path(erreur);
  const std::string repertoire = erreur ? std::string(".") : ici.string();
  const std::string donnee = erreur ? std::string("donnee") : (ici / "donnee").string();
  console.imprimer("La boutique est prête dans %s ; lancez drive -C %s.\n", donnee.c_str(),
                   repertoire.c_str());
}

}  // namespace

int initialiser(Console& console, Stockage& stockage) {
  // Refused before a question is asked; looked at again once the answers are
  // in.
  if (!dossier_donnees_libre(console)) return 1;
  std::string mot;
  std::string confirmation;
  int decalage = 0;
  try {
    if (!demanderNouveauMotDePasse(console, mot, confirmation, decalage)) return 1;
  } catch (const FinDeSaisie&) {
    console.ecrireErreur(MESSAGE_FIN_DE_SAISIE);
    return 1;
  }
  bool cree = false;
  if (!preparer_dossier_donnees(console, cree)) return 1;
  if (enregistrerNouveauMotDePasse(console, stockage, mot, confirmation, decalage) != 0 ||
      !creer_tables_vides(console)) {
    defaire_dossier_donnees(cree);
    return 1;
  }
  annoncer_boutique_prete(console);
  return 0;
}
