// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/initialisation.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/tables.h"
#include "app/interface/interface_resp.h"

namespace {

constexpr char REFUS[] =
    "\033[31mERREUR : donnee/ contient déjà des données ; rien n'a été modifié.\033[0m\n";

enum class EtatDossier { Absent, Vide, Occupe, Illisible };

// Anything at all in donnee/ counts as data: the names the program keeps
// there grow with it, and a stray file is better left to its owner.
EtatDossier etatDossier() {
  struct stat etat {};
  if (::lstat(DOSSIER_DONNEES, &etat) != 0)
    return errno == ENOENT ? EtatDossier::Absent : EtatDossier::Illisible;
  if (!S_ISDIR(etat.st_mode)) return EtatDossier::Occupe;
  DIR* dossier = ::opendir(DOSSIER_DONNEES);
  if (dossier == nullptr) return EtatDossier::Illisible;
  EtatDossier resultat = EtatDossier::Vide;
  while (const dirent* entree = ::readdir(dossier)) {
    if (std::strcmp(entree->d_name, ".") != 0 && std::strcmp(entree->d_name, "..") != 0) {
      resultat = EtatDossier::Occupe;
      break;
    }
  }
  ::closedir(dossier);
  return resultat;
}

// False after saying why donnee/ cannot be used; `cree` tells whether this
// run made the directory.
bool preparerDossier(Console& console, bool& cree) {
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
  cree = etat == EtatDossier::Absent;
  if (cree && ::mkdir(DOSSIER_DONNEES, 0777) != 0) {
    console.imprimerErreur("drive: impossible de créer le répertoire « %s » : %s\n",
                           DOSSIER_DONNEES, std::strerror(errno));
    return false;
  }
  return true;
}

// An empty table's file; false after saying why it could not be written.
bool creerVide(Console& console, const char* chemin) {
  if (ecrireFichierAtomique(chemin, "")) return true;
  console.imprimerErreur("drive: impossible de créer « %s » : %s\n", chemin, std::strerror(errno));
  return false;
}

// Removes what this run wrote: donnee/ was empty or absent before it.
void defaire(bool dossierCree) {
  // The lock file too: the password's save takes the sessions' write lock.
  for (const char* chemin : {CHEMIN_MDP, CHEMIN_ARTICLES, CHEMIN_CLIENTS, "donnee/.verrou"}) {
    ::unlink(chemin);
  }
  if (dossierCree) ::rmdir(DOSSIER_DONNEES);
}

}  // namespace

int initialiser(Console& console, Stockage& stockage) {
  // Refused before a question is asked; looked at again once the answers are
  // in, as another program may have filled it meanwhile.
  bool cree = false;
  if (etatDossier() == EtatDossier::Occupe) {
    console.ecrireErreur(REFUS);
    return 1;
  }
  std::string mot;
  std::string confirmation;
  int decalage = 0;
  try {
    if (!demanderNouveauMotDePasse(console, mot, confirmation, decalage)) return 1;
  } catch (const FinDeSaisie&) {
    console.ecrireErreur("\nFin de la saisie, le programme s'arrête sans enregistrer.\n");
    return 1;
  }
  if (!preparerDossier(console, cree)) return 1;
  if (enregistrerNouveauMotDePasse(console, stockage, mot, confirmation, decalage) != 0) {
    defaire(cree);
    return 1;
  }
  if (!creerVide(console, CHEMIN_ARTICLES) || !creerVide(console, CHEMIN_CLIENTS)) {
    defaire(cree);
    return 1;
  }
  synchroniserDossier(DOSSIER_DONNEES);
  return 0;
}
