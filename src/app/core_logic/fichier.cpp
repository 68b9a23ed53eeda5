// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/fichier.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/console/console.h"
#include "app/console/interruption.h"
#include "app/core_logic/tables.h"
#include "app/disque/disque.h"

int ouvrirFichierRegulier(const char* chemin, int drapeaux, unsigned mode, struct stat* etat) {
  int fd;
  do fd = disque().ouvrir(chemin, drapeaux | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // What a FIFO with no reader or a socket gives a non-blocking opening.
    if (errno == ENXIO) errno = EINVAL;
    return -1;
  }
  struct stat st {};
  if (disque().etat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int erreur = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    disque().fermer(fd);
    errno = erreur;
    return -1;
  }
  if (etat != nullptr) *etat = st;
  return fd;
}

bool toutEcrire(int fd, std::string_view contenu) {
  while (!contenu.empty()) {
    const ssize_t n = disque().ecrire(fd, contenu.data(), contenu.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool toutLire(int fd, std::string& contenu, std::size_t plafond) {
  char bloc[1 << 16];
  while (contenu.size() <= plafond) {
    const ssize_t n = disque().lire(fd, bloc, sizeof bloc);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    contenu.append(bloc, static_cast<std::size_t>(n));
  }
  return false;
}

void synchroniserDossier(const char* dossier) {
  const int dfd = disque().ouvrir(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  disque().synchroniser(dfd);
  disque().fermer(dfd);
}

namespace {

// The temporary files of the saves in progress, for the interruption
// handler, which can only read memory that is already there: static buffers
// and a flag set once a name is complete. A rewrite writes its backup while
// its own temporary file is open: two at most.
constexpr std::size_t TEMPORAIRES_MAX = 2;
char temporairesEnCours[TEMPORAIRES_MAX][PATH_MAX];
volatile sig_atomic_t temporairesActifs[TEMPORAIRES_MAX] = {};

bool estAbsent(int erreur) { return erreur == ENOENT || erreur == ENOTDIR; }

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
    if (disque().etatLien(cible.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char lien[PATH_MAX];
    ssize_t n = disque().lireLien(cible.c_str(), lien, sizeof lien - 1);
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

// Copies what remains of `source` to `fd`, a block at a time.
bool toutCopier(int source, int fd) {
  char bloc[1 << 14];
  while (true) {
    ssize_t n = disque().lire(source, bloc, sizeof bloc);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!toutEcrire(fd, std::string_view(bloc, static_cast<std::size_t>(n)))) return false;
  }
}

// The atomic replacement, its content written to the temporary file's
// descriptor by `remplir(fd)`.
template <class Remplir>
bool remplacerAtomique(const std::string& chemin, unsigned mode, Droits droits, Remplir remplir,
                       const AvantSynchro& avantSynchro = {}, bool suivreLien = true) {
  const std::string cible = suivreLien ? cibleDe(chemin) : chemin;
  const std::string dossier = dossierDe(cible);
  std::string temporaire = cible;
  temporaire += MARQUE_TEMPORAIRE;
  temporaire += "XXXXXX";
  if (temporaire.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  int fd = -1;
  std::size_t place = 0;
  {
    // Created and recorded as one step, so no interruption leaves it behind.
    BlocageInterruptions blocage;
    while (place < TEMPORAIRES_MAX && temporairesActifs[place] != 0) ++place;
    if (place == TEMPORAIRES_MAX) {
      errno = EBUSY;
      return false;
    }
    fd = disque().creerTemporaire(temporaire.data(), O_CLOEXEC);
    if (fd < 0) return false;
    std::memcpy(temporairesEnCours[place], temporaire.c_str(), temporaire.size() + 1);
    temporairesActifs[place] = 1;
  }

  auto echec = [&](bool ouvert) {
    int erreur = errno;
    if (ouvert) disque().fermer(fd);
    disque().supprimer(temporaire.c_str());
    temporairesActifs[place] = 0;
    errno = erreur;
    return false;
  };

  struct stat st {};
  mode_t droitsFichier;
  if (droits == Droits::Conserver &&
      (suivreLien ? disque().etatChemin(cible.c_str(), &st)
                  : disque().etatLien(cible.c_str(), &st)) == 0 &&
      !S_ISLNK(st.st_mode)) {
    droitsFichier = st.st_mode & 07777;
  } else {
    mode_t masque = ::umask(0);
    ::umask(masque);
    droitsFichier = static_cast<mode_t>(mode) & ~masque;
  }
  if (disque().changerDroits(fd, droitsFichier) != 0) return echec(true);
  if (!remplir(fd)) return echec(true);
  bool nomDurable = true;
  if (avantSynchro) {
    // The temporary's blocks start on their way now, so that the sync the
    // hook does (a record's, say) commits them too and ours finds little left.
    disque().lancerEcriture(fd, 0, 0);
    nomDurable = avantSynchro();
  }
  if (disque().synchroniser(fd) != 0) return echec(true);
  if (disque().fermer(fd) != 0) return echec(false);
  {
    BlocageInterruptions blocage;
    if (disque().renommer(temporaire.c_str(), cible.c_str()) != 0) return echec(false);
    temporairesActifs[place] = 0;
  }

  // The new name must survive a crash too. The file is already in place, so
  // a directory that cannot be synced does not undo the save.
  if (nomDurable) synchroniserDossier(dossier.c_str());
  return true;
}

}  // namespace

bool ecrireFichierAtomique(const std::string& chemin, std::string_view contenu, unsigned mode,
                           Droits droits) {
  return remplacerAtomique(chemin, mode, droits, [&](int fd) { return toutEcrire(fd, contenu); });
}

bool remplacerFichierSansSuivreLien(const std::string& chemin, std::string_view contenu,
                                    unsigned mode, Droits droits) {
  return remplacerAtomique(
      chemin, mode, droits, [&](int fd) { return toutEcrire(fd, contenu); }, {}, false);
}

bool conserverAncienFichier(Console& console, const std::string& chemin) {
  struct stat st {};
  const int source = ouvrirFichierRegulier(chemin.c_str(), O_RDONLY, 0, &st);
  if (source < 0) {
    if (errno == EISDIR) errno = EINVAL;  // as any other file that is not a regular one
    return false;
  }
  // The backup is the program's own file: a link in its place is refused,
  // never written through.
  struct stat lien {};
  bool fait = false;
  if (disque().etatLien((chemin + ".bak").c_str(), &lien) == 0 && S_ISLNK(lien.st_mode)) {
    errno = ELOOP;
  } else {
    fait = remplacerAtomique(chemin + ".bak", st.st_mode & 07777, Droits::Conserver,
                             [&](int fd) { return toutCopier(source, fd); });
  }
  const int erreur = errno;
  disque().fermer(source);
  errno = erreur;
  if (fait) console.imprimerErreur("Ancien fichier conservé sous %s.bak\n", chemin.c_str());
  return fait;
}

bool remplacerFichierDonnees(Console& console, const std::string& chemin, std::string_view contenu,
                             bool conserverAncien) {
  if (conserverAncien && !conserverAncienFichier(console, chemin)) return false;
  return ecrireFichierAtomique(chemin, contenu);
}

bool remplacerFichierDonnees(Console& console, const std::string& chemin,
                             const std::function<bool(int)>& remplir, bool conserverAncien) {
  if (conserverAncien && !conserverAncienFichier(console, chemin)) return false;
  return remplacerAtomique(chemin, 0666, Droits::Conserver, remplir);
}

void FermetureDifferee::fermer(int fd) {
  if (fd < 0) return;
  attendre();
  Disque& d = disque();
  // Only the system's disk is closed from another thread; any other is
  // a test's, used from one thread.
  if (&d != &disque_posix()) {
    d.fermer(fd);
    return;
  }
  try {
    fil_ = std::thread([fd, &d] { d.fermer(fd); });
  } catch (const std::system_error&) {
    d.fermer(fd);  // no thread to be had: closed here
  }
}

bool reecrireFichierDonnees(
    Console& console, const std::string& chemin,
    const std::function<bool(LecteurChamps&, TamponEcriture&, bool&)>& recopier,
    const AvantSynchro& avantSynchro, FermetureDifferee* fermeture) {
  struct stat st {};
  const int source = ouvrirFichierRegulier(chemin.c_str(), O_RDONLY, 0, &st);
  std::size_t taille = 0;
  if (source < 0) {
    // A missing file holds no record; any other failure is the rewrite's.
    if (!estAbsent(errno)) {
      if (errno == EINVAL) errno = EIO;  // a FIFO or a device in its place
      return false;
    }
  } else {
    taille = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  }
  LecteurChamps lecteur(source, taille);
  const bool fait = remplacerAtomique(
      chemin, 0666, Droits::Conserver,
      [&](int fd) {
        TamponEcriture sortie(fd);
        bool tronquee = false;
        const bool ecrit = recopier(lecteur, sortie, tronquee) && sortie.vider();
        // A read that failed is not the file's end: the rows after it would
        // go. The stored file stays as it is.
        if (lecteur.erreur()) {
          errno = EIO;
          return false;
        }
        if (!tronquee) return ecrit;
        // The old file is still in place: it becomes the backup before the new
        // one replaces it, and even when the new one could not be written, as
        // a backup taken before the write always was. The write's failure is
        // the one told.
        const int erreur = errno;
        if (!conserverAncienFichier(console, chemin)) return false;
        errno = erreur;
        return ecrit;
      },
      avantSynchro);
  // A small file's close costs less than a thread.
  constexpr std::size_t TAILLE_FERMETURE_DIFFEREE = std::size_t{1} << 20;
  if (fermeture != nullptr && taille >= TAILLE_FERMETURE_DIFFEREE) {
    const int erreur = errno;
    fermeture->fermer(lecteur.liberer());
    errno = erreur;
  }
  return fait;
}

bool finPropre(Console& console, bool erreurLecture, int lus, const char* chemin, int numero) {
  if (lus == EOF && !erreurLecture) return true;
  console.imprimerErreur(
      "Attention : %s : enregistrement %d illisible, la suite du fichier est ignorée.\n", chemin,
      numero);
  return false;
}

char* TamponEcriture::place() {
  if (tampon_.size() - rempli_ < TAILLE_PLACE) vider();
  return tampon_.data() + rempli_;
}

bool TamponEcriture::vider() {
  // After a failure nothing more is written: the save has failed already.
  if (!echec_ && !toutEcrire(fd_, std::string_view(tampon_.data(), rempli_))) echec_ = true;
  ecrits_ += static_cast<off_t>(rempli_);
  rempli_ = 0;
  // Best effort: the sync that follows is what makes the file durable.
  constexpr off_t PAS_ECRITURE_DISQUE = off_t{1} << 20;
  if (!echec_ && ecrits_ - lances_ >= PAS_ECRITURE_DISQUE) {
    disque().lancerEcriture(fd_, lances_, ecrits_ - lances_);
    lances_ = ecrits_;
  }
  return !echec_;
}

namespace {

void refuserIllisible(Console& console, const char* chemin) {
  console.imprimerErreur(
      "\033[31mERREUR : %s existe mais ne peut pas être lu ; la session s'arrête sans rien "
      "modifier.\033[0m\n",
      chemin);
}

}  // namespace

int ouvrirDonnees(Console& console, const char* chemin, bool& absent, std::size_t& taille) {
  absent = false;
  taille = 0;
  struct stat st {};
  // A directory, FIFO or device is recognised before any opening: a device
  // is never even opened.
  if (disque().etatChemin(chemin, &st) == 0 && !S_ISREG(st.st_mode)) {
    refuserIllisible(console, chemin);
    return -1;
  }
  const int fd = ouvrirFichierRegulier(chemin, O_RDONLY, 0, &st);
  if (fd < 0) {
    const int erreur = errno;
    // Not a regular file after all (swapped between the two looks): no
    // opening failed.
    if (erreur != EISDIR && erreur != EINVAL) console.signalerErreurSysteme("fopen", erreur);
    absent = estAbsent(erreur);
    if (!absent) refuserIllisible(console, chemin);
    return -1;
  }
  taille = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  return fd;
}

// ---------------------------------------------------------------- fields

namespace {

// White space as fscanf skips it.
bool estBlanc(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

// Blocks of a large file: few reads, little memory.
constexpr std::size_t TAILLE_BLOC_LECTURE = std::size_t{1} << 18;
// A buffer that must hold a whole run, its terminator and one byte more.
constexpr std::size_t CAPACITE_RUN = LONGUEUR_MAX_CHAMP + 2;

}  // namespace

// Sized to the file and one byte more, so that a small file is read whole at
// once and its end seen by the next read.
LecteurChamps::LecteurChamps(int fd, std::size_t taille)
    : fd_(fd), capacite_(std::min(taille, TAILLE_BLOC_LECTURE) + 2) {
  tampon_ = std::make_unique_for_overwrite<char[]>(capacite_);
  tampon_[0] = '\0';
}

LecteurChamps::~LecteurChamps() {
  if (fd_ >= 0) disque().fermer(fd_);
}

bool LecteurChamps::remplir(std::size_t garde) {
  if (finFichier_ || fd_ < 0) return false;
  if (garde > 0) {
    std::memmove(tampon_.get(), tampon_.get() + garde, lus_ - garde);
    lus_ -= garde;
    curseur_ -= garde;
    tampon_[lus_] = '\0';
  }
  // Room for at least one byte and the terminator: a run that fills the
  // buffer (the file grew since its size was taken) makes it larger.
  if (lus_ + 2 > capacite_) {
    const std::size_t capacite = std::max(capacite_ * 2, CAPACITE_RUN);
    auto plus = std::make_unique_for_overwrite<char[]>(capacite);
    std::memcpy(plus.get(), tampon_.get(), lus_ + 1);
    tampon_ = std::move(plus);
    capacite_ = capacite;
  }
  while (true) {
    const ssize_t n = disque().lire(fd_, tampon_.get() + lus_, capacite_ - 1 - lus_);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      lus_ += static_cast<std::size_t>(n);
      tampon_[lus_] = '\0';
      return true;
    }
    finFichier_ = true;
    erreur_ = n < 0;
    return false;
  }
}

bool LecteurChamps::suite(bool& finEntree) {
  if (position_ < finRun_) return true;
  while (true) {
    while (curseur_ < lus_ && estBlanc(tampon_[curseur_])) ++curseur_;
    if (curseur_ < lus_) break;
    if (!remplir(curseur_)) {
      finEntree = true;
      return false;
    }
  }
  std::size_t debut = curseur_;
  while (true) {
    while (curseur_ < lus_ && !estBlanc(tampon_[curseur_])) ++curseur_;
    if (curseur_ - debut > LONGUEUR_MAX_CHAMP) return false;  // too long to be a field
    if (curseur_ < lus_) break;
    const std::size_t avant = curseur_;
    const bool encore = remplir(debut);
    debut -= avant - curseur_;
    if (!encore) break;
  }
  runEnFinDeFichier_ = curseur_ == lus_;
  position_ = debut;
  finRun_ = curseur_;
  // The blank that ended the run, or the spare byte after the last one,
  // becomes its terminator.
  tampon_[finRun_] = '\0';
  if (!runEnFinDeFichier_) ++curseur_;
  return true;
}

namespace {

// The digit's value, or 10 and more for any other character.
unsigned chiffre(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// After a plain decimal, a character that sscanf could take as more of the
// number: an exponent, a hexadecimal mark, a second point.
bool prolongeUnReel(char c) { return c == 'e' || c == 'E' || c == 'x' || c == 'X' || c == '.'; }

// A sign and at most nine digits: never past an int, read as sscanf reads it.
inline std::size_t entierSimple(const char* texte, int& v) {
  const std::size_t signe = (texte[0] == '-' || texte[0] == '+') ? 1 : 0;
  const char* p = texte + signe;
  int valeur = 0;
  for (unsigned d; (d = chiffre(*p)) < 10; ++p) {
    if (p - texte - signe == 9) return 0;
    valeur = valeur * 10 + static_cast<int>(d);
  }
  const auto i = static_cast<std::size_t>(p - texte);
  if (i == signe) return 0;
  v = texte[0] == '-' ? -valeur : valeur;
  return i;
}

// The `longueur` bytes of a plain decimal whose digits do not all fit the
// exact division: from_chars rounds to nearest as sscanf's "%f" does.
[[gnu::noinline]] std::size_t reelLong(const char* texte, std::size_t longueur, float& v) {
  // from_chars takes no plus sign.
  const char* debut = texte + (texte[0] == '+' ? 1 : 0);
  float valeur = 0.0f;
  const auto r = std::from_chars(debut, texte + longueur, valeur);
  if (r.ec != std::errc{} || r.ptr != texte + longueur) return 0;
  v = valeur;
  return longueur;
}

// A sign, digits, then a point and digits; out of range values, exponents,
// hexadecimal, inf and nan are left to sscanf. Without `auDela`, a decimal
// past the exact division's range is left to the caller too: the
// conversion stays short, without a call.
template <bool auDela>
inline std::size_t reelSimple(const char* texte, float& v) {
  const bool negatif = texte[0] == '-';
  const char* const chiffres = texte + ((negatif || texte[0] == '+') ? 1 : 0);
  const char* p = chiffres;
  // The digits as one integer; only used while there are at most nine, so
  // that wrapping past more never matters.
  std::uint64_t entier = 0;
  for (unsigned d; (d = chiffre(*p)) < 10; ++p) entier = entier * 10 + d;
  if (p == chiffres) return 0;
  auto nombre = static_cast<std::size_t>(p - chiffres);
  std::size_t decimales = 0;
  if (*p == '.') {
    const char* const virgule = p;
    for (unsigned d; (d = chiffre(*++p)) < 10;) entier = entier * 10 + d;
    decimales = static_cast<std::size_t>(p - virgule) - 1;
    nombre += decimales;
  }
  if (prolongeUnReel(*p)) return 0;
  const auto longueur = static_cast<std::size_t>(p - texte);
  // An integer and a power of ten both exact in a float: one division,
  // rounded to nearest by the processor, is the correctly rounded value.
  static constexpr float PUISSANCES[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f,
                                         1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
  // (Only where float arithmetic is done in float, without excess precision.)
  if (FLT_EVAL_METHOD != 0 || nombre > 9 || entier >= (1U << 24)) {
    return auDela ? reelLong(texte, longueur, v) : 0;
  }
  const float valeur = static_cast<float>(entier) / PUISSANCES[decimales];
  v = negatif ? -valeur : valeur;
  return longueur;
}

// The short conversions: at most a sign, nine digits and a point, far
// below LONGUEUR_MAX_CHAMP.
inline std::size_t court(const char* texte, int& v) { return entierSimple(texte, v); }
inline std::size_t court(const char* texte, float& v) { return reelSimple<false>(texte, v); }

}  // namespace

std::size_t LecteurChamps::convertirSimple(const char* texte, int& v) {
  return entierSimple(texte, v);
}

std::size_t LecteurChamps::convertirSimple(const char* texte, float& v) {
  return reelSimple<true>(texte, v);
}

template <class T>
bool LecteurChamps::convertirEnPlace(T& v) {
  if (position_ < finRun_) return false;
  const char* const texte = tampon_.get();
  std::size_t debut = curseur_;
  // The terminator after the held bytes is no blank: it stops this.
  while (estBlanc(texte[debut])) ++debut;
  const std::size_t pris = court(texte + debut, v);
  const std::size_t fin = debut + pris;
  if (pris == 0 || fin >= lus_ || !estBlanc(texte[fin])) return false;
  position_ = finRun_ = fin;
  curseur_ = fin + 1;
  runEnFinDeFichier_ = false;
  return true;
}

template bool LecteurChamps::convertirEnPlace(int& v);
template bool LecteurChamps::convertirEnPlace(float& v);

bool LecteurChamps::champ(const char* format, void* valeur, int& lus, bool& finEntree) {
  int pris = 0;
  // Each caller hands a format with the pointer type it converts to.
  // cppcheck-suppress invalidScanfArgType_float
  const int r = std::sscanf(tampon_.get() + position_, format, valeur, &pris);
  if (r != 1) {
    // Running out of text inside a number is the end of the input only when
    // the run was the file's last one; before white space it is a mismatch.
    finEntree = r == EOF && runEnFinDeFichier_;
    return false;
  }
  position_ += static_cast<std::size_t>(pris);
  ++lus;
  return true;
}

// ---------------------------------------------------------------- debris

void supprimerTemporaireEnCours() {
  for (std::size_t i = 0; i < TEMPORAIRES_MAX; ++i) {
    if (temporairesActifs[i] != 0) disque().supprimer(temporairesEnCours[i]);
  }
}

namespace {

// A name made by ecrireFichierAtomique: something, the mark, then the six
// characters that mkostemp draws from letters and digits.
bool estTemporaire(std::string_view nom) {
  constexpr std::size_t ALEA = 6;
  if (nom.size() <= MARQUE_TEMPORAIRE.size() + ALEA) return false;
  const std::size_t marque = nom.size() - ALEA - MARQUE_TEMPORAIRE.size();
  if (nom.substr(marque, MARQUE_TEMPORAIRE.size()) != MARQUE_TEMPORAIRE) return false;
  return std::ranges::all_of(nom.substr(nom.size() - ALEA), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

void supprimerDebris() {
  std::vector<std::string> noms;
  if (!disque().lister(DOSSIER_DONNEES, noms)) return;
  for (const std::string& nom : noms) {
    if (!estTemporaire(nom)) continue;
    const std::string chemin = std::string(DOSSIER_DONNEES) + "/" + nom;
    struct stat st {};
    if (disque().etatLien(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      disque().supprimer(chemin.c_str());
    }
  }
}
