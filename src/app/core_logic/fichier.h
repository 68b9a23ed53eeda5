#pragma once
// Safe writing of the data files and the lock that keeps one session at a
// time on the data directory.

#include <cstdio>
#include <string>
#include <string_view>

class Console;

// What the replaced file's permissions become: kept as they were, or always
// `mode` (a secret must not stay readable because an older copy was).
enum class Droits { Conserver, Imposer };

// Replaces the file at `chemin` with `contenu` so that the file is either
// wholly the old one or wholly the new one, even after a crash. A new file
// gets `mode` less the umask. On failure the old file is untouched and errno
// tells why.
bool ecrireFichierAtomique(const std::string& chemin, std::string_view contenu,
                           unsigned mode = 0666, Droits droits = Droits::Conserver);

// Copies `chemin` to `chemin`.bak atomically and says so on standard error.
bool conserverAncienFichier(Console& console, const std::string& chemin);

// Saves a table's file: keeps the old file as a backup first when the table
// was only partly loaded, then replaces it atomically. False on any failure,
// with errno telling why; the caller reports it.
bool remplacerFichierDonnees(Console& console, const std::string& chemin, std::string_view contenu,
                             bool conserverAncien);

// Classifies a record read with fscanf that did not convert all its fields:
// true for a clean end (nothing but white space was left), false for an
// unreadable record, which is then reported on standard error.
bool finPropre(Console& console, std::FILE* fichier, int lus, const char* chemin, int numero);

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
