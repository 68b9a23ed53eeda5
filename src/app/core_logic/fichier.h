#pragma once
// Safe writing of the data files and the lock that keeps one session at a
// time on the data directory.

#include <string>
#include <string_view>

class Console;

// Replaces the file at `chemin` with `contenu` so that the file is either
// wholly the old one or wholly the new one, even after a crash. A new file
// gets `modeNouveau` less the umask; an existing one keeps its permissions.
// On failure the old file is untouched and errno tells why.
bool ecrireFichierAtomique(const std::string& chemin, std::string_view contenu,
                           unsigned modeNouveau = 0666);

// Copies `chemin` to `chemin`.bak atomically and says so on standard error.
bool conserverAncienFichier(Console& console, const std::string& chemin);

// The exclusive lock on the data directory, held while the object lives.
class VerrouDonnees {
 public:
  VerrouDonnees() = default;
  ~VerrouDonnees();
  VerrouDonnees(const VerrouDonnees&) = delete;
  VerrouDonnees& operator=(const VerrouDonnees&) = delete;

  // False only when another session holds the lock (after printing so).
  // Any other failure, a missing directory say, lets the session go on.
  bool prendre(Console& console);

 private:
  int fd_ = -1;
};
