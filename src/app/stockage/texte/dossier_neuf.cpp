// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/dossier_neuf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/console/console.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/libelles.h"
#include "app/core_logic/tables.h"
#include "app/disque/disque.h"
#include "app/stockage/texte/verrous.h"

namespace {

// Checks that donnee/ can take a new shop, fills it, and undoes the work on failure. One
// classification of the directory serves both the early check and the preparation, which runs it
// afresh because the answer may have changed. The files are written only after that, and the flag
// saying whether the directory was created has to reach the undo step, which relies on it.
constexpr char REFUS[] =
    "\033[31mERREUR : donnee/ contient déjà des données ; rien n'a été modifié.\033[0m\n";

enum class EtatDossier { Absent, Vide, Occupe, Illisible };

// Anything at all in donnee/ counts as data: the names the program keeps
// there grow with it, and a stray file is better left to its owner.
EtatDossier etatDossier() {
  struct stat etat {};
  // Only ENOENT means absent; any other failure, such as a denied access, gives Illisible, so
  // preparer_dossier_donnees stops there and doesn't try to create the directory.
  if (disque().etatLien(DOSSIER_DONNEES, &etat) != 0)
    return errno == ENOENT ? EtatDossier::Absent : EtatDossier::Illisible;
  // A plain file or other non-directory under that name is refused like a filled directory.
  if (!S_ISDIR(etat.st_mode)) return EtatDossier::Occupe;
  std::vector<std::string> noms;
  if (!disque().lister(DOSSIER_DONNEES, noms)) return EtatDossier::Illisible;
  return noms.empty() ? EtatDossier::Vide : EtatDossier::Occupe;
}

// An empty table's file; false after saying why it could not be written.
bool creerVide(Console& console, const char* chemin) {
  if (ecrireFichierAtomique(chemin, "")) return true;
  console.imprimerErreur("drive: impossible de créer « %s » : %s\n", chemin, std::strerror(errno));
  return false;
}

}  // namespace

bool dossier_donnees_libre(Console& console) {
  if (etatDossier() != EtatDossier::Occupe) return true;
  console.ecrireErreur(REFUS);
  return false;
}

bool preparer_dossier_donnees(Console& console, bool& cree) {
  const EtatDossier etat = etatDossier();
  if (etat == EtatDossier::Occupe) {
    console.ecrireErreur(REFUS);
    return false;
  }
  if (etat == EtatDossier::Illisible) {
    console.imprimerErreur("drive: impossible de lire le répertoire « %s » : %s\n", DOSSIER_DONNEES,
                           std::strerror(errno));
    return false;
  }
  // Set only past both refusals, which leave the caller's value untouched; Vide gives false, so an
  // existing empty directory outlives a failed set-up.
  cree = etat == EtatDossier::Absent;
  if (cree && disque().creerDossier(DOSSIER_DONNEES, 0777) != 0) {
    console.imprimerErreur("drive: impossible de créer le répertoire « %s » : %s\n",
                           DOSSIER_DONNEES, std::strerror(errno));
    return false;
  }
  return true;
}

bool creer_tables_vides(Console& console) {
  // The first failure stops the rest: if the register fails, the catalogue's file is already
  // there, for defaire_dossier_donnees to remove.
  if (!creerVide(console, CHEMIN_ARTICLES) || !creerVide(console, CHEMIN_CLIENTS)) return false;
  synchroniserDossier(DOSSIER_DONNEES);
  return true;
}

bool creer_boutique(Console& console, const Boutique& boutique) {
  if (!ecrireFichierAtomique(CHEMIN_BOUTIQUE, texte_boutique(boutique))) {
    console.imprimerErreur("drive: impossible de créer « %s » : %s\n", CHEMIN_BOUTIQUE,
                           std::strerror(errno));
    return false;
  }
  synchroniserDossier(DOSSIER_DONNEES);
  return true;
}

void defaire_dossier_donnees(bool dossierCree) {
  // The lock file too: the password's save takes the sessions' write lock.
  for (const char* chemin :
       {CHEMIN_MDP, CHEMIN_ARTICLES, CHEMIN_CLIENTS, CHEMIN_BOUTIQUE, CHEMIN_VERROUS}) {
    // Results are ignored because a set-up that stopped early has not written every file in the
    // list.
    disque().supprimer(chemin);
  }
  // Has to come after the deletions: rmdir removes only an empty directory, so a file outside the
  // list keeps donnee/ in place.
  if (dossierCree) ::rmdir(DOSSIER_DONNEES);
}
