// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/impressions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/journal.h"

namespace {

// Both the logged event and the search for it go through this text: a different wording would stop
// matching the prints already in the log.
std::string objet_vente(int vente) { return "vente " + std::to_string(vente); }

}  // namespace

bool est_impression(std::string_view ligne, TypeEvenement type, std::string_view objet) {
  std::array<std::string_view, CHAMPS_MAX> c{};
  // The object is compared whole, so a search for "vente 1" does not count a print of "vente 12".
  return decouper_evenement(ligne, c) != 0 && c[2] == nom_evenement(type) && c[3] == objet;
}

bool est_impression(std::string_view ligne, int vente) {
  return est_impression(ligne, TypeEvenement::TicketImprime, objet_vente(vente));
}

int impressions_anterieures(std::string_view evenements, int vente) {
  int n = 0;
  while (!evenements.empty()) {
    const std::size_t fin = evenements.find('\n');
    // An unfinished last line is no event: the print it began was not counted.
    if (fin == std::string_view::npos) break;
    if (est_impression(evenements.substr(0, fin), vente)) ++n;
    evenements.remove_prefix(fin + 1);
  }
  return n;
}

Evenement evenement_impression(int vente, int duplicata) {
  return evenement_impression(TypeEvenement::TicketImprime, objet_vente(vente), duplicata);
}

Evenement evenement_impression(TypeEvenement type, std::string objet, int duplicata) {
  return {type, std::move(objet), "-",
          duplicata == 0 ? std::string("original") : "duplicata " + std::to_string(duplicata)};
}

int ouvrir_imprimante(const char* chemin, int& erreur) {
  erreur = 0;
  struct stat lien {};
  // A path that does not exist yet fails lstat and so takes the branch that may create it.
  const bool estLien = ::lstat(chemin, &lien) == 0 && S_ISLNK(lien.st_mode);
  int drapeaux = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_APPEND;
  if (estLien) {
    struct stat cible {};
    // stat follows the link: a dangling one, or one to a file or a FIFO, is turned away before
    // anything is opened.
    if (::stat(chemin, &cible) != 0 || !S_ISCHR(cible.st_mode)) {
      erreur = ELOOP;
      return -1;
    }
  } else {
    // A FIFO with no reader must not hang the till.
    drapeaux |= O_NOFOLLOW | O_CREAT | O_NONBLOCK;
  }
  // Without a link at lstat, O_NOFOLLOW makes this fail if one took the path's place since, and
  // O_NONBLOCK makes a FIFO without a reader fail with ENXIO. The mode 0600 matters only when the
  // file is created.
  const int fd = ::open(chemin, drapeaux, 0600);
  if (fd < 0) {
    erreur = errno;
    return -1;
  }
  // What was opened is what was checked, whatever changed meanwhile.
  struct stat ouvert {};
  const bool accepte =
      ::fstat(fd, &ouvert) == 0 &&
      (estLien ? S_ISCHR(ouvert.st_mode)
               : S_ISCHR(ouvert.st_mode) || S_ISFIFO(ouvert.st_mode) || S_ISREG(ouvert.st_mode));
  if (!accepte) {
    ::close(fd);
    erreur = estLien ? ELOOP : EINVAL;
    return -1;
  }
  // Writes wait for the printer, as the system's own printing does.
  if (!estLien) {
    // Clears just O_NONBLOCK from the flags read back, so O_APPEND stays; the link branch did not
    // set it.
    const int etat = ::fcntl(fd, F_GETFL);
    if (etat < 0 || ::fcntl(fd, F_SETFL, etat & ~O_NONBLOCK) < 0) {
      // Saved before close, which may change errno.
      erreur = errno;
      ::close(fd);
      return -1;
    }
  }
  return fd;
}
