// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/verrous.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "app/core_logic/fichier.h"
#include "app/core_logic/tables.h"
#include "app/disque/disque.h"
#include "app/stockage/horloge.h"

namespace {

bool estAbsent(int erreur) { return erreur == ENOENT || erreur == ENOTDIR; }

int verrouiller(int fd, off_t octet, short type) {
  struct flock f {};
  f.l_type = type;
  f.l_whence = SEEK_SET;
  f.l_start = octet;
  f.l_len = 1;
  f.l_pid = 0;  // required of open file description locks
  while (disque().verrouillerOctets(fd, F_OFD_SETLK, &f) != 0) {
    if (errno == EINTR) continue;
    return errno == EACCES ? EAGAIN : errno;
  }
  return 0;
}

}  // namespace

Verrous::~Verrous() {
  if (fd_ >= 0) disque().fermer(fd_);
}

int Verrous::ouvrir() {
  if (fd_ >= 0 || sansDossier_) return 0;
  struct stat st {};
  if (disque().etatChemin(DOSSIER_DONNEES, &st) != 0 ? estAbsent(errno) : !S_ISDIR(st.st_mode)) {
    sansDossier_ = true;  // nothing to share: the session reports what it misses
    return 0;
  }
  // Writable: a write lock needs it.
  const int fd = ouvrirFichierRegulier(CHEMIN_VERROUS, O_RDWR | O_CREAT | O_NOFOLLOW);
  if (fd < 0) return errno;
  fd_ = fd;
  return 0;
}

// Taking and letting go change the holds, not the object: not const.
// NOLINTNEXTLINE(readability-make-member-function-const)
int Verrous::prendre(off_t octet) {
  if (fd_ < 0 && !sansDossier_) {
    const int erreur = ouvrir();
    if (erreur != 0) return erreur;
  }
  if (sansDossier_) return 0;
  return verrouiller(fd_, octet, F_WRLCK);
}

// NOLINTNEXTLINE(readability-make-member-function-const)
void Verrous::rendre(off_t octet) {
  if (fd_ >= 0) verrouiller(fd_, octet, F_UNLCK);
}

int Verrous::prendreClient(int numero) {
  if (numero < 0) return EINVAL;
  return prendre(OCTET_PREMIER_CLIENT + numero);
}

void Verrous::rendreClient(int numero) {
  if (numero >= 0) rendre(OCTET_PREMIER_CLIENT + numero);
}

namespace {

// An extended attribute of the lock file, whose content stays empty.
constexpr const char* ATTRIBUT_GENERATION = "user.drive.generation";

}  // namespace

bool Verrous::lireGeneration(std::uint64_t& generation) const {
  if (fd_ < 0) return false;
  unsigned char octets[sizeof generation];
  const ssize_t n = disque().lireAttribut(fd_, ATTRIBUT_GENERATION, octets, sizeof octets);
  if (n < 0 && errno == ENODATA) {
    generation = 0;  // never written
    return true;
  }
  // A file system without extended attributes tells nothing.
  if (n != static_cast<ssize_t>(sizeof octets)) return false;
  generation = 0;
  for (std::size_t i = sizeof octets; i-- > 0;) generation = generation << 8 | octets[i];
  return true;
}

// Changes what the sessions share, not the object: not const.
// NOLINTNEXTLINE(readability-make-member-function-const)
bool Verrous::ecrireGeneration(std::uint64_t generation) {
  unsigned char octets[sizeof generation];
  for (unsigned char& o : octets) {
    o = static_cast<unsigned char>(generation & 0xff);
    generation >>= 8;
  }
  return disque().ecrireAttribut(fd_, ATTRIBUT_GENERATION, octets, sizeof octets, 0) == 0;
}

bool Verrous::commencerModification() {
  std::uint64_t g = 0;
  // Unreadable: the next odd number past anything a session may have seen
  // is unknown, and a rewrite still goes (the files' status is checked too).
  if (!lireGeneration(g)) return false;
  return ecrireGeneration(g | 1U);
}

void Verrous::finirModification() {
  std::uint64_t g = 0;
  if (lireGeneration(g)) ecrireGeneration((g | 1U) + 1);
}

int Verrous::prendreEcriture(Horloge& horloge, int delaiMs, int* attenduMs) {
  // Another session writes for a few milliseconds: try again soon, then
  // less often, until the waits add up to the bound.
  int attendu = 0;
  int pas = 1;
  while (true) {
    const int erreur = prendre(OCTET_ECRITURE);
    if (erreur != EAGAIN || attendu >= delaiMs) {
      if (attenduMs != nullptr) *attenduMs = attendu;
      return erreur;
    }
    const int attente = std::min(pas, delaiMs - attendu);
    horloge.attendreMillisecondes(attente);
    attendu += attente;
    pas = std::min(pas * 2, 50);
  }
}
