// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disk whose directory `nom` (the data directory as the program names it,
// "donnee") is `racine` on the disk below: a storage whose data lives
// elsewhere than under the working directory. Every other path, and every
// descriptor, goes through unchanged.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/disque/disque.h"

// Passes disk operations to `dessous_`, changing only the paths on their way down. Methods that
// take a path run it through `traduire` first; those that take a descriptor need nothing, since
// the descriptor came from the disk below. Results and errno come back as that disk left them.
// `creerTemporaire` also has to carry part of a name back up, into the caller's template. Nothing
// but the three members set at construction is kept, so the calls need no order of their own.
class DisqueRacine final : public Disque {
 public:
  // `dessous` is held by reference and must outlive this object. `racine` is best given without a
  // final slash, as the rest of the path brings its own: "/srv/d/" would give "/srv/d//a".
  DisqueRacine(Disque& dessous, std::string nom, std::string racine)
      : dessous_(dessous), nom_(std::move(nom)), racine_(std::move(racine)) {}

  // `chemin` on the disk below.
  std::string traduire(std::string_view chemin) const;

  using Disque::ouvrir;
  int ouvrir(const char* chemin, int drapeaux, mode_t mode) override {
    // The translated string is a temporary that lives until the end of the full expression, so its
    // `c_str()` stays valid during the call; the same holds for the methods below.
    return dessous_.ouvrir(traduire(chemin).c_str(), drapeaux, mode);
  }
  // The caller keeps its own form of the path: only the drawn characters are copied into
  // `gabarit`, not the translated directory.
  int creerTemporaire(char* gabarit, int drapeaux) override;
  int fermer(int fd) override { return dessous_.fermer(fd); }
  ssize_t lire(int fd, void* tampon, std::size_t taille) override {
    return dessous_.lire(fd, tampon, taille);
  }
  ssize_t lireA(int fd, void* tampon, std::size_t taille, off_t position) override {
    return dessous_.lireA(fd, tampon, taille, position);
  }
  ssize_t ecrire(int fd, const void* tampon, std::size_t taille) override {
    return dessous_.ecrire(fd, tampon, taille);
  }
  ssize_t ecrireA(int fd, const void* tampon, std::size_t taille, off_t position) override {
    return dessous_.ecrireA(fd, tampon, taille, position);
  }
  off_t positionner(int fd, off_t position, int depuis) override {
    return dessous_.positionner(fd, position, depuis);
  }
  int synchroniser(int fd) override { return dessous_.synchroniser(fd); }
  int synchroniserDonnees(int fd) override { return dessous_.synchroniserDonnees(fd); }
  void lancerEcriture(int fd, off_t debut, off_t longueur) override {
    dessous_.lancerEcriture(fd, debut, longueur);
  }
  int tronquer(int fd, off_t taille) override { return dessous_.tronquer(fd, taille); }
  int changerDroits(int fd, mode_t mode) override { return dessous_.changerDroits(fd, mode); }
  int etat(int fd, struct stat* st) override { return dessous_.etat(fd, st); }
  int etatChemin(const char* chemin, struct stat* st) override {
    return dessous_.etatChemin(traduire(chemin).c_str(), st);
  }
  int etatLien(const char* chemin, struct stat* st) override {
    return dessous_.etatLien(traduire(chemin).c_str(), st);
  }
  ssize_t lireLien(const char* chemin, char* tampon, std::size_t taille) override {
    // Only the link's own path is translated; the target comes back as stored, even if it lies
    // under `racine_`.
    return dessous_.lireLien(traduire(chemin).c_str(), tampon, taille);
  }
  int acceder(const char* chemin, int mode) override {
    return dessous_.acceder(traduire(chemin).c_str(), mode);
  }
  int renommer(const char* ancien, const char* nouveau) override {
    // Each name is translated by itself, so one may fall under `racine_` and the other not; the
    // disk below then decides whether it can rename between the two places.
    return dessous_.renommer(traduire(ancien).c_str(), traduire(nouveau).c_str());
  }
  int lier(const char* ancien, const char* nouveau) override {
    return dessous_.lier(traduire(ancien).c_str(), traduire(nouveau).c_str());
  }
  int supprimer(const char* chemin) override {
    return dessous_.supprimer(traduire(chemin).c_str());
  }
  int creerDossier(const char* chemin, mode_t mode) override {
    return dessous_.creerDossier(traduire(chemin).c_str(), mode);
  }
  bool lister(const char* dossier, std::vector<std::string>& noms) override {
    // The disk below fills the list itself, and its entries are not translated back.
    return dessous_.lister(traduire(dossier).c_str(), noms);
  }
  int verrouiller(int fd, int operation) override { return dessous_.verrouiller(fd, operation); }
  int verrouillerOctets(int fd, int commande, struct flock* verrou) override {
    return dessous_.verrouillerOctets(fd, commande, verrou);
  }
  ssize_t lireAttribut(int fd, const char* nom, void* valeur, std::size_t taille) override {
    return dessous_.lireAttribut(fd, nom, valeur, taille);
  }
  int ecrireAttribut(int fd, const char* nom, const void* valeur, std::size_t taille,
                     int drapeaux) override {
    return dessous_.ecrireAttribut(fd, nom, valeur, taille, drapeaux);
  }

 private:
  Disque& dessous_;
  // Matched as text, without normalising: with "donnee" here, "./donnee/a" is not recognised and
  // goes down unchanged.
  std::string nom_;
  std::string racine_;
};
