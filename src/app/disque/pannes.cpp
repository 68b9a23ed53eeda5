// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/disque/pannes.h"

#include <cerrno>
#include <string>
#include <vector>

// Stands between a caller and the disk `dessous_`, deciding call by call whether the call reaches
// it. Each operation first hands its own name to `passe`, which counts it, logs it and compares
// the count with two planned marks; a refused call leaves errno set and returns its failure value,
// if it has one. Marks are absolute counts worked out from `appels_`: after 4 calls, a plan with
// `n` = 2 strikes the sixth. `fermer` stands apart, as it can reach the disk even when refused.
void DisquePannes::echouerA(std::size_t n, int erreur) {
  echec_ = appels_ + n;
  erreur_ = erreur;
}

// Kept on the same scale as `appels_`, where 0 stands for no cut planned; `n` = 1 means the very
// next call.
void DisquePannes::couperA(std::size_t n) { coupure_ = appels_ + n; }

// `erreur_` can keep its old value: it is read only when the count meets `echec_`.
void DisquePannes::retablir() {
  appels_ = 0;
  noms_.clear();
  echec_ = 0;
  coupure_ = 0;
  coupe_ = false;
}

bool DisquePannes::passe(const char* nom) {
  ++appels_;
  // Only the pointer is kept, so the name must outlive the log; the callers here pass string
  // literals.
  noms_.push_back(nom);
  // `coupe_` latches: once set, a later `couperA` with a farther mark does not bring the power
  // back, only `retablir` does.
  if (coupure_ != 0 && appels_ >= coupure_) coupe_ = true;
  // Tested before the planned error, so a call struck by both reports EIO.
  if (coupe_) {
    errno = EIO;
    return false;
  }
  // Equality makes the error strike once: with `echec_` at 6, call 7 goes through again. The 0 of
  // no plan cannot match, the count being at least 1 here.
  if (appels_ == echec_) {
    errno = erreur_;
    return false;
  }
  return true;
}

int DisquePannes::ouvrir(const char* chemin, int drapeaux, mode_t mode) {
  return passe("ouvrir") ? dessous_.ouvrir(chemin, drapeaux, mode) : -1;
}
int DisquePannes::creerTemporaire(char* gabarit, int drapeaux) {
  return passe("creerTemporaire") ? dessous_.creerTemporaire(gabarit, drapeaux) : -1;
}
int DisquePannes::fermer(int fd) {
  // A descriptor is let go even when the close reports an error.
  if (passe("fermer")) return dessous_.fermer(fd);
  // The close below may overwrite errno, so the planned error is set aside and put back.
  const int erreur = errno;
  // After a cut nothing may reach the disk below, so the descriptor stays open there.
  if (!coupe_) dessous_.fermer(fd);
  errno = erreur;
  return -1;
}
ssize_t DisquePannes::lire(int fd, void* tampon, std::size_t taille) {
  return passe("lire") ? dessous_.lire(fd, tampon, taille) : -1;
}
ssize_t DisquePannes::lireA(int fd, void* tampon, std::size_t taille, off_t position) {
  return passe("lireA") ? dessous_.lireA(fd, tampon, taille, position) : -1;
}
ssize_t DisquePannes::ecrire(int fd, const void* tampon, std::size_t taille) {
  return passe("ecrire") ? dessous_.ecrire(fd, tampon, taille) : -1;
}
ssize_t DisquePannes::ecrireA(int fd, const void* tampon, std::size_t taille, off_t position) {
  return passe("ecrireA") ? dessous_.ecrireA(fd, tampon, taille, position) : -1;
}
off_t DisquePannes::positionner(int fd, off_t position, int depuis) {
  return passe("positionner") ? dessous_.positionner(fd, position, depuis) : -1;
}
int DisquePannes::synchroniser(int fd) {
  return passe("synchroniser") ? dessous_.synchroniser(fd) : -1;
}
int DisquePannes::synchroniserDonnees(int fd) {
  return passe("synchroniserDonnees") ? dessous_.synchroniserDonnees(fd) : -1;
}
void DisquePannes::lancerEcriture(int fd, off_t debut, off_t longueur) {
  // A refused request is dropped without a result, yet it still takes a number in the count and so
  // shifts the calls planned after it.
  if (passe("lancerEcriture")) dessous_.lancerEcriture(fd, debut, longueur);
}
int DisquePannes::tronquer(int fd, off_t taille) {
  return passe("tronquer") ? dessous_.tronquer(fd, taille) : -1;
}
int DisquePannes::changerDroits(int fd, mode_t mode) {
  return passe("changerDroits") ? dessous_.changerDroits(fd, mode) : -1;
}
int DisquePannes::etat(int fd, struct stat* st) {
  return passe("etat") ? dessous_.etat(fd, st) : -1;
}
int DisquePannes::etatChemin(const char* chemin, struct stat* st) {
  return passe("etatChemin") ? dessous_.etatChemin(chemin, st) : -1;
}
int DisquePannes::etatLien(const char* chemin, struct stat* st) {
  return passe("etatLien") ? dessous_.etatLien(chemin, st) : -1;
}
ssize_t DisquePannes::lireLien(const char* chemin, char* tampon, std::size_t taille) {
  return passe("lireLien") ? dessous_.lireLien(chemin, tampon, taille) : -1;
}
int DisquePannes::acceder(const char* chemin, int mode) {
  return passe("acceder") ? dessous_.acceder(chemin, mode) : -1;
}
int DisquePannes::renommer(const char* ancien, const char* nouveau) {
  return passe("renommer") ? dessous_.renommer(ancien, nouveau) : -1;
}
int DisquePannes::lier(const char* ancien, const char* nouveau) {
  return passe("lier") ? dessous_.lier(ancien, nouveau) : -1;
}
int DisquePannes::supprimer(const char* chemin) {
  return passe("supprimer") ? dessous_.supprimer(chemin) : -1;
}
int DisquePannes::creerDossier(const char* chemin, mode_t mode) {
  return passe("creerDossier") ? dessous_.creerDossier(chemin, mode) : -1;
}
bool DisquePannes::lister(const char* dossier, std::vector<std::string>& noms) {
  // The `&&` stops at a refusal, leaving `noms` as the caller passed it.
  return passe("lister") && dessous_.lister(dossier, noms);
}
int DisquePannes::verrouiller(int fd, int operation) {
  return passe("verrouiller") ? dessous_.verrouiller(fd, operation) : -1;
}
int DisquePannes::verrouillerOctets(int fd, int commande, struct flock* verrou) {
  return passe("verrouillerOctets") ? dessous_.verrouillerOctets(fd, commande, verrou) : -1;
}
ssize_t DisquePannes::lireAttribut(int fd, const char* nom, void* valeur, std::size_t taille) {
  return passe("lireAttribut") ? dessous_.lireAttribut(fd, nom, valeur, taille) : -1;
}
int DisquePannes::ecrireAttribut(int fd, const char* nom, const void* valeur, std::size_t taille,
                                 int drapeaux) {
  return passe("ecrireAttribut") ? dessous_.ecrireAttribut(fd, nom, valeur, taille, drapeaux) : -1;
}
