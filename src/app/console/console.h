// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console: every byte the program reads from the user or prints goes
// through one Console, so a whole dialogue can be driven in memory by a test
// while the real program uses standard input, output and error.

#include <array>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/console/motif.h"

// Where the console reads from. lire() returns 0 only at the end of input.
class Entree {
 public:
  virtual ~Entree() = default;
  virtual std::size_t lire(char* tampon, std::size_t taille) = 0;
  // Only a terminal can hide what is typed; other inputs ignore this.
  virtual bool estTerminal() const { return false; }
  virtual void masquerEcho(bool /*masquer*/) {}
};

// Where the console writes to.
class Sortie {
 public:
  virtual ~Sortie() = default;
  virtual void ecrire(std::string_view texte) = 0;
};

// Standard input, output and error of the process (file descriptors).
class EntreeFd final : public Entree {
 public:
  explicit EntreeFd(int fd);
  ~EntreeFd() override;
  std::size_t lire(char* tampon, std::size_t taille) override;
  bool estTerminal() const override;
  void masquerEcho(bool masquer) override;

 private:
  int fd_;
  bool echoMasque_ = false;
  alignas(8) std::array<unsigned char, 128> reglages_{};  // the saved termios
};

class SortieFd final : public Sortie {
 public:
  explicit SortieFd(int fd) : fd_(fd) {}
  void ecrire(std::string_view texte) override;
  // The first write error (an errno value); 0 while every write succeeded.
  int erreur() const { return erreur_; }
  // Closes the descriptor; false, with erreur() set, when the system reports
  // an error (a write it had delayed, say).
  bool fermer();

 private:
  int fd_;
  int erreur_ = 0;
};

enum class Flux { Sortie, Erreur };

// The longest word the console holds whole, in bytes.
inline constexpr std::size_t LONGUEUR_MAX_MOT = 1 << 16;

// Thrown when standard input ends at a read or a discard; the program then
// stops without saving anything.
struct FinDeSaisie {};
// What the program then says on standard error.
inline constexpr std::string_view MESSAGE_FIN_DE_SAISIE =
    "\nFin de la saisie, le programme s'arrête sans enregistrer.\n";

// How a validated read answers a rejected value: the message (on its stream),
// the discard of the rest of the line (before or after the message), then the
// prompt again when `relance` is not empty (on standard output).
// `purgerApres` discards the rest of the line after an accepted value.
struct Lecture {
  std::string_view message;
  Flux flux = Flux::Sortie;
  bool purgerAvant = false;
  std::string_view relance = {};
  bool purgerApres = false;
};

class Console {
 public:
  Console(Entree& entree, Sortie& sortie, Sortie& erreur);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Output. Everything is buffered; switching streams and waiting for input
  // flush what is pending, so the bytes appear in the order printed.
  void ecrire(std::string_view texte) { ecrire(Flux::Sortie, texte); }
  void ecrireErreur(std::string_view texte) { ecrire(Flux::Erreur, texte); }
  void ecrire(Flux flux, std::string_view texte);
  void imprimer(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void imprimerErreur(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same for a format known at build time ("%d", "%.2f", "%s", "%%"),
  // written by code made for it: `imprimer<"%d\t %.2f\n">(reference, prix)`.
  template <motif::Texte T, class... V>
  [[gnu::always_inline]] void imprimer(const V&... valeurs) {
    ecrireLigne<T>(Flux::Sortie, valeurs...);
  }
  template <motif::Texte T, class... V>
  [[gnu::always_inline]] void imprimerErreur(const V&... valeurs) {
    ecrireLigne<T>(Flux::Erreur, valeurs...);
  }
  // What perror prints: "<texte>: <description of erreur>\n" on standard error.
  void signalerErreurSysteme(const char* texte, int erreur);
  void vider();
  // From now on, what goes to standard error is appended to `retenues`
  // instead, until called again with nullptr; the caller prints it later,
  // where it belongs in the dialogue.
  void retenirErreurs(std::string* retenues);
  // Leaves the colour sequences out of everything written from now on.
  void retirerCouleurs(bool retirer) { sansCouleur_ = retirer; }

  // Conversions, as "%d", "%f", "%lf" and "%s" read them. Each first skips
  // white space (newlines included). They return false when the next
  // character cannot start a value, which is then left in the input, and
  // throw FinDeSaisie when the input ends before a value. The two float
  // reads also take a comma as the decimal separator, and read a number of
  // any length to its correctly rounded value in bounded memory.
  bool lireEntier(int& valeur);
  bool lireReel(float& valeur);
  bool lireDouble(double& valeur);
  // A word longer than LONGUEUR_MAX_MOT bytes is consumed whole but held as
  // its first LONGUEUR_MAX_MOT + 1 bytes: it equals no shorter word.
  void lireMot(std::string& mot);
  // A word typed without echo when the input is a terminal.
  void lireMotSecret(std::string& mot);
  // Drops everything up to and including the next newline.
  void purgerLigne();
  // The rest of the current line, its newline (and a carriage return before
  // it) left out; past `plafond` bytes the rest is consumed but not held.
  // False at the end of the input when nothing was left on the line.
  bool lireLigne(std::string& ligne, std::size_t plafond);

  // The validated read: reads until a value converts and meets the bound.
  template <class T, class Borne>
  void lireValide(T& valeur, Borne borne, const Lecture& lecture) {
    while (true) {
      if (convertir(valeur) && borne(valeur)) {
        if (lecture.purgerApres) purgerLigne();
        return;
      }
      if (lecture.purgerAvant) purgerLigne();
      ecrire(lecture.flux, lecture.message);
      if (!lecture.purgerAvant) purgerLigne();
      if (!lecture.relance.empty()) ecrire(lecture.relance);
    }
  }

 private:
  bool convertir(int& v) { return lireEntier(v); }
  bool convertir(float& v) { return lireReel(v); }
  bool convertir(double& v) { return lireDouble(v); }

  // The character `decalage` places ahead, or -1 past the end of input.
  int voir(std::size_t decalage);
  void avancer(std::size_t n) { debut_ += n; }
  bool remplir();
  void sauterBlancs();
  // Takes a decimal number from the input into jeton_, rewritten as its
  // significant digits and a decimal exponent; false when none starts here.
  bool lireJetonReel();
  void ecrireFormat(Flux flux, const char* format, va_list args);

  // Room for `taille` bytes at the end of what is pending on `flux`, or
  // nullptr when the buffer cannot hold that much.
  char* reserver(Flux flux, std::size_t taille) {
    if (flux == fluxEnAttente_ && taille <= enAttente_.size() - nEnAttente_) [[likely]] {
      return enAttente_.data() + nEnAttente_;
    }
    return reserverApresVidage(flux, taille);
  }
  char* reserverApresVidage(Flux flux, std::size_t taille);
  // Keeps the bytes written from the reserved place up to `fin`.
  void garder(const char* fin, bool filtrer) {
    char* debut = enAttente_.data() + nEnAttente_;
    auto n = static_cast<std::size_t>(fin - debut);
    if (filtrer && sansCouleur_) n = retirerCouleurs(debut, n);
    nEnAttente_ += n;
    if (nEnAttente_ >= SEUIL_VIDAGE) vider();
  }
  // Takes the red, green and reset sequences out of the `n` bytes at
  // `texte`, in place; returns how many are left.
  static std::size_t retirerCouleurs(char* texte, std::size_t n);

  // Inlined into each screen: the line's writer is the code at its call.
  template <motif::Texte T, class... V>
  [[gnu::always_inline]] void ecrireLigne(Flux flux, const V&... valeurs) {
    using Ligne = motif::Ligne<T>;
    if constexpr (Ligne::BORNEE) {
      static_assert(Ligne::place(V{}...) <= SEUIL_VIDAGE, "a line fits the buffer");
      char* p = reserver(flux, Ligne::place(valeurs...));
      garder(Ligne::ecrire(p, valeurs...), Ligne::FILTRABLE);
    } else if (char* p = reserver(flux, Ligne::place(valeurs...))) {
      garder(Ligne::ecrire(p, valeurs...), Ligne::FILTRABLE);
    } else {
      ecrireLigneLongue<T>(flux, valeurs...);
    }
  }
  // A text value longer than the whole buffer: the line is built apart.
  template <motif::Texte T, class... V>
  [[gnu::noinline]] void ecrireLigneLongue(Flux flux, const V&... valeurs) {
    using Ligne = motif::Ligne<T>;
    std::string ligne(Ligne::place(valeurs...), '\0');
    ligne.resize(static_cast<std::size_t>(Ligne::ecrire(ligne.data(), valeurs...) - ligne.data()));
    ecrire(flux, ligne);
  }

  void envoyer(Flux flux, std::string_view texte);

  Entree& entree_;
  Sortie& sortie_;
  Sortie& erreur_;
  std::string* retenues_ = nullptr;

  // Flushed once it holds SEUIL_VIDAGE bytes, so that after every write at
  // least the other half is free. Left uninitialised like tampon_.
  static constexpr std::size_t SEUIL_VIDAGE = 1 << 15;
  std::array<char, 2 * SEUIL_VIDAGE> enAttente_;
  std::size_t nEnAttente_ = 0;
  Flux fluxEnAttente_ = Flux::Sortie;

  // Left uninitialised: only the bytes between debut_ and fin_ are ever read.
  std::array<char, 1 << 16> tampon_;
  std::size_t debut_ = 0;
  std::size_t fin_ = 0;
  bool finAtteinte_ = false;
  // Past this many significant digits a number keeps only whether the rest is
  // zero: more than any halfway point between two doubles has, so the value
  // still rounds exactly, and endless digits take no memory.
  static constexpr std::size_t CHIFFRES_GARDES = 800;
  // Sign, digits, the marker digit, "e", the exponent's sign and digits, the terminator.
  std::array<char, CHIFFRES_GARDES + 24> jeton_{};

  bool sansCouleur_ = false;
  // A text too long for the buffer, less its colours.
  std::string filtre_;
};
