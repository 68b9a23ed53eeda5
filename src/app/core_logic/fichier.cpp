#include "app/core_logic/fichier.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "app/console/console.h"
#include "app/core_logic/tables.h"

namespace {

std::string dossierDe(const std::string& chemin) {
  auto barre = chemin.rfind('/');
  if (barre == std::string::npos) return ".";
  if (barre == 0) return "/";
  return chemin.substr(0, barre);
}

// Where a write to `chemin` really lands: through any symbolic links, so that
// replacing the file keeps the links in place.
std::string cibleDe(const std::string& chemin) {
  std::string cible = chemin;
  for (int sauts = 0; sauts < 40; ++sauts) {
    struct stat st {};
    if (::lstat(cible.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char lien[PATH_MAX];
    ssize_t n = ::readlink(cible.c_str(), lien, sizeof lien - 1);
    if (n < 0) break;
    std::string suite(lien, static_cast<std::size_t>(n));
    if (suite.front() == '/') {
      cible = suite;
    } else {
      cible = dossierDe(cible).append("/").append(suite);
    }
  }
  return cible;
}

bool toutEcrire(int fd, std::string_view contenu) {
  while (!contenu.empty()) {
    ssize_t n = ::write(fd, contenu.data(), contenu.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool lireTout(const std::string& chemin, std::string& contenu, mode_t& mode) {
  int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  mode = st.st_mode & 07777;
  char bloc[1 << 14];
  while (ok) {
    ssize_t n = ::read(fd, bloc, sizeof bloc);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    contenu.append(bloc, static_cast<std::size_t>(n));
  }
  int erreur = errno;
  ::close(fd);
  errno = erreur;
  return ok;
}

}  // namespace

bool ecrireFichierAtomique(const std::string& chemin, std::string_view contenu, unsigned mode,
                           Droits droits) {
  const std::string cible = cibleDe(chemin);
  const std::string dossier = dossierDe(cible);
  std::string temporaire = cible + ".XXXXXX";
  int fd = ::mkostemp(temporaire.data(), O_CLOEXEC);
  if (fd < 0) return false;

  auto echec = [&](bool ouvert) {
    int erreur = errno;
    if (ouvert) ::close(fd);
    ::unlink(temporaire.c_str());
    errno = erreur;
    return false;
  };

  struct stat st {};
  mode_t droitsFichier;
  if (droits == Droits::Conserver && ::stat(cible.c_str(), &st) == 0) {
    droitsFichier = st.st_mode & 07777;
  } else {
    mode_t masque = ::umask(0);
    ::umask(masque);
    droitsFichier = static_cast<mode_t>(mode) & ~masque;
  }
  if (::fchmod(fd, droitsFichier) != 0) return echec(true);
  if (!toutEcrire(fd, contenu)) return echec(true);
  if (::fsync(fd) != 0) return echec(true);
  if (::close(fd) != 0) return echec(false);
  if (::rename(temporaire.c_str(), cible.c_str()) != 0) return echec(false);

  // The new name must survive a crash too. The file is already in place, so
  // a directory that cannot be synced does not undo the save.
  int dfd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

namespace {

// Copies `chemin` to `chemin`.bak atomically and says so on standard error.
bool conserverAncienFichier(Console& console, const std::string& chemin) {
  std::string contenu;
  mode_t mode = 0666;
  if (!lireTout(chemin, contenu, mode)) return false;
  if (!ecrireFichierAtomique(chemin + ".bak", contenu, mode)) return false;
  console.imprimerErreur("Ancien fichier conservé sous %s.bak\n", chemin.c_str());
  return true;
}

}  // namespace

bool remplacerFichierDonnees(Console& console, const std::string& chemin, std::string_view contenu,
                             bool conserverAncien) {
  if (conserverAncien && !conserverAncienFichier(console, chemin)) return false;
  return ecrireFichierAtomique(chemin, contenu);
}

bool finPropre(Console& console, std::FILE* fichier, int lus, const char* chemin, int numero) {
  if (lus == EOF && std::ferror(fichier) == 0) return true;
  console.imprimerErreur(
      "Attention : %s : enregistrement %d illisible, la suite du fichier est ignorée.\n", chemin,
      numero);
  return false;
}

VerrouDonnees::~VerrouDonnees() {
  if (fd_ >= 0) ::close(fd_);
}

bool VerrouDonnees::prendre(Console& console) {
  if (fd_ >= 0) return true;
  int fd = ::open(DOSSIER_DONNEES, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to share: the session reports what it misses
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return true;
  }
  const bool occupe = errno == EWOULDBLOCK;
  ::close(fd);
  if (occupe) {
    console.ecrireErreur("Les données sont utilisées par une autre session. Réessayez plus tard.\n");
  }
  return !occupe;
}
