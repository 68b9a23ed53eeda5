// SPDX-License-Identifier: GPL-3.0-or-later
// A chained file read from its end: a session's start looks for a
// customer's last record and the events since, which lie near the end as a
// rule. Under the shared lock, a block at a time; a line of any length costs
// no more than LIGNE_MAX.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/disque/disque.h"
#include "app/stockage/texte/stockage_texte.h"

namespace {

constexpr std::size_t BLOC_INVERSE = std::size_t{1} << 16;

// The line being gathered, its bytes found last first.
class LigneInverse {
 public:
  void prefixer(const char* debut, std::size_t taille) {
    longueur_ += taille;
    if (longueur_ <= LIGNE_MAX) texte_.insert(0, debut, taille);
  }
  // The line's first bytes, `debut`, then the line handed out: in place when
  // it lies whole in the block, the usual case.
  bool rendre(VisiteurJournal& visiteur, std::string_view debut) {
    if (longueur_ == 0 && debut.size() <= LIGNE_MAX) return visiteur.ligne(debut, false);
    prefixer(debut.data(), debut.size());
    return rendre(visiteur);
  }
  // Hands the line out and starts the next one.
  bool rendre(VisiteurJournal& visiteur) {
    const bool tropLongue = longueur_ > LIGNE_MAX;
    const bool suite = visiteur.ligne(tropLongue ? std::string_view() : texte_, tropLongue);
    texte_.clear();
    longueur_ = 0;
    return suite;
  }

 private:
  std::string texte_;
  unsigned long long longueur_ = 0;
};

bool lire_a(int fd, off_t position, char* tampon, std::size_t taille) {
  std::size_t lu = 0;
  while (lu < taille) {
    const ssize_t n =
        disque().lireA(fd, tampon + lu, taille - lu, position + static_cast<off_t>(lu));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // shorter than its size: changed under the lock
      return false;
    }
    lu += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Resultat StockageTexte::lireJournalALEnvers(TypeJournal journal, VisiteurJournal& visiteur) {
  const int fd =
      ouvrir_en_lecture(journal == TypeJournal::Ventes ? CHEMIN_JOURNAL : CHEMIN_EVENEMENTS);
  if (fd < 0) {
    if (errno == ENOENT) return {.echec = Echec::Absent, .cause = ENOENT};
    return Resultat::es(errno == 0 ? EIO : errno);
  }
  struct Fermer {
    int fd;
    ~Fermer() { disque().fermer(fd); }
  } const fermer{fd};
  struct stat st {};
  if (disque().etat(fd, &st) != 0) return Resultat::es(errno);
  const auto tampon = std::make_unique<char[]>(BLOC_INVERSE);
  LigneInverse ligne;
  // Until the last newline is met, the bytes are an unfinished line: skipped.
  bool dansLaFin = true;
  for (off_t fin = st.st_size; fin > 0;) {
    const auto taille = static_cast<std::size_t>(std::min<off_t>(fin, BLOC_INVERSE));
    const off_t debut = fin - static_cast<off_t>(taille);
    if (!lire_a(fd, debut, tampon.get(), taille)) return Resultat::es(errno);
    std::size_t bout = taille;  // the bytes of the block not handed out yet
    while (bout > 0) {
      const void* nl = ::memrchr(tampon.get(), '\n', bout);
      if (nl == nullptr) {
        if (!dansLaFin) ligne.prefixer(tampon.get(), bout);
        break;
      }
      const auto i = static_cast<std::size_t>(static_cast<const char*>(nl) - tampon.get());
      if (!dansLaFin) {
        if (!ligne.rendre(visiteur, {tampon.get() + i + 1, bout - i - 1})) {
          return Resultat::reussi();
        }
      }
      dansLaFin = false;
      bout = i;
    }
    fin = debut;
  }
  if (!dansLaFin) ligne.rendre(visiteur);  // the first line
  return st.st_size == 0 ? Resultat{.echec = Echec::Absent, .cause = ENOENT} : Resultat::reussi();
}
