// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built program run as a separate process under conditions a session in
// memory cannot show: another user, a closed output, a file-size limit, a
// command in front of it (strace), endless input.

#include <filesystem>
#include <string>
#include <vector>

namespace essai {

struct Lancement {
  // Typed first, then `motif` `repetitions` times, then `fin`, then the end
  // of input; all written beside the reading, so no pipe stalls.
  std::string saisie;
  std::string motif;
  std::size_t repetitions = 0;
  std::string fin;
  // Standard output and error on a pipe whose reading end is already closed.
  bool sortieFermee = false;
  // When the tests run as root, the program runs as `nobody` (the directory
  // is handed over to it first), so that permissions apply.
  bool commeAutre = false;
  // RLIMIT_FSIZE of the program when not 0.
  unsigned long limiteFichier = 0;
  // A command run in front of the program, which it then starts.
  std::vector<std::string> devant;
  // When not 0, `saisie` is typed a line at a time, each line after a pause
  // of up to that many microseconds drawn from `graine`: sessions run
  // together then interleave in ever different orders.
  unsigned lenteurUs = 0;
  unsigned graine = 0;
  // When not 0, the program is killed once it has run that many seconds, so
  // that a program that hangs fails its test instead of stopping the suite.
  unsigned delaiMaxSecondes = 0;
};

struct Issue {
  std::string combine;    // standard output and error, as one pipe carried them
  int statut = -1;        // exit status, or -1 when ended by a signal
  int signal = 0;         // the signal that ended it
  long memoireMaxKo = 0;  // peak resident size
  bool depasse = false;   // killed at Lancement::delaiMaxSecondes
};

Issue lancerProgramme(const std::filesystem::path& dossier, const Lancement& lancement);

// The bound on the program's peak resident size, whatever its data.
inline constexpr long LIMITE_MEMOIRE_KO = 64 * 1024;

// Checks the peak resident size of the program that ran against the bound;
// not under AddressSanitizer, whose shadow memory and quarantine are no
// measure of it.
void verifierMemoire(const Issue& r);

// The built program running in `dossier` while the test types into it and
// watches what it prints (standard output and error on one pipe): a session
// left open while others run.
class SessionEnCours {
 public:
  // `binaire` (the built drive when null) run with `arguments`.
  explicit SessionEnCours(const std::filesystem::path& dossier,
                          const std::vector<std::string>& arguments = {},
                          const char* binaire = nullptr);
  ~SessionEnCours();
  SessionEnCours(const SessionEnCours&) = delete;
  SessionEnCours& operator=(const SessionEnCours&) = delete;

  void taper(const std::string& texte);
  // Sends `signal` to the program.
  void interrompre(int signal);
  int pid() const { return pid_; }
  // Waits until the program prints `texte` (after what the previous wait
  // found); false when it ends or a minute passes first.
  bool attendre(const std::string& texte);
  // Ends the input, waits for the program to end and gives what it printed.
  Issue finir();

 private:
  int pid_ = -1;
  int entree_ = -1;
  int sortie_ = -1;
  std::string recu_;
  std::size_t vu_ = 0;  // where the previous wait's text ended
};

// Whether strace can trace the program here (installed, and ptrace allowed).
bool straceDisponible();

}  // namespace essai
