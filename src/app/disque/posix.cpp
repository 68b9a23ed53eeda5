// SPDX-License-Identifier: GPL-3.0-or-later
// The system's disk: each call is the system call of the same name, nothing
// added, so that the program makes the same calls as without the interface.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/disque/disque.h"

namespace {

// Gives the program its real disk and chooses which disk the current thread uses. The class holds
// no state and hands back the system's results and errno as they are; only `lister` does more,
// turning a directory stream into a list of names. Below it, the living `DisqueEnUsage` objects of
// a thread form a doubly linked list through `avant_` and `apres_`, with `dernier` at its newest
// end. `disque()` asks that newest one and falls back to the system's disk when the list is empty.
class DisquePosix final : public Disque {
 public:
  int ouvrir(const char* chemin, int drapeaux, mode_t mode) override {
    return ::open(chemin, drapeaux, mode);
  }
  int creerTemporaire(char* gabarit, int drapeaux) override {
    // `gabarit` must be writable and end in XXXXXX, which the call replaces with the characters of
    // the name it created.
    return ::mkostemp(gabarit, drapeaux);
  }
  int fermer(int fd) override { return ::close(fd); }
  ssize_t lire(int fd, void* tampon, std::size_t taille) override {
    return ::read(fd, tampon, taille);
  }
  ssize_t lireA(int fd, void* tampon, std::size_t taille, off_t position) override {
    return ::pread(fd, tampon, taille, position);
  }
  ssize_t ecrire(int fd, const void* tampon, std::size_t taille) override {
    return ::write(fd, tampon, taille);
  }
  ssize_t ecrireA(int fd, const void* tampon, std::size_t taille, off_t position) override {
    return ::pwrite(fd, tampon, taille, position);
  }
  off_t positionner(int fd, off_t position, int depuis) override {
    return ::lseek(fd, position, depuis);
  }
  int synchroniser(int fd) override { return ::fsync(fd); }
  int synchroniserDonnees(int fd) override { return ::fdatasync(fd); }
  // Asks for writeback to start without waiting for it, so it does not replace `synchroniser` for
  // durability. The result is dropped, and where the system lacks the call the body is empty,
  // hence the unused parameters.
  void lancerEcriture([[maybe_unused]] int fd, [[maybe_unused]] off_t debut,
                      [[maybe_unused]] off_t longueur) override {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, debut, longueur, SYNC_FILE_RANGE_WRITE);
#endif
  }
  int tronquer(int fd, off_t taille) override { return ::ftruncate(fd, taille); }
  int changerDroits(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int etat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int etatChemin(const char* chemin, struct stat* st) override { return ::stat(chemin, st); }
  int etatLien(const char* chemin, struct stat* st) override { return ::lstat(chemin, st); }
  ssize_t lireLien(const char* chemin, char* tampon, std::size_t taille) override {
    // The system adds no terminating zero: the returned length alone says where the target ends.
    return ::readlink(chemin, tampon, taille);
  }
  int acceder(const char* chemin, int mode) override { return ::access(chemin, mode); }
  int renommer(const char* ancien, const char* nouveau) override {
    return ::rename(ancien, nouveau);
  }
  int lier(const char* ancien, const char* nouveau) override { return ::link(ancien, nouveau); }
  int supprimer(const char* chemin) override { return ::unlink(chemin); }
  int creerDossier(const char* chemin, mode_t mode) override { return ::mkdir(chemin, mode); }
  bool lister(const char* dossier, std::vector<std::string>& noms) override {
    DIR* d = ::opendir(dossier);
    // `noms` is untouched when the directory cannot be opened.
    if (d == nullptr) return false;
    while (const dirent* entree = ::readdir(d)) {
      // Whole names are compared, so a hidden file such as ".x" is still listed.
      if (std::strcmp(entree->d_name, ".") == 0 || std::strcmp(entree->d_name, "..") == 0) {
        continue;
      }
      // Names are appended in the order the system gives them, after whatever the list already
      // held.
      noms.emplace_back(entree->d_name);
    }
    ::closedir(d);
    return true;
  }
  int verrouiller(int fd, int operation) override { return ::flock(fd, operation); }
  int verrouillerOctets(int fd, int commande, struct flock* verrou) override {
    return ::fcntl(fd, commande, verrou);
  }
  ssize_t lireAttribut(int fd, const char* nom, void* valeur, std::size_t taille) override {
    return ::fgetxattr(fd, nom, valeur, taille);
  }
  int ecrireAttribut(int fd, const char* nom, const void* valeur, std::size_t taille,
                     int drapeaux) override {
    return ::fsetxattr(fd, nom, valeur, taille, drapeaux);
  }
};

// The latest DisqueEnUsage of this thread still living, the others before it.
thread_local DisqueEnUsage* dernier = nullptr;

}  // namespace

Disque& disque_posix() {
  // Built at the first call and shared by all threads, which its lack of state allows.
  static DisquePosix posix;
  return posix;
}

// A new thread starts with an empty list, so it gets the system's disk whatever its creator had in
// use.
Disque& disque() { return dernier != nullptr ? dernier->disque() : disque_posix(); }

DisqueEnUsage::DisqueEnUsage(Disque& disque) : disque_(disque), avant_(dernier) {
  if (avant_ != nullptr) avant_->apres_ = this;
  dernier = this;
}

// Removal works in any order, on the thread that built the object. With A, B, C built in turn,
// destroying B joins A and C and leaves `dernier` on C; destroying C then has no `apres_` and
// moves `dernier` back to A.
DisqueEnUsage::~DisqueEnUsage() {
  if (avant_ != nullptr) avant_->apres_ = apres_;
  if (apres_ != nullptr) {
    apres_->avant_ = avant_;
  } else {
    dernier = avant_;
  }
}
