// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disk in memory, for tests: files, directories, descriptors, locks and
// attributes as the system keeps them, plus what a power cut would keep.
// A file's bytes survive a cut once it was synced; a name (created, renamed
// or removed) once its directory was synced. Paths are relative to the
// disk's top, ".". One process: the locks exclude the other descriptions
// of this disk, as open file description locks do between processes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/disque/disque.h"

class DisqueMemoire final : public Disque {
 public:
  using Disque::ouvrir;
  DisqueMemoire();
  ~DisqueMemoire() override;

  // Setting up and looking, outside the calls (none counted, all durable at
  // once): a file with its directories.
  void poser(const std::string& chemin, std::string_view contenu, mode_t mode = 0644);
  void poserDossier(const std::string& chemin);
  // The file's content now, or nothing when there is no such file.
  std::optional<std::string> contenu(const std::string& chemin) const;
  // The names in a directory, sorted.
  std::vector<std::string> noms(const std::string& dossier) const;
  // The power goes and comes back: what was not synced is lost, and every
  // descriptor and lock with it.
  void couperCourant();
  // Descriptors open now.
  std::size_t ouverts() const { return descriptions_.size(); }

  int ouvrir(const char* chemin, int drapeaux, mode_t mode) override;
  int creerTemporaire(char* gabarit, int drapeaux) override;
  int fermer(int fd) override;
  ssize_t lire(int fd, void* tampon, std::size_t taille) override;
  ssize_t lireA(int fd, void* tampon, std::size_t taille, off_t position) override;
  ssize_t ecrire(int fd, const void* tampon, std::size_t taille) override;
  ssize_t ecrireA(int fd, const void* tampon, std::size_t taille, off_t position) override;
  off_t positionner(int fd, off_t position, int depuis) override;
  int synchroniser(int fd) override;
  int synchroniserDonnees(int fd) override { return synchroniser(fd); }
  void lancerEcriture(int /*fd*/, off_t /*debut*/, off_t /*longueur*/) override {}
  int tronquer(int fd, off_t taille) override;
  int changerDroits(int fd, mode_t mode) override;
  int etat(int fd, struct stat* st) override;
  int etatChemin(const char* chemin, struct stat* st) override;
  int etatLien(const char* chemin, struct stat* st) override { return etatChemin(chemin, st); }
  ssize_t lireLien(const char* chemin, char* tampon, std::size_t taille) override;
  int acceder(const char* chemin, int mode) override;
  int renommer(const char* ancien, const char* nouveau) override;
  int lier(const char* ancien, const char* nouveau) override;
  int supprimer(const char* chemin) override;
  int creerDossier(const char* chemin, mode_t mode) override;
  bool lister(const char* dossier, std::vector<std::string>& liste) override;
  int verrouiller(int fd, int operation) override;
  int verrouillerOctets(int fd, int commande, struct flock* verrou) override;
  ssize_t lireAttribut(int fd, const char* nom, void* valeur, std::size_t taille) override;
  int ecrireAttribut(int fd, const char* nom, const void* valeur, std::size_t taille,
                     int drapeaux) override;

 private:
  struct Inode;
  struct Description;
  using Noms = std::map<std::string, std::shared_ptr<Inode>>;

  std::shared_ptr<Inode> nouvelInode(bool dossier, mode_t mode);
  // The parent of `chemin` as a directory: 0, or ENOENT / ENOTDIR.
  int parentValide(const std::string& chemin) const;
  Description* description(int fd);
  void toucher(Inode& inode) const;
  // The directory of `chemin` changed.
  void toucherDossierDe(const std::string& chemin);

  Noms noms_;
  // What a power cut leaves of the names.
  Noms nomsDurables_;
  std::map<int, Description> descriptions_;
  int prochainFd_ = 3;
  ino_t prochainInode_ = 1;
  unsigned long tirage_ = 0;
  mutable long long instant_ = 0;
};
