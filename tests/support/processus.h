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
};

struct Issue {
  std::string combine;    // standard output and error, as one pipe carried them
  int statut = -1;        // exit status, or -1 when ended by a signal
  int signal = 0;         // the signal that ended it
  long memoireMaxKo = 0;  // peak resident size
};

Issue lancerProgramme(const std::filesystem::path& dossier, const Lancement& lancement);

// Whether strace can trace the program here (installed, and ptrace allowed).
bool straceDisponible();

}  // namespace essai
