// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disk that counts the calls made to another and makes one of them fail:
// the N-th returns an error (ENOSPC, EIO) without reaching the disk, or the
// power goes at the N-th, which then reaches nothing, as no call after it
// does (each failing with EIO) until `retablir`. With the disk in memory,
// couperCourant() then drops what was not synced, as leveldb's fault
// injection does.

#include <cstddef>
#include <string>
#include <vector>

#include "app/disque/disque.h"

class DisquePannes final : public Disque {
 public:
  using Disque::ouvrir;
  explicit DisquePannes(Disque& dessous) : dessous_(dessous) {}

  // Calls made so far, from 1, and the name of each (the interface's).
  std::size_t appels() const { return appels_; }
  const std::vector<const char*>& noms() const { return noms_; }
  // The `n`-th call from now on fails with `erreur` and changes nothing.
  void echouerA(std::size_t n, int erreur);
  // The power goes at the `n`-th call from now on: it and every later one
  // fail with EIO and reach nothing.
  void couperA(std::size_t n);
  // Whether the power went.
  bool coupe() const { return coupe_; }
  // No failure planned any more, the count from zero.
  void retablir();

  int ouvrir(const char* chemin, int drapeaux, mode_t mode) override;
  int creerTemporaire(char* gabarit, int drapeaux) override;
  int fermer(int fd) override;
  ssize_t lire(int fd, void* tampon, std::size_t taille) override;
  ssize_t lireA(int fd, void* tampon, std::size_t taille, off_t position) override;
  ssize_t ecrire(int fd, const void* tampon, std::size_t taille) override;
  ssize_t ecrireA(int fd, const void* tampon, std::size_t taille, off_t position) override;
  off_t positionner(int fd, off_t position, int depuis) override;
  int synchroniser(int fd) override;
  int synchroniserDonnees(int fd) override;
  void lancerEcriture(int fd, off_t debut, off_t longueur) override;
  int tronquer(int fd, off_t taille) override;
  int changerDroits(int fd, mode_t mode) override;
  int etat(int fd, struct stat* st) override;
  int etatChemin(const char* chemin, struct stat* st) override;
  int etatLien(const char* chemin, struct stat* st) override;
  ssize_t lireLien(const char* chemin, char* tampon, std::size_t taille) override;
  int acceder(const char* chemin, int mode) override;
  int renommer(const char* ancien, const char* nouveau) override;
  int lier(const char* ancien, const char* nouveau) override;
  int supprimer(const char* chemin) override;
  int creerDossier(const char* chemin, mode_t mode) override;
  bool lister(const char* dossier, std::vector<std::string>& noms) override;
  int verrouiller(int fd, int operation) override;
  int verrouillerOctets(int fd, int commande, struct flock* verrou) override;
  ssize_t lireAttribut(int fd, const char* nom, void* valeur, std::size_t taille) override;
  int ecrireAttribut(int fd, const char* nom, const void* valeur, std::size_t taille,
                     int drapeaux) override;

 private:
  // Counts the call: true when it goes through, false (errno set) when it
  // must fail.
  bool passe(const char* nom);

  Disque& dessous_;
  std::size_t appels_ = 0;
  std::vector<const char*> noms_;
  std::size_t echec_ = 0;
  int erreur_ = 0;
  std::size_t coupure_ = 0;
  bool coupe_ = false;
};
