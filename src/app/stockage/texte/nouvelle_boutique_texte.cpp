// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/nouvelle_boutique_texte.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/console/console.h"
#include "app/core_logic/tables.h"
#include "app/disque/disque.h"
#include "app/stockage/texte/dossier_neuf.h"

// Runs a new shop's set-up by handing each step to the functions of dossier_neuf.h, keeping only
// cree_ between them. preparer fills it and defaire reads it, so preparer comes first, also
// because remplir writes into the directory it readies. The free function at the end covers the
// opposite case, a start where donnee/ is missing.
bool NouvelleBoutiqueTexte::libre() { return dossier_donnees_libre(console_); }

bool NouvelleBoutiqueTexte::preparer() { return preparer_dossier_donnees(console_, cree_); }

bool NouvelleBoutiqueTexte::remplir(const Boutique& boutique) {
  return creer_tables_vides(console_) && creer_boutique(console_, boutique);
}

void NouvelleBoutiqueTexte::defaire() { defaire_dossier_donnees(cree_); }

void NouvelleBoutiqueTexte::annoncer() {
  std::error_code erreur;
  // The error_code overload reports a failure without throwing; the message then falls back to
  // relative names, "." for the directory.
  const std::filesystem::path ici = std::filesystem::current_path(erreur);
  const std::string repertoire = erreur ? std::string(".") : ici.string();
  const std::string donnee =
      erreur ? std::string(DOSSIER_DONNEES) : (ici / DOSSIER_DONNEES).string();
  console_.imprimer("La boutique est prête dans %s ; lancez drive -C %s.\n", donnee.c_str(),
                    repertoire.c_str());
}

bool signalerSansDossierDonnees(Console& console) {
  // Only an absent donnee/ (a dangling link too): anything else there is the
  // session's to report.
  struct stat etat {};
  // errno is looked at only when the call failed; a failure other than ENOENT also returns false,
  // with nothing printed.
  if (disque().etatChemin(DOSSIER_DONNEES, &etat) == 0 || errno != ENOENT) return false;
  std::error_code erreur;
  const std::filesystem::path ici = std::filesystem::current_path(erreur);
  console.imprimerErreur(
      "drive: pas de dossier donnee/ ici (%s) ; créez une boutique avec « drive --initialiser » "
      "ou indiquez-la avec -C DIR.\n",
      erreur ? "." : ici.c_str());
  return true;
}
