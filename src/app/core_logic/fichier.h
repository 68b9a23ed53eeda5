// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Safe writing of the data files, the reading of their records, and the
// removal of what an interrupted save left.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include <sys/stat.h>

#include "app/console/console.h"
#include "app/core_logic/tables.h"

// What the replaced file's permissions become: kept as they were, or always
// `mode` (a secret must not stay readable because an older copy was).
enum class Droits { Conserver, Imposer };

// Opens one of the program's own files without ever blocking (a FIFO or a
// device put in its place must not hang the session, nor the sessions that
// wait on the locks it holds) and gives it only when it is a regular file.
// `drapeaux` are open(2)'s; O_NONBLOCK, which changes nothing to a regular
// file's reads, writes and locks, and O_CLOEXEC are added. `etat`, when
// given, receives the file's status. -1 with errno otherwise: the opening's,
// or EISDIR for a directory and EINVAL for anything else that is not a
// regular file (a FIFO with no reader and a socket included).
// Async-signal-safe.
int ouvrirFichierRegulier(const char* chemin, int drapeaux, unsigned mode = 0600,
                          struct stat* etat = nullptr);

// Writes all of `contenu` to `fd`, again after a short write; false (errno
// telling why) when the system writes nothing more.
bool toutEcrire(int fd, std::string_view contenu);

// Appends what remains to be read of `fd` to `contenu`, a block at a time.
// False, errno telling why, when a read fails (what was read stays), and
// false as soon as `contenu` holds more than `plafond` bytes.
bool toutLire(int fd, std::string& contenu, std::size_t plafond = SIZE_MAX);

// Makes the names in `dossier` survive a crash; best effort, as the files
// themselves are already written.
void synchroniserDossier(const char* dossier);

// Replaces the file at `chemin` with `contenu` so that the file is either
// wholly the old one or wholly the new one, even after a crash. A new file
// gets `mode` less the umask. On failure the old file is untouched and errno
// tells why. The content goes first to a temporary file named after the
// target with MARQUE_TEMPORAIRE and six random characters.
inline constexpr std::string_view MARQUE_TEMPORAIRE = ".ecriture-drive-";

bool ecrireFichierAtomique(const std::string& chemin, std::string_view contenu,
                           unsigned mode = 0666, Droits droits = Droits::Conserver);
// The same, but a link at `chemin` is itself replaced, never written
// through (a directory that is not the program's own, an export's).
bool remplacerFichierSansSuivreLien(const std::string& chemin, std::string_view contenu,
                                    unsigned mode = 0666, Droits droits = Droits::Conserver);

// Saves a table's file: keeps the old file as a backup first when the table
// was only partly loaded, then replaces it atomically. False on any failure,
// with errno telling why; the caller reports it.
bool remplacerFichierDonnees(Console& console, const std::string& chemin, std::string_view contenu,
                             bool conserverAncien);

// Copies `chemin` to `chemin`.bak atomically, streaming it (the file may be
// large), and says so on standard error; false with errno.
bool conserverAncienFichier(Console& console, const std::string& chemin);

// Replaces the file as the other overload does, its content written to the
// temporary file's descriptor by `remplir(fd)` (false, with errno, when a
// write failed): a large table goes out in blocks, never whole in memory.
bool remplacerFichierDonnees(Console& console, const std::string& chemin,
                             const std::function<bool(int)>& remplir, bool conserverAncien);

// Classifies a record whose fields did not all convert: true for a clean end
// (nothing but white space was left, and no read failed), false for an
// unreadable record, which is then reported on standard error.
bool finPropre(Console& console, bool erreurLecture, int lus, const char* chemin, int numero);

// What a loader gives when its file exists but cannot be read: the session
// then stops without touching anything.
inline constexpr int CHARGEMENT_IMPOSSIBLE = -2;

// Opens a data file for reading, never blocking, and gives its descriptor
// and size. A file that does not exist (a dangling link or a path through a
// non-directory included) gives -1 after the perror line, with `absent` set.
// One that exists but is not a regular file, or cannot be opened, gives -1
// after the error that stops the session (preceded by the perror line when
// an opening failed).
int ouvrirDonnees(Console& console, const char* chemin, bool& absent, std::size_t& taille);

// The longest white-space-free run a data file may hold, in bytes.
inline constexpr std::size_t LONGUEUR_MAX_CHAMP = 1 << 16;

// Reads a data file's fields with fscanf's conversions, one white-space-free
// run at a time: a run is held whole (at most LONGUEUR_MAX_CHAMP bytes; a
// longer one makes its record unreadable) and converted within with sscanf.
// The file is read in large blocks into a buffer sized to the file, so a
// small file takes one read and a large one never sits whole in memory.
class LecteurChamps {
 public:
  // Takes over `fd`, closed with the reader (-1 reads as an empty file);
  // `taille` is the file's size.
  LecteurChamps(int fd, std::size_t taille);
  ~LecteurChamps();
  LecteurChamps(const LecteurChamps&) = delete;
  LecteurChamps& operator=(const LecteurChamps&) = delete;

  // Converts the fields in order, as fscanf with "%d" and "%f" separated by
  // blanks: gives the count converted, or EOF when the input ended or failed
  // before the first.
  template <class... T>
  int lire(T&... champs) {
    int lus = 0;
    bool finEntree = false;
    const bool tous = (convertir(champs, lus, finEntree) && ...);
    return !tous && lus == 0 && finEntree ? EOF : lus;
  }
  // Whether a read of the file failed (its input then ended there).
  bool erreur() const { return erreur_; }
  // Gives the descriptor up, the reader then reading nothing more.
  int liberer() {
    const int fd = fd_;
    fd_ = -1;
    finFichier_ = true;
    return fd;
  }

  // A field as the program writes it, at the start of `texte` (a sign,
  // digits, for a float a point and digits), converted exactly as sscanf's
  // "%d" or "%f" converts it: gives the length taken, or 0 when sscanf must
  // decide (another form, or more after it that sscanf could take).
  static std::size_t convertirSimple(const char* texte, int& v);
  static std::size_t convertirSimple(const char* texte, float& v);

 private:
  // A field as the program writes it (digits, a point, digits) is converted
  // here; any other goes to sscanf.
  template <class T>
  bool convertir(T& v, int& lus, bool& finEntree) {
    if (convertirEnPlace(v)) {
      ++lus;
      return true;
    }
    if (!suite(finEntree)) return false;
    const std::size_t pris = convertirSimple(tampon_.get() + position_, v);
    if (pris == 0) return champ(std::is_same_v<T, int> ? "%d%n" : "%f%n", &v, lus, finEntree);
    position_ += pris;
    ++lus;
    return true;
  }
  // The usual case taken without marking out a run: no run under way, the
  // blanks before the field and the blank after it already held, and the
  // field a plain number within the bound. Converts it as suite() then
  // convertirSimple() would, and moves on; false, nothing moved, otherwise.
  template <class T>
  bool convertirEnPlace(T& v);
  // Converts with sscanf from the current run.
  bool champ(const char* format, void* valeur, int& lus, bool& finEntree);
  // Takes the next run when the current one is used up; false at the end of
  // the input (`finEntree` set) or past the bound.
  bool suite(bool& finEntree);
  // Reads more after the held bytes, first moving the bytes from `garde` on
  // to the front (growing the buffer when they fill it); false at the end of
  // the file or on an error.
  bool remplir(std::size_t garde);

  int fd_;
  // Never cleared: only the bytes below lus_ are read, the one at lus_
  // always holds a terminator.
  std::unique_ptr<char[]> tampon_;
  std::size_t capacite_;
  std::size_t lus_ = 0;
  std::size_t curseur_ = 0;  // the next byte not yet taken into a run
  // The current run, terminated in place: from position_ to finRun_.
  std::size_t position_ = 0;
  std::size_t finRun_ = 0;
  bool finFichier_ = false;
  bool erreur_ = false;
  bool runEnFinDeFichier_ = false;
};

// The rows a file of `taille` bytes may hold at most: every record takes at
// least one byte per field and one blank after each.
inline std::size_t lignesPossibles(std::size_t taille, int champs, int capacite) {
  const std::size_t parEnregistrement = 2 * static_cast<std::size_t>(std::max(champs, 1));
  return std::min(taille / parEnregistrement + 1, static_cast<std::size_t>(std::max(capacite, 0)));
}

// Loads a table's records from `chemin`. `reserver(lignes)` makes room for
// the rows the file may hold; `lire(lecteur)` converts one record into its
// temporaries and returns what LecteurChamps::lire returned; `ranger(ligne)`
// stores them in that row. Reading stops at the end of the file, at an
// unreadable record (reported) or at a record past `capacite` ("Tableau
// plein"); `tronquee` tells whether the file was cut short. Returns the rows
// read, -1 after the perror line when the file does not exist, or
// CHARGEMENT_IMPOSSIBLE when it exists but cannot be read.
template <class Lire, class Ranger, class Reserver>
int chargerEnregistrements(Console& console, const char* chemin, int champs, int capacite,
                           bool& tronquee, Lire lire, Ranger ranger, Reserver reserver) {
  tronquee = false;
  bool absent = false;
  std::size_t taille = 0;
  const int fd = ouvrirDonnees(console, chemin, absent, taille);
  if (fd < 0) return absent ? -1 : CHARGEMENT_IMPOSSIBLE;
  const int limite = std::max(capacite, 0);
  reserver(lignesPossibles(taille, champs, limite));
  LecteurChamps lecteur(fd, taille);
  int n = 0;
  while (true) {
    const int lus = lire(lecteur);
    // Conversion comes before capacity: a bad record after a full table is
    // reported as unreadable.
    if (lus != champs) {
      tronquee = !finPropre(console, lecteur.erreur(), lus, chemin, n + 1);
      break;
    }
    if (n >= limite) {
      console.ecrireErreur("Tableau plein");
      tronquee = true;
      break;
    }
    ranger(n);
    ++n;
  }
  return n;
}

// Collects bytes for a descriptor and writes them a large block at a time.
class TamponEcriture {
 public:
  // The most bytes one place() may ask for.
  static constexpr std::size_t TAILLE_PLACE = 256;

  explicit TamponEcriture(int fd) : fd_(fd) {}
  // Room for TAILLE_PLACE bytes, writing out what is held first when needed.
  char* place();
  // Keeps `n` bytes written at place().
  void avancer(std::size_t n) { rempli_ += n; }
  // Writes out what is held; false (errno telling why) once any write failed.
  bool vider();

 private:
  int fd_;
  std::size_t rempli_ = 0;
  bool echec_ = false;
  // Bytes written, and those whose writeback was started: a large file's
  // blocks go to the disk while the rest is formatted, so that the sync
  // before its rename finds little left to wait for.
  off_t ecrits_ = 0;
  off_t lances_ = 0;
  // Left uninitialised: only the bytes below rempli_ are written.
  std::array<char, std::size_t{1} << 16> tampon_;
};

// Closes the descriptor of a replaced file on a thread of its own: the last
// close of a large file's old content frees its pages and blocks, tens of
// milliseconds that the save need not wait for. One close at a time; the
// destructor waits for the last.
class FermetureDifferee {
 public:
  FermetureDifferee() = default;
  ~FermetureDifferee() { attendre(); }
  FermetureDifferee(const FermetureDifferee&) = delete;
  FermetureDifferee& operator=(const FermetureDifferee&) = delete;
  // Takes `fd` over (-1 does nothing).
  void fermer(int fd);
  void attendre() {
    if (fil_.joinable()) fil_.join();
  }

 private:
  std::thread fil_;
};

// Rewrites the data file at `chemin` from what it holds now, never the whole
// of it in memory: `recopier(lecteur, sortie, tronquee)` reads the stored
// records (none when the file is missing) and writes the new content; when
// it sets `tronquee` (the file was read only in part) the old file is kept
// as the backup before the new one replaces it, as for a save. False on any
// failure (a file there that is not a regular one included), errno telling
// why. `avantSynchro`, when given, runs once the new content is written and
// before it is synced and renamed (never when the write failed); it gives
// whether the directory must be synced after the rename: false for a caller
// that can redo a rename lost in a crash. `fermeture`, when given, closes
// the old file's descriptor once the new one is in place, when it is large.
using AvantSynchro = std::function<bool()>;
bool reecrireFichierDonnees(
    Console& console, const std::string& chemin,
    const std::function<bool(LecteurChamps&, TamponEcriture&, bool&)>& recopier,
    const AvantSynchro& avantSynchro = {}, FermetureDifferee* fermeture = nullptr);

// Saves rows 0 to `nb` - 1, each written by `formater(ligne, tampon, taille)`
// as snprintf does, through remplacerFichierDonnees, a block at a time.
template <class Formater>
bool sauvegarderEnregistrements(Console& console, const char* chemin, int nb, bool tronquee,
                                Formater formater) {
  return remplacerFichierDonnees(
      console, chemin,
      [&](int fd) {
        TamponEcriture sortie(fd);
        for (int i = 0; i < nb; ++i) {
          char* tampon = sortie.place();
          const int n = formater(i, tampon, TamponEcriture::TAILLE_PLACE);
          if (n > 0) {
            sortie.avancer(std::min(static_cast<std::size_t>(n), TamponEcriture::TAILLE_PLACE - 1));
          }
        }
        return sortie.vider();
      },
      tronquee);
}

// For the interruption handler (async-signal-safe): removes the temporary
// file of the save in progress, if any.
void supprimerTemporaireEnCours();

// Removes from the data directory the temporary files of saves that were
// interrupted: only names made by ecrireFichierAtomique, only regular files.
// The caller makes sure that no save is in progress meanwhile.
void supprimerDebris();
