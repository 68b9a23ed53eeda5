// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every call the data files make to the disk, behind one interface, as
// leveldb's Env and ninja's DiskInterface: the program runs on the POSIX
// disk (the same system calls, one to one), tests on a disk in memory that
// can lose power or fail at any call. The calls keep the system's contract
// (a descriptor, -1 or a negative count with errno), so code moved onto the
// interface changes nothing but the name it calls.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class Disque {
 public:
  Disque() = default;
  virtual ~Disque() = default;
  Disque(const Disque&) = delete;
  Disque& operator=(const Disque&) = delete;

  // open(2), mkostemp(3), close(2).
  virtual int ouvrir(const char* chemin, int drapeaux, mode_t mode) = 0;
  int ouvrir(const char* chemin, int drapeaux) { return ouvrir(chemin, drapeaux, 0); }
  virtual int creerTemporaire(char* gabarit, int drapeaux) = 0;
  virtual int fermer(int fd) = 0;
  // read(2), pread(2), write(2), pwrite(2), lseek(2).
  virtual ssize_t lire(int fd, void* tampon, std::size_t taille) = 0;
  virtual ssize_t lireA(int fd, void* tampon, std::size_t taille, off_t position) = 0;
  virtual ssize_t ecrire(int fd, const void* tampon, std::size_t taille) = 0;
  virtual ssize_t ecrireA(int fd, const void* tampon, std::size_t taille, off_t position) = 0;
  virtual off_t positionner(int fd, off_t position, int depuis) = 0;
  // fsync(2) (a directory's descriptor makes its names durable),
  // fdatasync(2), and sync_file_range(2)'s start of a writeback (a hint).
  virtual int synchroniser(int fd) = 0;
  virtual int synchroniserDonnees(int fd) = 0;
  virtual void lancerEcriture(int fd, off_t debut, off_t longueur) = 0;
  // ftruncate(2), fchmod(2).
  virtual int tronquer(int fd, off_t taille) = 0;
  virtual int changerDroits(int fd, mode_t mode) = 0;
  // fstat(2), stat(2), lstat(2), readlink(2), access(2).
  virtual int etat(int fd, struct stat* st) = 0;
  virtual int etatChemin(const char* chemin, struct stat* st) = 0;
  virtual int etatLien(const char* chemin, struct stat* st) = 0;
  virtual ssize_t lireLien(const char* chemin, char* tampon, std::size_t taille) = 0;
  virtual int acceder(const char* chemin, int mode) = 0;
  // rename(2), link(2), unlink(2), mkdir(2).
  virtual int renommer(const char* ancien, const char* nouveau) = 0;
  virtual int lier(const char* ancien, const char* nouveau) = 0;
  virtual int supprimer(const char* chemin) = 0;
  virtual int creerDossier(const char* chemin, mode_t mode) = 0;
  // The names in a directory, "." and ".." left out (opendir(3), readdir(3)):
  // false with errno when it cannot be opened.
  virtual bool lister(const char* dossier, std::vector<std::string>& noms) = 0;
  // flock(2), and fcntl(2)'s open file description locks (F_OFD_SETLK).
  virtual int verrouiller(int fd, int operation) = 0;
  virtual int verrouillerOctets(int fd, int commande, struct flock* verrou) = 0;
  // fgetxattr(2), fsetxattr(2).
  virtual ssize_t lireAttribut(int fd, const char* nom, void* valeur, std::size_t taille) = 0;
  virtual int ecrireAttribut(int fd, const char* nom, const void* valeur, std::size_t taille,
                             int drapeaux) = 0;
};

// The system's disk: no state of its own; its calls are async-signal-safe
// as the system calls are (the interruption's event goes through it).
Disque& disque_posix();

// The disk that the data files' calls of this thread go to: the system's,
// unless a DisqueEnUsage lives.
Disque& disque();

// While it lives, `disque()` is the one given, until a later one is made (a
// storage over a disk of its own installs it for its lifetime). When one
// goes, the latest of those still living is the disk again, in whatever
// order they go.
class DisqueEnUsage {
 public:
  explicit DisqueEnUsage(Disque& disque);
  ~DisqueEnUsage();
  DisqueEnUsage(const DisqueEnUsage&) = delete;
  DisqueEnUsage& operator=(const DisqueEnUsage&) = delete;

  Disque& disque() const { return disque_; }

 private:
  Disque& disque_;
  DisqueEnUsage* avant_;
  DisqueEnUsage* apres_ = nullptr;
};
