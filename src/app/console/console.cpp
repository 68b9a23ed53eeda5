// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/console.h"

#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>
#include <type_traits>

#include "app/console/deux_decimales.h"
#include "app/console/interruption.h"

namespace {

bool estBlanc(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool estChiffre(int c) { return c >= '0' && c <= '9'; }
bool estSigne(int c) { return c == '+' || c == '-'; }
// A decimal comma works wherever a decimal point does.
bool estSeparateur(int c) { return c == '.' || c == ','; }
int minuscule(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

// ---------------------------------------------------------------- streams

static_assert(sizeof(termios) <= 128, "termios must fit the saved settings");

EntreeFd::EntreeFd(int fd) : fd_(fd) {}

EntreeFd::~EntreeFd() { masquerEcho(false); }

std::size_t EntreeFd::lire(char* tampon, std::size_t taille) {
  while (true) {
    ssize_t n = ::read(fd_, tampon, taille);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return 0;
  }
}

bool EntreeFd::estTerminal() const { return ::isatty(fd_) == 1; }

void EntreeFd::masquerEcho(bool masquer) {
  auto* sauves = reinterpret_cast<termios*>(reglages_.data());
  if (masquer && !echoMasque_) {
    if (::tcgetattr(fd_, sauves) != 0) return;
    termios sansEcho = *sauves;
    sansEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Recorded first: a stop signal at any point finds the settings to restore.
    retenirReglagesTerminal(fd_, *sauves, sansEcho);
    if (::tcsetattr(fd_, TCSANOW, &sansEcho) == 0) {
      echoMasque_ = true;
    } else {
      oublierReglagesTerminal();
    }
  } else if (!masquer && echoMasque_) {
    // Forgotten first, with the signals held: a continue cannot hide the
    // echo again once it is back, nor a stop leave it hidden.
    BlocageInterruptions blocage;
    oublierReglagesTerminal();
    ::tcsetattr(fd_, TCSANOW, sauves);
    echoMasque_ = false;
  }
}

void SortieFd::ecrire(std::string_view texte) {
  while (!texte.empty()) {
    ssize_t n = ::write(fd_, texte.data(), texte.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (erreur_ == 0) erreur_ = errno;
      return;  // a session goes on; a text command reports it (erreur())
    }
    texte.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool SortieFd::fermer() {
  if (fd_ < 0) return erreur_ == 0;
  const int resultat = ::close(fd_);
  fd_ = -1;
  if (resultat != 0 && erreur_ == 0) erreur_ = errno;
  return resultat == 0;
}

// ---------------------------------------------------------------- output

Console::Console(Entree& entree, Sortie& sortie, Sortie& erreur)
    : entree_(entree), sortie_(sortie), erreur_(erreur) {}

Console::~Console() { vider(); }

void Console::ecrire(Flux flux, std::string_view texte) {
  if (char* p = reserver(flux, texte.size())) {
    // cppcheck takes the view of a long line, built and written in
    // ecrireLigne, for one outliving its text.
    // cppcheck-suppress invalidLifetime
    std::memcpy(p, texte.data(), texte.size());
    garder(p + texte.size(), true);
    return;
  }
  // Longer than the whole buffer: what is pending has just gone out, the text
  // follows in one piece.
  if (sansCouleur_) {
    filtre_.assign(texte);
    filtre_.resize(retirerCouleurs(filtre_.data(), filtre_.size()));
    texte = filtre_;
  }
  envoyer(flux, texte);
}

void Console::envoyer(Flux flux, std::string_view texte) {
  if (flux == Flux::Erreur && retenues_ != nullptr) {
    retenues_->append(texte);
  } else {
    (flux == Flux::Sortie ? sortie_ : erreur_).ecrire(texte);
  }
}

void Console::retenirErreurs(std::string* retenues) {
  // What was written before belongs where it was going.
  if (fluxEnAttente_ == Flux::Erreur) vider();
  retenues_ = retenues;
}

char* Console::reserverApresVidage(Flux flux, std::size_t taille) {
  vider();
  fluxEnAttente_ = flux;
  return taille <= enAttente_.size() ? enAttente_.data() : nullptr;
}

std::size_t Console::retirerCouleurs(char* texte, std::size_t n) {
  static constexpr std::string_view SEQUENCES[] = {"\033[31m", "\033[32m", "\033[0m"};
  char* const fin = texte + n;
  char* lu = static_cast<char*>(std::memchr(texte, '\033', n));
  if (lu == nullptr) return n;
  char* ecrit = lu;
  while (lu != fin) {
    const std::string_view reste(lu, static_cast<std::size_t>(fin - lu));
    const auto* sequence = std::find_if(std::begin(SEQUENCES), std::end(SEQUENCES),
                                        [&](std::string_view s) { return reste.starts_with(s); });
    if (sequence != std::end(SEQUENCES)) {
      lu += sequence->size();
    } else {  // any other byte, any other escape, stays as it is
      *ecrit++ = *lu++;
    }
  }
  return static_cast<std::size_t>(ecrit - texte);
}

void Console::vider() {
  if (nEnAttente_ == 0) return;
  envoyer(fluxEnAttente_, std::string_view(enAttente_.data(), nEnAttente_));
  nEnAttente_ = 0;
}

namespace {

// A double that holds a float exactly goes through the float writer, the one
// the money rules use; any other double through the exact double writer.
std::size_t ecrireReel(char* tampon, double valeur) {
  const auto f = static_cast<float>(valeur);
  if (static_cast<double>(f) == valeur) return ecrireDeuxDecimales(tampon, f);
  return ecrireDeuxDecimales(tampon, valeur);
}

// Appends what vsnprintf writes for the format.
void ajouterVsnprintf(std::string& texte, const char* format, va_list args) {
  char court[512];
  va_list copie;
  va_copy(copie, args);
  // The analyser loses track of a va_list handed down by value.
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  const int n = std::vsnprintf(court, sizeof court, format, args);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof court) {
    texte.append(court, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    const std::size_t debut = texte.size();
    texte.resize(debut + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(texte.data() + debut, static_cast<std::size_t>(n) + 1, format, copie);
    texte.pop_back();
  }
  va_end(copie);
}

}  // namespace

// The conversions the screens use ("%d", "%s", "%.2f", "%%") are done here, in
// one pass; from the first other conversion on, vsnprintf does the rest with
// the arguments still unread. Whatever its length, the text goes on to
// ecrire() in one piece, as one call of printf would write it.
void Console::ecrireFormat(Flux flux, const char* format, va_list args) {
  constexpr std::size_t TAILLE_LIGNE = 2048;
  char ligne[TAILLE_LIGNE];
  std::size_t n = 0;
  // Only a text longer than the line is gathered here.
  std::string long_;
  auto reporter = [&] {
    long_.append(ligne, n);
    n = 0;
  };
  // Room for `taille` more bytes in the line.
  auto place = [&](std::size_t taille) {
    if (n + taille > TAILLE_LIGNE) reporter();
  };
  const char* p = format;
  while (true) {
    // Literal text, up to the next conversion or the end. Each byte is
    // stored before it is tested; the line keeps room for that one more.
    char c;
    while (true) {
      if (n >= TAILLE_LIGNE - 1) reporter();
      const std::size_t fin = TAILLE_LIGNE - 1;
      while (n < fin) {
        c = *p;
        ligne[n] = c;
        if (c == '%' || c == '\0') break;
        ++n;
        ++p;
      }
      if (n < fin) break;
    }
    if (c == '\0') break;
    if (p[1] == 'd') {
      place(16);
      const auto r = std::to_chars(ligne + n, ligne + TAILLE_LIGNE, va_arg(args, int));
      n = static_cast<std::size_t>(r.ptr - ligne);
      p += 2;
    } else if (p[1] == '.' && p[2] == '2' && p[3] == 'f') {
      place(TAILLE_DEUX_DECIMALES_DOUBLE);
      n += ecrireReel(ligne + n, va_arg(args, double));
      p += 4;
    } else if (p[1] == 's') {
      const char* texte = va_arg(args, const char*);
      if (texte == nullptr) texte = "(null)";
      const std::size_t taille = std::strlen(texte);
      place(taille);
      if (taille > TAILLE_LIGNE) {
        long_.append(texte, taille);
      } else {
        std::copy_n(texte, taille, ligne + n);
        n += taille;
      }
      p += 2;
    } else if (p[1] == '%') {
      place(1);
      ligne[n++] = '%';
      p += 2;
    } else {
      reporter();
      ajouterVsnprintf(long_, p, args);
      break;
    }
  }
  if (long_.empty()) {
    ecrire(flux, std::string_view(ligne, n));
  } else {
    reporter();
    ecrire(flux, long_);
  }
}

void Console::imprimer(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ecrireFormat(Flux::Sortie, format, args);
  va_end(args);
}

void Console::imprimerErreur(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ecrireFormat(Flux::Erreur, format, args);
  va_end(args);
}

void Console::signalerErreurSysteme(const char* texte, int erreur) {
  imprimerErreur("%s: %s\n", texte, std::strerror(erreur));
}

// ---------------------------------------------------------------- input

bool Console::remplir() {
  if (finAtteinte_) return false;
  if (debut_ > 0) {
    std::memmove(tampon_.data(), tampon_.data() + debut_, fin_ - debut_);
    fin_ -= debut_;
    debut_ = 0;
  }
  // The program may block here: everything printed must be visible first.
  vider();
  std::size_t n = entree_.lire(tampon_.data() + fin_, tampon_.size() - fin_);
  if (n == 0) {
    finAtteinte_ = true;
    return false;
  }
  fin_ += n;
  return true;
}

int Console::voir(std::size_t decalage) {
  while (fin_ - debut_ <= decalage) {
    if (!remplir()) return -1;
  }
  return static_cast<unsigned char>(tampon_[debut_ + decalage]);
}

void Console::sauterBlancs() {
  while (estBlanc(voir(0))) avancer(1);
  if (voir(0) < 0) throw FinDeSaisie{};
}

void Console::purgerLigne() {
  while (true) {
    int c = voir(0);
    if (c < 0) throw FinDeSaisie{};
    avancer(1);
    if (c == '\n') return;
  }
}

bool Console::lireLigne(std::string& ligne, std::size_t plafond) {
  ligne.clear();
  bool lu = false;
  while (true) {
    const int c = voir(0);
    if (c < 0) return lu;
    lu = true;
    avancer(1);
    if (c == '\n') break;
    if (ligne.size() < plafond) ligne.push_back(static_cast<char>(c));
  }
  if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
  return true;
}

bool Console::lireEntier(int& valeur) {
  sauterBlancs();
  std::size_t k = estSigne(voir(0)) ? 1 : 0;
  if (!estChiffre(voir(k))) {
    if (voir(k) < 0) throw FinDeSaisie{};  // a lone sign, then the end
    return false;
  }
  const bool negatif = k == 1 && voir(0) == '-';
  avancer(k);
  // Accumulate as a negative number, which also holds INT_MIN; saturate.
  constexpr int MIN = std::numeric_limits<int>::min();
  int acc = 0;
  bool sature = false;
  while (estChiffre(voir(0))) {
    int chiffre = voir(0) - '0';
    avancer(1);
    if (sature) continue;
    if (acc < (MIN + chiffre) / 10) {
      sature = true;
    } else {
      acc = acc * 10 - chiffre;
    }
  }
  if (negatif) {
    valeur = sature ? MIN : acc;
  } else {
    valeur = (sature || acc == MIN) ? std::numeric_limits<int>::max() : -acc;
  }
  return true;
}

bool Console::lireJetonReel() {
  sauterBlancs();
  std::size_t n = 0;
  std::size_t k = estSigne(voir(0)) ? 1 : 0;
  const int c = voir(k);
  if (estChiffre(c) || (estSeparateur(c) && estChiffre(voir(k + 1)))) {
    if (k == 1 && voir(0) == '-') jeton_[n++] = '-';
    avancer(k);
    // The digits kept, read as an integer, times ten to `exposant`. Counting
    // one per digit cannot overflow in any input a session could receive.
    std::size_t gardes = 0;
    long long exposant = 0;
    bool resteNonNul = false;
    auto prendre = [&](bool fraction) {
      while (estChiffre(voir(0))) {
        const char chiffre = static_cast<char>(voir(0));
        avancer(1);
        if (gardes == 0 && chiffre == '0') {  // a leading zero
          if (fraction) --exposant;
        } else if (gardes < CHIFFRES_GARDES) {
          jeton_[n++] = chiffre;
          ++gardes;
          if (fraction) --exposant;
        } else {
          if (!fraction) ++exposant;
          if (chiffre != '0') resteNonNul = true;
        }
      }
    };
    prendre(false);
    if (estSeparateur(voir(0))) {
      avancer(1);
      prendre(true);
    }
    if (voir(0) == 'e' || voir(0) == 'E') {
      std::size_t j = estSigne(voir(1)) ? 2 : 1;
      if (estChiffre(voir(j))) {
        const bool negatif = j == 2 && voir(1) == '-';
        avancer(j);
        // Saturates far beyond where every value is 0 or infinite.
        constexpr long long PLAFOND = 1'000'000'000'000'000LL;
        long long e = 0;
        while (estChiffre(voir(0))) {
          if (e < PLAFOND) e = e * 10 + (voir(0) - '0');
          avancer(1);
        }
        exposant += negatif ? -e : e;
      }
    }
    if (gardes == 0) {
      jeton_[n++] = '0';
      exposant = 0;
    } else if (resteNonNul) {
      // One more non-zero digit below the kept ones: the value lies strictly
      // between two kept-digit values, as the whole text did.
      jeton_[n++] = '1';
      --exposant;
    }
    // At most 801 digits: beyond this range every value is 0 or infinite.
    constexpr long long EXPOSANT_MAX = 100'000;
    exposant = std::clamp(exposant, -EXPOSANT_MAX, EXPOSANT_MAX);
    jeton_[n++] = 'e';
    n = static_cast<std::size_t>(
        std::to_chars(jeton_.data() + n, jeton_.data() + jeton_.size() - 1, exposant).ptr -
        jeton_.data());
    jeton_[n] = '\0';
    return true;
  }
  if (estSeparateur(c)) {
    if (voir(k + 1) < 0) throw FinDeSaisie{};
    return false;
  }
  // inf, infinity, nan, in any case.
  const std::string_view mot = (minuscule(c) == 'n') ? "nan" : "infinity";
  std::size_t m = 0;
  while (m < mot.size() && minuscule(voir(k + m)) == mot[m]) ++m;
  std::size_t pris = 0;
  if (m == mot.size()) {
    pris = m;
  } else if (mot.size() == 8 && m >= 3) {
    pris = 3;
  } else {
    if (voir(k + m) < 0) throw FinDeSaisie{};  // a partial word, then the end
    return false;
  }
  for (std::size_t i = 0; i < k + pris; ++i) jeton_[n++] = static_cast<char>(voir(i));
  jeton_[n] = '\0';
  avancer(k + pris);
  return true;
}

namespace {

// The value of a token of lireJetonReel, as strtof and strtod (scanf's "%f"
// and "%lf") give it. Its digits and exponent go to std::from_chars, which
// rounds the same; the words, and a value out of range (left unset by
// from_chars, where strtof gives an infinity or a zero), go to strtof.
template <class T>
T valeurDuJeton(const char* jeton) {
  const bool chiffres = estChiffre(jeton[0]) || (jeton[0] == '-' && estChiffre(jeton[1]));
  if (chiffres) [[likely]] {
    T valeur{};
    const auto r = std::from_chars(jeton, jeton + std::strlen(jeton), valeur);
    if (r.ec == std::errc{}) return valeur;
  }
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(jeton, nullptr);
  } else {
    return std::strtod(jeton, nullptr);
  }
}

}  // namespace

bool Console::lireReel(float& valeur) {
  if (!lireJetonReel()) return false;
  valeur = valeurDuJeton<float>(jeton_.data());
  return true;
}

bool Console::lireDouble(double& valeur) {
  if (!lireJetonReel()) return false;
  valeur = valeurDuJeton<double>(jeton_.data());
  return true;
}

void Console::lireMot(std::string& mot) {
  sauterBlancs();
  mot.clear();
  while (true) {
    int c = voir(0);
    if (c < 0 || estBlanc(c)) return;
    // Past the bound the word is still consumed whole, but only its first
    // LONGUEUR_MAX_MOT + 1 bytes are held: enough to know it is too long.
    if (mot.size() <= LONGUEUR_MAX_MOT) mot.push_back(static_cast<char>(c));
    avancer(1);
  }
}

void Console::lireMotSecret(std::string& mot) {
  if (!entree_.estTerminal()) {
    lireMot(mot);
    return;
  }
  // Echo comes back even when the input ends inside the read.
  struct Masque {
    Entree& entree;
    explicit Masque(Entree& e) : entree(e) { entree.masquerEcho(true); }
    ~Masque() { entree.masquerEcho(false); }
  };
  {
    Masque masque(entree_);
    lireMot(mot);
  }
  ecrire("\n");
}
