// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the sales journal and the events log share: a line of tab-separated
// fields that ends with the previous record's digest and its own, the digest
// being SHA-256 over the previous digest, a tab, then every field before the
// previous digest each followed by its tab; the amounts and dates as written
// and read back; the appending of lines under the file's lock.

#include <array>
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class Console;

inline constexpr std::size_t TAILLE_EMPREINTE = 64;  // lowercase hex digits

using Empreinte = std::array<char, TAILLE_EMPREINTE>;
// What the first record chains to.
inline constexpr std::string_view EMPREINTE_INITIALE =
    "0000000000000000000000000000000000000000000000000000000000000000";
// The same, as a reader holds the digest it chains from.
inline constexpr Empreinte EMPREINTE_ZERO = [] {
  Empreinte z{};
  z.fill('0');
  return z;
}();
static_assert(std::string_view(EMPREINTE_ZERO.data(), TAILLE_EMPREINTE) == EMPREINTE_INITIALE);

// SHA-256 of `precedente`, a tab, then `corps`, as lowercase hex.
class CalculEmpreinte {
 public:
  bool calculer(std::string_view precedente, std::string_view corps, Empreinte& resultat);

 private:
  alignas(8) std::array<unsigned char, 128> contexte_{};  // the library's SHA-256 state
};

// The plain SHA-256 of `octets`, as lowercase hex.
std::string sha256_hexadecimal(std::string_view octets);

// `taille` bytes as 2 * `taille` lowercase hex digits, written at `texte`.
void ecrire_hexadecimal(const unsigned char* octets, std::size_t taille, char* texte);

// Starts `ligne` afresh with a record's first fields, each followed by its
// tab: its sequence, its time (date_iso) and its kind.
void commencer_ligne(std::string& ligne, int sequence, std::time_t quand, std::string_view type);

// Appends `precedente`, a tab and the digest of the line so far (its fields,
// each followed by its tab) to `ligne`. False when no digest can be computed.
bool sceller(CalculEmpreinte& calcul, std::string& ligne, std::string_view precedente,
             Empreinte& empreinte);

// ---------------------------------------------------------------- fields

// Splits a line at its tabs into at most `maximum` fields; gives the number
// of fields the line really has.
int decouper(std::string_view texte, std::string_view* champs, int maximum);

// 64 lowercase hex digits.
bool empreinte_lisible(std::string_view texte);

// A whole decimal integer, nothing around it.
bool lire_entier(std::string_view texte, int& valeur);
bool lire_entier(std::string_view texte, long long& valeur);

// Cents. A sum of a million amounts of any float fits, far from the bound.
using Centimes = __int128_t;

// An amount as the program writes it ("12.50", "-0.40"), read back. A float
// beyond 10^36 euros, or an infinity ("inf", "-inf", "nan" as written), is
// read but cannot be summed: `horsLimites`.
struct Montant {
  Centimes centimes = 0;
  bool horsLimites = false;
};
bool lire_montant(std::string_view texte, Montant& montant);

// A sum of amounts that says when it cannot be held.
struct Total {
  Centimes centimes = 0;
  bool horsLimites = false;
  void ajouter(const Montant& m, int signe = 1);
  void ajouter(const Total& t);
  bool operator==(const Total&) const = default;
};
// "81.20", "-0.40", or "hors-limites".
std::string texte_total(const Total& total);
// The same from cents.
std::string texte_centimes(Centimes centimes);
// Writes texte_centimes's text into TAILLE_CENTIMES bytes at `p`; returns the end.
inline constexpr std::size_t TAILLE_CENTIMES = 48;
char* ecrire_centimes(char* p, Centimes centimes);

// ---------------------------------------------------------------- dates

// A calendar date written AAAA-MM-JJ.
bool date_valide(std::string_view texte);

// "2026-12-22T14:05:09+01:00": local time with its offset, 25 characters.
std::string date_iso(std::time_t quand);

inline constexpr std::size_t LONGUEUR_DATE_ISO = 25;
// Writes date_iso's text of `quand` at `decalage` seconds east of UTC into
// LONGUEUR_DATE_ISO bytes at `p`; returns the end. Arithmetic only, so a
// signal handler may call it. Years 0 to 9999, offsets below 100 hours.
char* ecrire_date_iso(char* p, std::time_t quand, long decalage);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long jours_depuis_1970(long long annee, long long mois, long long jour);
// The date `jours` days after 1970-01-01 written AAAA-MM-JJ (10 bytes at
// `p`, years 0 to 9999); returns the end. Arithmetic only, as
// ecrire_date_iso, which writes its date with it.
char* ecrire_jour(char* p, long long jours);

// Reads such a time back; `quand` receives the instant it names.
bool lire_date_iso(std::string_view texte, std::time_t& quand);

// Whether the local year of `quand` is one the records can hold (1970-9999).
bool date_acceptee(std::time_t quand);
// The oldest time a record can name in every time zone: the time of a
// record when the clock gives none it can hold and no record precedes it.
inline constexpr std::time_t PREMIER_INSTANT_ACCEPTE = std::time_t{86400} * 2;

// ---------------------------------------------------------------- reading

// The longest line kept whole; a longer one is never one the program wrote.
inline constexpr std::size_t LIGNE_MAX = 1 << 20;

// Reads a file line by line in bounded memory, whatever its lines' length.
class LecteurLignes {
 public:
  explicit LecteurLignes(int fd) : fd_(fd) {}
  enum class Etat {
    Ligne,       // a complete line, without its newline
    Fin,         // nothing more
    Incomplete,  // the last line has no newline; `longueur()` bytes
    TropLongue,  // a line longer than LIGNE_MAX, then its newline
    Erreur,      // a read failed, errno telling why
  };
  Etat suivante(std::string_view& ligne);
  // The length of the last line handed out or skipped.
  unsigned long long longueur() const { return longueur_; }

 private:
  bool remplir();
  std::string_view vue(std::size_t debut, std::size_t fin) const {
    return {tampon_.get() + debut, fin - debut};
  }
  const char* chercher(std::size_t depuis) const;
  int fd_;
  // Never zero-filled: a short file costs the pages it fills, not a block's.
  std::unique_ptr<char[]> tampon_;
  std::size_t capacite_ = 0;
  std::size_t taille_ = 0;
  std::size_t debut_ = 0;
  bool fin_ = false;
  unsigned long long longueur_ = 0;
};

// Reads the file at `chemin` again, whole, line after line in bounded
// memory, each through `saine`: false when it cannot be opened or read, or
// a line is incomplete, too long, or not sound (a chain read again under an
// append's lock, for the closures it owes).
bool relire_chaine(const char* chemin, const std::function<bool(std::string_view)>& saine);

// ---------------------------------------------------------------- appending

// What a session has told of its clock. A record or an event whose time is
// earlier than the last one's is dated by the last one instead, and the
// clock put back is logged in the events log (HORLOGE_RECULEE) once per
// session: the session's appends share one of these.
struct SuiviHorloge {
  bool reculNote = false;
};

// How a lock is waited for: `attendre(ms)` sleeps; tests give one that does
// not. A lock still held after 10 s of waits is given up.
using Attendre = void (*)(int millisecondes);
void attendre_vraiment(int millisecondes);
inline constexpr int ATTENTE_VERROU_MS = 10'000;
inline constexpr int PAS_VERROU_MS = 50;

// Takes `operation` (LOCK_SH or LOCK_EX) on `fd`, waiting at most
// ATTENTE_VERROU_MS; false with errno (EWOULDBLOCK when still held).
bool verrouiller(int fd, int operation, Attendre attendre = attendre_vraiment);

// A chained file opened for reading, under a shared lock so that a record
// being appended is seen whole or not at all (appends take the lock
// briefly); never through a link, and never hanging on a FIFO in its place.
// -1 with errno; ENOENT for a file that does not exist.
int ouvrir_en_lecture(const char* chemin);

// Whether a complete line is a record the next one can chain to.
using LigneSaine = bool (*)(std::string_view ligne);

// A chained file opened for appending: created 0600 if absent (never through
// a link), locked, an unfinished last line moved aside to `partiel` (copied
// piece by piece), its last sound complete line read. A complete line that
// is not sound stays where it is, as evidence: the next record chains to the
// last sound one before it.
class AjoutChaine {
 public:
  AjoutChaine() = default;
  ~AjoutChaine();
  AjoutChaine(const AjoutChaine&) = delete;
  AjoutChaine& operator=(const AjoutChaine&) = delete;

  // False, errno telling why, when the file cannot be used. A moved line is
  // announced on standard error.
  // `saine` tells the lines to chain to; none takes the last line whatever it is.
  bool ouvrir(Console& console, const char* chemin, const char* partiel, Attendre attendre,
              LigneSaine saine = nullptr);
  // The last sound complete line, without its newline; empty for an empty
  // file, or one with no sound line.
  std::string_view derniere() const { return derniere_; }
  // Complete lines after it that are not sound (left where they are).
  unsigned long long ecartees() const { return ecartees_; }
  // Bytes of an unfinished line moved aside at the opening, or 0.
  unsigned long long deplaces() const { return deplaces_; }
  // One write of `lignes`, then flushed to disk. A write cut short (a full
  // disk, a size limit) is cut back so that the file is as before.
  bool ecrire(std::string_view lignes);

 private:
  int fd_ = -1;
  std::string dossier_;
  long long taille_ = 0;
  std::string derniere_;
  unsigned long long deplaces_ = 0;
  unsigned long long ecartees_ = 0;
};
