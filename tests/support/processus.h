// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program run as a separate process, the one way the tests start one: the
// built program (or another) under conditions a session in memory cannot
// show: another user, a closed output, a file-size limit, a command in front
// of it (strace), endless input, a session left open while others run, a
// terminal.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace essai {

struct Lancement {
  // The working directory.
  std::filesystem::path dossier = ".";
  // After the program's name.
  std::vector<std::string> arguments = {};
  // "NOM=valeur", added; NO_COLOR and DRIVE_BASE are never inherited, each
  // test says whether it wants them.
  std::vector<std::string> environnement = {};
  // Typed first, then `motif` `repetitions` times, then `fin`, then the end
  // of input; all written beside the reading, so no pipe stalls.
  std::string saisie = {};
  std::string motif = {};
  std::size_t repetitions = 0;
  std::string fin = {};
  // When not 0, `saisie` is typed a line at a time, each line after a pause
  // of up to that many microseconds drawn from `graine`: sessions run
  // together then interleave in ever different orders.
  unsigned lenteurUs = 0;
  unsigned graine = 0;
  // Standard output and error on pipes of their own (Issue::sortie and
  // Issue::erreur) instead of one (Issue::combine).
  bool fluxSepares = false;
  // Standard output and error on a pipe whose reading end is already closed.
  bool sortieFermee = false;
  // Standard output to this file instead (/dev/full, say).
  std::string sortieVers = {};
  // When the tests run as root, the program runs as `nobody` (the directory
  // is handed over to it first), so that permissions apply.
  bool commeAutre = false;
  // RLIMIT_FSIZE of the program when not 0.
  unsigned long limiteFichier = 0;
  // A command run in front of the program, which it then starts.
  std::vector<std::string> devant = {};
  // When not 0, the program is killed once it has run that many seconds, so
  // that a program that hangs fails its test instead of stopping the suite.
  unsigned delaiMaxSecondes = 0;
  std::string binaire = DRIVE_BINAIRE;
};

struct Issue {
  std::string combine;    // standard output and error, as one pipe carried them
  std::string sortie;     // with Lancement::fluxSepares
  std::string erreur;     // with Lancement::fluxSepares
  int statut = -1;        // exit status, or -1 when ended by a signal
  int signal = 0;         // the signal that ended it
  long memoireMaxKo = 0;  // peak resident size
  bool depasse = false;   // killed at Lancement::delaiMaxSecondes
};

// A program running while the test types into it and watches what it
// prints. It types only what `taper` is given: the typed input and the time
// bound of Lancement are lancerProgramme's.
class Processus {
 public:
  explicit Processus(const Lancement& lancement);
  ~Processus();
  Processus(const Processus&) = delete;
  Processus& operator=(const Processus&) = delete;

  void taper(const std::string& texte);
  // Sends `signal` to the program.
  void interrompre(int signal);
  // The program's process id, to look at it from outside (/proc).
  int pid() const { return pid_; }
  // Waits until the program prints `texte` (after what the previous wait
  // found); false when it ends or a minute passes first.
  bool attendre(const std::string& texte);
  // Ends the input, waits for the program to end and gives what it printed.
  Issue finir();

 private:
  friend Issue lancerProgramme(const Lancement& lancement);
  // Reads what is there within `attenteMs` (-1: until something comes);
  // false once every pipe is closed.
  bool lirePlus(int attenteMs);
  void fermerEntree();

  bool fluxSepares_ = false;
  int pid_ = -1;
  int entree_ = -1;
  int tubes_[2] = {-1, -1};      // standard output (or both), standard error
  std::filesystem::path copie_;  // the program's copy for another user, if any
  Issue r_;
  std::size_t vu_ = 0;  // where the previous wait's text ended
};

// Runs the program to its end: types the input beside the reading, kills it
// at its time bound.
Issue lancerProgramme(const Lancement& lancement);

// The program with a pseudo-terminal as its standard input (its controlling
// terminal), for what only someone typing at a terminal meets: the echo, the
// stop signals typed, the prompts for a person. Standard output and error
// go to the terminal too (the screen is then what it shows, the echo of
// what is typed included, newlines as "\r\n"), or with
// `Lancement::fluxSepares` to one pipe of their own. Lancement's directory,
// arguments, environment and program apply; no core file is left.
class Terminal {
 public:
  explicit Terminal(const Lancement& lancement);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // A machine without pseudo-terminals cannot run these tests at all.
  bool sansTerminal() const { return maitre_ < 0; }
  bool pret() const { return maitre_ >= 0 && pid_ > 0; }
  // Reads until `texte` shows after what the previous wait found; false when
  // the program closes its output or ten quiet seconds pass first.
  bool attendre(std::string_view texte);
  void taper(std::string_view texte) const;
  void envoyer(int signal) const;
  // Whether the terminal echoes what is typed right now.
  bool echo() const;
  // Reads to the program's end (killed after ten quiet seconds); gives its
  // exit status, -1 when a signal ended it.
  int finir();

  std::string ecran;
  int signalDeFin = 0;  // the signal that ended the program, after finir()

 private:
  // 1 when something was read, 0 when the output closed, -1 after ten quiet
  // seconds.
  int lirePlus();

  int maitre_ = -1;
  int sortie_ = -1;  // where the screen is read: the terminal or the pipe
  int pid_ = -1;
  bool fini_ = false;
  std::size_t vu_ = 0;
};

// The bound on the program's peak resident size, whatever its data.
inline constexpr long LIMITE_MEMOIRE_KO = 64L * 1024;

// Checks the peak resident size of the program that ran against the bound;
// not under AddressSanitizer, whose shadow memory and quarantine are no
// measure of it.
void verifierMemoire(const Issue& r);

// Whether strace can trace the program here (installed, and ptrace allowed).
bool straceDisponible();

}  // namespace essai
