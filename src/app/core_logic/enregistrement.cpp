// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/enregistrement.h"

#include <fcntl.h>
// libsodium's SHA-256: plain code, no start-up cost, and no sodium_init()
// needed (nothing in it is chosen at run time).
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <numeric>

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/core_logic/fichier.h"
#include "app/disque/disque.h"

// ---------------------------------------------------------------- digest

static_assert(sizeof(crypto_hash_sha256_state) <= 128 && alignof(crypto_hash_sha256_state) <= 8,
              "the SHA-256 state must fit its room");
static_assert(std::size_t{2} * crypto_hash_sha256_BYTES == TAILLE_EMPREINTE,
              "a digest is 64 hex digits");

void ecrire_hexadecimal(const unsigned char* octets, std::size_t taille, char* texte) {
  static constexpr char CHIFFRES[] = "0123456789abcdef";
  for (std::size_t i = 0; i < taille; ++i) {
    // The high half of the byte goes first: 0x3a becomes "3a". No terminator is written, so
    // `texte` needs exactly twice `taille` characters.
    texte[2 * i] = CHIFFRES[octets[i] >> 4];
    texte[2 * i + 1] = CHIFFRES[octets[i] & 0x0f];
  }
}

bool CalculEmpreinte::calculer(std::string_view precedente, std::string_view corps,
                               Empreinte& resultat) {
  auto* etat = reinterpret_cast<crypto_hash_sha256_state*>(contexte_.data());
  auto octets = [](std::string_view texte) {
    return reinterpret_cast<const unsigned char*>(texte.data());
  };
  unsigned char brut[crypto_hash_sha256_BYTES];
  // Starting from init each time lets one object compute digest after digest. What is hashed is
  // the previous digest, a tab, then the body; changing that order or the separator would make
  // existing chains fail to verify.
  if (::crypto_hash_sha256_init(etat) != 0 ||
      ::crypto_hash_sha256_update(etat, octets(precedente), precedente.size()) != 0 ||
      ::crypto_hash_sha256_update(etat, octets("\t"), 1) != 0 ||
      ::crypto_hash_sha256_update(etat, octets(corps), corps.size()) != 0 ||
      ::crypto_hash_sha256_final(etat, brut) != 0) {
    return false;
  }
  ecrire_hexadecimal(brut, sizeof brut, resultat.data());
  return true;
}

std::string sha256_hexadecimal(std::string_view octets) {
  unsigned char brut[crypto_hash_sha256_BYTES];
  ::crypto_hash_sha256(brut, reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
  std::string texte(2 * sizeof brut, '0');
  ecrire_hexadecimal(brut, sizeof brut, texte.data());
  return texte;
}

void commencer_ligne(std::string& ligne, int sequence, std::time_t quand, std::string_view type) {
  ligne.clear();
  char tampon[16];
  ligne.append(tampon, std::to_chars(tampon, tampon + sizeof tampon, sequence).ptr);
  ligne += '\t';
  ligne += date_iso(quand);
  ligne += '\t';
  ligne += type;
  ligne += '\t';
}

bool sceller(CalculEmpreinte& calcul, std::string& ligne, std::string_view precedente,
             Empreinte& empreinte) {
  // The digest covers the line as it stands before the two digests are appended. Nothing is
  // inserted ahead of `precedente`, so the line must already end with its tab, which is hashed
  // with the rest. On failure the line is left as it was.
  if (!calcul.calculer(precedente, ligne, empreinte)) return false;
  ligne += precedente;
  ligne += '\t';
  ligne.append(empreinte.data(), empreinte.size());
  return true;
}

// ---------------------------------------------------------------- fields

int decouper(std::string_view texte, std::string_view* champs, int maximum) {
  int n = 0;
  while (true) {
    const std::size_t tab = texte.find('\t');
    // Fields beyond `maximum` are counted but not stored, so a caller can tell a line with too
    // many fields from a sound one. Empty fields count: "a", two tabs, "b" gives 3, and an empty
    // text gives 1.
    if (n < maximum) champs[n] = texte.substr(0, tab);
    ++n;
    if (tab == std::string_view::npos) return n;
    texte.remove_prefix(tab + 1);
  }
}

bool empreinte_lisible(std::string_view texte) {
  return texte.size() == TAILLE_EMPREINTE && std::all_of(texte.begin(), texte.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

namespace {

template <class Entier>
bool lire_entier_de(std::string_view texte, Entier& valeur) {
  if (texte.empty()) return false;
  const auto r = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  // The whole text must be consumed, so "12x" is refused. from_chars also refuses a leading space
  // or plus sign, and reports a number too large for the type as an error instead of wrapping.
  return r.ec == std::errc() && r.ptr == texte.data() + texte.size();
}

bool que_des_chiffres(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 10^36 euros in cents stays a hundred times below the largest __int128;
// sums check their overflow all the same.
constexpr std::size_t CHIFFRES_EUROS_MAX = 36;

}  // namespace

bool lire_entier(std::string_view texte, int& valeur) { return lire_entier_de(texte, valeur); }
bool lire_entier(std::string_view texte, long long& valeur) {
  return lire_entier_de(texte, valeur);
}

bool lire_montant(std::string_view texte, Montant& montant) {
  montant = {};
  const bool negatif = !texte.empty() && texte.front() == '-';
  if (negatif) texte.remove_prefix(1);
  // These count as readable but out of bounds: the caller gets true with `horsLimites` set, and
  // any total they are added to becomes out of bounds as well.
  if (texte == "inf" || texte == "nan") {
    montant.horsLimites = true;
    return true;
  }
  // Exactly two decimals are required, so the shortest amount is four characters, such as "0.05";
  // "5", "5.0" and ".50" are refused.
  if (texte.size() < 4 || texte[texte.size() - 3] != '.') return false;
  const std::string_view euros = texte.substr(0, texte.size() - 3);
  const std::string_view cents = texte.substr(texte.size() - 2);
  if (!que_des_chiffres(euros) || !que_des_chiffres(cents)) return false;
  // The length is tested before any arithmetic, so the accumulation below cannot overflow.
  if (euros.size() > CHIFFRES_EUROS_MAX) {
    montant.horsLimites = true;
    return true;
  }
  const Centimes entier = std::accumulate(euros.begin(), euros.end(), Centimes{0},
                                          [](Centimes v, char ch) { return v * 10 + (ch - '0'); });
  const Centimes total = entier * 100 + Centimes{cents[0] - '0'} * 10 + (cents[1] - '0');
  montant.centimes = negatif ? -total : total;
  return true;
}

void Total::ajouter(const Montant& m, int signe) {
  // Being out of bounds is permanent: a later amount of the opposite sign must not make the total
  // look exact again.
  if (horsLimites) return;
  if (m.horsLimites ||
      __builtin_add_overflow(centimes, signe < 0 ? -m.centimes : m.centimes, &centimes)) {
    horsLimites = true;
    centimes = 0;
  }
}

void Total::ajouter(const Total& t) { ajouter(Montant{t.centimes, t.horsLimites}); }

char* ecrire_centimes(char* p, Centimes centimes) {
  using Naturel = __uint128_t;
  // The magnitude by two's complement, which also holds the most negative.
  auto absolu = static_cast<Naturel>(centimes);
  if (centimes < 0) absolu = ~absolu + 1;
  char tampon[TAILLE_CENTIMES];
  char* fin = tampon + sizeof tampon;
  char* d = fin;
  int position = 0;
  do {
    // Digits are written from right to left, with the point placed before the third. The loop runs
    // at least three times to pad small amounts: 5 cents writes 5, 0, the point, then 0, which
    // reads "0.05".
    if (position == 2) *--d = '.';
    *--d = static_cast<char>('0' + static_cast<int>(absolu % 10));
    absolu /= 10;
    ++position;
  } while (absolu != 0 || position < 3);
  if (centimes < 0) *--d = '-';
  return std::copy(d, fin, p);
}

std::string texte_centimes(Centimes centimes) {
  char tampon[TAILLE_CENTIMES];
  return {tampon, ecrire_centimes(tampon, centimes)};
}

std::string texte_total(const Total& total) {
  return total.horsLimites ? std::string("hors-limites") : texte_centimes(total.centimes);
}

// ---------------------------------------------------------------- dates

bool date_valide(std::string_view texte) {
  int annee = 0;
  int mois = 0;
  int jour = 0;
  if (texte.size() != 10 || texte[4] != '-' || texte[7] != '-' ||
      !que_des_chiffres(texte.substr(0, 4)) || !que_des_chiffres(texte.substr(5, 2)) ||
      !que_des_chiffres(texte.substr(8, 2))) {
    return false;
  }
  // The results need no check here: the fields are already known to be two or four digits, which
  // fit an int.
  lire_entier(texte.substr(0, 4), annee);
  lire_entier(texte.substr(5, 2), mois);
  lire_entier(texte.substr(8, 2), jour);
  static constexpr int JOURS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mois < 1 || mois > 12 || jour < 1) return false;
  const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  // February gets its 29th day only in a leap year: 2000-02-29 is accepted, 1900-02-29 is not.
  return jour <= JOURS[mois - 1] + (mois == 2 && bissextile ? 1 : 0);
}

namespace {

// `v`'s last two digits; returns the end.
char* deux_chiffres(char* p, long v) {
  chiffres::deuxChiffres(p, static_cast<unsigned>(v) % 100U);
  return p + 2;
}

}  // namespace

char* ecrire_jour(char* p, long long jours) {
  // Civil date from days since 1970-01-01 (the proleptic Gregorian calendar).
  const long long z = jours + 719468;
  // Division rounds toward zero, so negative values are shifted first to get the floor. An era is
  // 400 years, or 146097 days, after which the calendar repeats.
  const long long ere = (z >= 0 ? z : z - 146096) / 146097;
  const long long jourEre = z - ere * 146097;
  // Years are counted from 1 March here, which puts the leap day at the very end of a year. The
  // divisions correct for leap days before dividing by 365. For day 0, `jourEre` is 135080 in era
  // 4 and `an` is 369.
  const long long an = (jourEre - jourEre / 1460 + jourEre / 36524 - jourEre / 146096) / 365;
  const long long jourAn = jourEre - (365 * an + an / 4 - an / 100);
  // Months run from March as 0 to February as 11. Day 0 continues with `jourAn` 306, so `mp` is
  // 10: the 1st of January, and the year 1969 counted from March becomes 1970.
  const long long mp = (5 * jourAn + 2) / 153;
  const long long jour = jourAn - (153 * mp + 2) / 5 + 1;
  const long long mois = mp < 10 ? mp + 3 : mp - 9;
  const long long annee = an + ere * 400 + (mois <= 2 ? 1 : 0);
  // The year is written as two pairs of digits, so it only comes out right from 0 to 9999.
  p = deux_chiffres(p, static_cast<long>(annee / 100));
  p = deux_chiffres(p, static_cast<long>(annee % 100));
  *p++ = '-';
  p = deux_chiffres(p, static_cast<long>(mois));
  *p++ = '-';
  return deux_chiffres(p, static_cast<long>(jour));
}

char* ecrire_date_iso(char* p, std::time_t quand, long decalage) {
  const long long local = static_cast<long long>(quand) + decalage;
  long long jours = local / 86400;
  long long secondes = local % 86400;
  // The remainder is negative before 1970. A local time of -1 gives day 0 and -1 second, corrected
  // to day -1 and 86399, that is 1969-12-31T23:59:59.
  if (secondes < 0) {
    secondes += 86400;
    --jours;
  }
  p = ecrire_jour(p, jours);
  *p++ = 'T';
  p = deux_chiffres(p, static_cast<long>(secondes / 3600));
  *p++ = ':';
  p = deux_chiffres(p, static_cast<long>(secondes / 60 % 60));
  *p++ = ':';
  p = deux_chiffres(p, static_cast<long>(secondes % 60));
  *p++ = decalage < 0 ? '-' : '+';
  // The sign is already written, so only the magnitude in minutes is needed: 5400 seconds give 90,
  // written "01:30".
  const long absolu = (decalage < 0 ? -decalage : decalage) / 60;
  p = deux_chiffres(p, absolu / 60);
  *p++ = ':';
  return deux_chiffres(p, absolu % 60);
}

std::string date_iso(std::time_t quand) {
  std::tm local{};
  char tampon[64] = {};
  if (::localtime_r(&quand, &local) == nullptr) return {};
  const long annee = local.tm_year + 1900L;
  // Minutes here, for the range check and the fallback form; `ecrire_date_iso` takes the offset in
  // seconds, hence `tm_gmtoff` itself below.
  const long decalage = local.tm_gmtoff / 60;
  const long absolu = decalage < 0 ? -decalage : decalage;
  // Every year a record holds; strftime's own forms beyond.
  if (annee >= 1000 && annee <= 9999 && absolu < 100L * 60) {
    return {tampon, ecrire_date_iso(tampon, quand, local.tm_gmtoff)};
  }
  const std::size_t n = std::strftime(tampon, sizeof tampon, "%Y-%m-%dT%H:%M:%S", &local);
  std::snprintf(tampon + n, sizeof tampon - n, "%c%02ld:%02ld", decalage < 0 ? '-' : '+',
                absolu / 60, absolu % 60);
  return tampon;
}

long long jours_depuis_1970(long long a, long long m, long long j) {
  // January and February belong to the previous year, as in `ecrire_jour`, of which this is the
  // inverse. 1970-01-01 becomes year 1969, `jourAn` 306 and `jourEre` 135080, which comes back to
  // day 0.
  a -= m <= 2 ? 1 : 0;
  const long long ere = (a >= 0 ? a : a - 399) / 400;
  const long long an = a - ere * 400;
  const long long jourAn = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
  const long long jourEre = an * 365 + an / 4 - an / 100 + jourAn;
  return ere * 146097 + jourEre - 719468;
}

bool lire_date_iso(std::string_view t, std::time_t& quand) {
  if (t.size() != 25 || !date_valide(t.substr(0, 10)) || t[10] != 'T') return false;
  for (std::size_t i = 11; i < 25; ++i) {
    const char c = t[i];
    // The layout after the T is fixed: colons at 13, 16 and 22, the offset's sign at 19, digits
    // elsewhere, as in 2024-05-06T07:08:09+02:00. A trailing Z is not accepted.
    const bool attendu = (i == 13 || i == 16 || i == 22) ? c == ':'
                         : i == 19                       ? (c == '+' || c == '-')
                                                         : (c >= '0' && c <= '9');
    if (!attendu) return false;
  }
  int v[8] = {};
  const std::size_t debuts[] = {0, 5, 8, 11, 14, 17, 20, 23};
  const std::size_t longueurs[] = {4, 2, 2, 2, 2, 2, 2, 2};
  for (std::size_t i = 0; i < 8; ++i) lire_entier(t.substr(debuts[i], longueurs[i]), v[i]);
  // A second of 60 is allowed for leap seconds and lands on the first second of the next minute.
  if (v[3] > 23 || v[4] > 59 || v[5] > 60 || v[6] > 23 || v[7] > 59) return false;
  // The offset is subtracted to reach UTC: 02:00:00+02:00 is midnight, and a negative offset moves
  // the time forward.
  const long long decalage = (v[6] * 60LL + v[7]) * 60 * (t[19] == '-' ? -1 : 1);
  quand = static_cast<std::time_t>(jours_depuis_1970(v[0], v[1], v[2]) * 86400 + v[3] * 3600LL +
                                   v[4] * 60LL + v[5] - decalage);
  return true;
}

bool date_acceptee(std::time_t quand) {
  std::tm local{};
  if (::localtime_r(&quand, &local) == nullptr) return false;
  return local.tm_year >= 1970 - 1900 && local.tm_year <= 9999 - 1900;
}

// ---------------------------------------------------------------- reading

bool LecteurLignes::remplir() {
  // The unread bytes slide to the front before reading more. Positions in the buffer taken before
  // this call are stale afterwards, which is why `suivante` works out its search position again.
  if (debut_ > 0) {
    std::memmove(tampon_.get(), tampon_.get() + debut_, taille_ - debut_);
    taille_ -= debut_;
    debut_ = 0;
  }
  constexpr std::size_t BLOC = 1 << 16;
  // At least one block is kept free for the read. Doubling the capacity keeps the total copying in
  // proportion to the data when a line is long.
  if (capacite_ - taille_ < BLOC) {
    const std::size_t capacite = std::max(capacite_ * 2, taille_ + BLOC);
    auto plus = std::make_unique_for_overwrite<char[]>(capacite);
    if (taille_ > 0) std::memcpy(plus.get(), tampon_.get(), taille_);
    tampon_ = std::move(plus);
    capacite_ = capacite;
  }
  while (true) {
    const ssize_t n = disque().lire(fd_, tampon_.get() + taille_, capacite_ - taille_);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) taille_ += static_cast<std::size_t>(n);
    // End of file is not a failure: it sets `fin_` and returns true, and the caller decides what
    // the remaining bytes are.
    if (n == 0) fin_ = true;
    return n >= 0;
  }
}

const char* LecteurLignes::chercher(std::size_t depuis) const {
  if (depuis >= taille_) return nullptr;
  return static_cast<const char*>(std::memchr(tampon_.get() + depuis, '\n', taille_ - depuis));
}

LecteurLignes::Etat LecteurLignes::suivante(std::string_view& ligne) {
  std::size_t cherche = debut_;  // no newline before here
  while (true) {
    if (const char* trouve = chercher(cherche)) {
      const auto nl = static_cast<std::size_t>(trouve - tampon_.get());
      ligne = vue(debut_, nl);
      longueur_ = ligne.size();
      debut_ = nl + 1;
      // The line is consumed before its length is judged, so after TropLongue the next call starts
      // on the following line.
      if (longueur_ <= LIGNE_MAX) return Etat::Ligne;
      ligne = {};
      return Etat::TropLongue;
    }
    // Bytes left without a final newline are handed over as Incomplete, whatever they contain; the
    // next call then returns Fin.
    if (fin_) {
      if (debut_ == taille_) return Etat::Fin;
      ligne = vue(debut_, taille_);
      longueur_ = ligne.size();
      debut_ = taille_;
      return Etat::Incomplete;
    }
    // Past this size the line cannot be accepted, so the buffer stops growing and the rest is only
    // counted.
    if (taille_ - debut_ > LIGNE_MAX) break;
    // Remembered relative to `debut_`, since `remplir` moves the bytes. The search resumes after
    // what was already scanned instead of starting over.
    const std::size_t dejaVu = taille_ - debut_;
    if (!remplir()) return Etat::Erreur;
    cherche = debut_ + dejaVu;
  }
  // A line too long to hold: counted, not kept.
  unsigned long long saute = taille_ - debut_;
  taille_ = debut_ = 0;
  ligne = {};
  while (true) {
    if (!remplir()) return Etat::Erreur;
    if (const char* trouve = chercher(0)) {
      const auto nl = static_cast<std::size_t>(trouve - tampon_.get());
      longueur_ = saute + nl;
      debut_ = nl + 1;
      return Etat::TropLongue;
    }
    // The block held no newline: its length is added and the buffer emptied, so memory use stays
    // flat however long the line is.
    saute += taille_;
    taille_ = 0;
    if (fin_) {
      longueur_ = saute;
      return Etat::Incomplete;
    }
  }
}

// ---------------------------------------------------------------- appending

void attendre_vraiment(int millisecondes) {
  timespec duree{millisecondes / 1000, static_cast<long>(millisecondes % 1000) * 1'000'000L};
  // On interruption nanosleep stores the time left in `duree`, so the loop sleeps only the
  // remainder.
  while (::nanosleep(&duree, &duree) != 0 && errno == EINTR) {
  }
}

namespace {

constexpr std::size_t BLOC = 1 << 16;
// What an appending reads of a file's end first: a page, more than a record.
constexpr std::size_t FIN_LUE_D_ABORD = 1 << 12;

// Fills the whole of `tampon` or fails: short reads are continued from where they stopped. Each
// read gives its own position, so the descriptor's offset plays no part.
bool lire_a(int fd, long long debut, std::size_t taille, char* tampon) {
  std::size_t lu = 0;
  while (lu < taille) {
    const ssize_t n = disque().lireA(fd, tampon + lu, taille - lu,
                                     static_cast<off_t>(debut) + static_cast<off_t>(lu));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;  // the file shrank under its lock
      return false;
    }
    lu += static_cast<std::size_t>(n);
  }
  return true;
}

// The position of the last newline before `fin`, or -1; read backwards a
// block at a time, never more than `limite` bytes.
bool dernier_saut(int fd, long long fin, unsigned long long limite, long long& position) {
  char bloc[BLOC];
  position = -1;
  unsigned long long parcouru = 0;
  while (fin > 0 && parcouru < limite) {
    // Blocks are taken from the end, the last one being whatever remains at the start of the file.
    // With `fin` at 70000, the first read covers 4464 to 69999 and the second 0 to 4463. Finding
    // no newline is a success with `position` at -1; false means a read failed.
    const auto taille = static_cast<std::size_t>(std::min<long long>(fin, BLOC));
    if (!lire_a(fd, fin - static_cast<long long>(taille), taille, bloc)) return false;
    const void* nl = ::memrchr(bloc, '\n', taille);
    if (nl != nullptr) {
      position = fin - static_cast<long long>(taille) + (static_cast<const char*>(nl) - bloc);
      return true;
    }
    fin -= static_cast<long long>(taille);
    parcouru += taille;
  }
  return true;
}

bool copier_vers(int fd, long long debut, long long fin, const char* partiel) {
  // Held under the journal's lock: a FIFO in its place must not hang every till.
  const int sortie = ouvrirFichierRegulier(partiel, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
  if (sortie < 0) return false;
  // The newline goes with the last piece: the copy is never left without it.
  char bloc[BLOC + 1];
  bool ok = true;
  for (long long p = debut; ok && p < fin;) {
    const auto taille = static_cast<std::size_t>(std::min<long long>(fin - p, BLOC));
    // Moved forward before the read, so that `p == fin` marks the last piece in the lines below.
    p += static_cast<long long>(taille);
    ok = lire_a(fd, p - static_cast<long long>(taille), taille, bloc);
    if (p == fin) bloc[taille] = '\n';
    ok = ok && toutEcrire(sortie, std::string_view(bloc, taille + (p == fin ? 1 : 0)));
  }
  // The copy must be on disk before the caller cuts the same bytes from the original; otherwise a
  // crash could lose both.
  ok = ok && disque().synchroniser(sortie) == 0;
  // Closing may overwrite errno, so the first failure's cause is kept. A failed close counts as a
  // failure of its own when everything before it succeeded.
  const int erreur = errno;
  if (disque().fermer(sortie) != 0 && ok) return false;
  errno = erreur;
  return ok;
}

std::string dossier_de(const char* chemin) {
  const std::string_view c = chemin;
  const std::size_t barre = c.rfind('/');
  return barre == std::string_view::npos ? std::string(".") : std::string(c.substr(0, barre));
}

}  // namespace

int ouvrir_en_lecture(const char* chemin) {
  // A FIFO in the file's place must not hang the command.
  const int fd = ouvrirFichierRegulier(chemin, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return -1;
  // The lock goes with the returned descriptor, so the caller holds it until closing. On failure
  // errno is saved across the close for the caller to report.
  if (!verrouiller(fd, LOCK_SH)) {
    const int erreur = errno;
    disque().fermer(fd);
    errno = erreur;
    return -1;
  }
  return fd;
}

bool verrouiller(int fd, int operation, Attendre attendre) {
  for (int attendu = 0;;) {
    // The lock is polled without blocking so that the wait has an upper bound. Only EWOULDBLOCK is
    // worth waiting for; other errors, apart from an interruption, return at once.
    if (disque().verrouiller(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || attendu >= ATTENTE_VERROU_MS) return false;
    attendre(PAS_VERROU_MS);
    attendu += PAS_VERROU_MS;
  }
}

AjoutChaine::~AjoutChaine() {
  if (fd_ >= 0) disque().fermer(fd_);
}

bool AjoutChaine::ouvrir(Console& console, const char* chemin, const char* partiel,
                         Attendre attendre, LigneSaine saine) {
  dossier_ = dossier_de(chemin);
  fd_ = ouvrirFichierRegulier(chemin, O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW);
  if (fd_ < 0) return false;
  if (!verrouiller(fd_, LOCK_EX, attendre)) return false;
  // Its size once the lock is held: another session may have appended.
  struct stat st {};
  if (disque().etat(fd_, &st) != 0) return false;
  taille_ = st.st_size;
  // A new or empty file has no last line: `derniere_` stays empty and the chain starts there.
  if (taille_ == 0) return true;
  // Usually the file ends with a newline and its last line is short and
  // sound: one read of the tail finds it. Anything else is looked for
  // backwards below.
  const auto fin = static_cast<std::size_t>(std::min<long long>(taille_, FIN_LUE_D_ABORD));
  derniere_.resize(fin);
  if (!lire_a(fd_, taille_ - static_cast<long long>(fin), fin, derniere_.data())) return false;
  if (derniere_.back() == '\n') {
    // The search skips the final newline to find the one before the last line. For "a", newline,
    // "bc", newline, it finds position 1 and the erase leaves "bc". Finding none is conclusive
    // only when the whole file was read; otherwise the line starts before the tail.
    const auto* nl = static_cast<const char*>(::memrchr(derniere_.data(), '\n', fin - 1));
    if (nl != nullptr || fin == static_cast<std::size_t>(taille_)) {
      derniere_.pop_back();
      derniere_.erase(0, nl == nullptr ? 0 : static_cast<std::size_t>(nl - derniere_.data()) + 1);
      if (saine == nullptr || saine(derniere_)) return true;
    }
  }
  derniere_.clear();

  long long saut = -1;
  if (!dernier_saut(fd_, taille_, static_cast<unsigned long long>(taille_), saut)) return false;
  // With no newline at all `saut` is -1 and the whole content is moved aside. The copy is made and
  // synchronised before the truncation, so a crash between the two leaves the fragment in both
  // files, not in neither.
  if (saut != taille_ - 1) {
    // An unfinished line: kept aside, and the chain goes on without it.
    if (!copier_vers(fd_, saut + 1, taille_, partiel) || disque().tronquer(fd_, saut + 1) != 0 ||
        disque().synchroniser(fd_) != 0) {
      return false;
    }
    deplaces_ = static_cast<unsigned long long>(taille_ - (saut + 1));
    taille_ = saut + 1;
    console.imprimerErreur("Attention : %s : dernière ligne incomplète déplacée dans %s.\n", chemin,
                           partiel);
  }
  // From the last line back to the first sound one; a line that cannot be
  // read is passed, never touched.
  while (saut >= 0) {
    // `saut` is the newline ending the line under test and `avant` the one before it, or -1 at the
    // start of the file. With `avant` at 9 and `saut` at 20, the line is the 10 bytes from 10 to
    // 19.
    long long avant = -1;
    if (!dernier_saut(fd_, saut, static_cast<unsigned long long>(saut), avant)) return false;
    const long long longueur = saut - (avant + 1);
    if (longueur <= static_cast<long long>(LIGNE_MAX)) {
      derniere_.resize(static_cast<std::size_t>(longueur));
      if (!lire_a(fd_, avant + 1, derniere_.size(), derniere_.data())) return false;
      if (saine == nullptr || saine(derniere_)) return true;
    } else if (saine == nullptr) {
      // Without `saine` there is no way to judge a line and pass over it, so an oversized last
      // line makes the opening fail. With it, such a line is counted as set aside and the search
      // goes on.
      errno = EFBIG;  // not a line the program writes
      return false;
    }
    ++ecartees_;
    saut = avant;
  }
  // No line was sound: the opening still succeeds, with an empty last line as for an empty file,
  // and `ecartees_` tells the caller how many were passed.
  derniere_.clear();
  return true;
}

bool AjoutChaine::ecrire(std::string_view lignes) {
  ssize_t n;
  // The lines go out in a single write, repeated only when interrupted before anything was
  // written. A short write is not continued: it is treated as a failure and undone below.
  do n = disque().ecrire(fd_, lignes.data(), lignes.size());
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(lignes.size())) {
    // A short write sets no errno, so it is reported as a full disk.
    const int erreur = n < 0 ? errno : ENOSPC;
    // Nothing of a record half written may stay.
    if (disque().tronquer(fd_, taille_) == 0) disque().synchroniser(fd_);
    errno = erreur;
    return false;
  }
  if (disque().synchroniser(fd_) != 0) return false;
  // Tested before `taille_` is updated, since a size of zero is what marks the file's first lines.
  if (taille_ == 0) synchroniserDossier(dossier_.c_str());  // a new name must survive a crash
  taille_ += static_cast<long long>(lignes.size());
  return true;
}

bool relire_chaine(const char* chemin, const std::function<bool(std::string_view)>& saine) {
  const int fd = ouvrirFichierRegulier(chemin, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  LecteurLignes lecteur(fd);
  bool sain = true;
  while (sain) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    if (etat == LecteurLignes::Etat::Fin) break;
    // An incomplete line, one too long or a read error ends the reading as unsound, just like a
    // refusal from `saine`. An empty file has nothing to refuse and returns true.
    sain = etat == LecteurLignes::Etat::Ligne && saine(ligne);
  }
  disque().fermer(fd);
  return sain;
}
