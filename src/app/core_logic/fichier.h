#pragma once
// Safe writing of the data files and the lock that keeps one session at a
// time on the data directory.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/console/console.h"
#include "app/core_logic/tables.h"

// What the replaced file's permissions become: kept as they were, or always
// `mode` (a secret must not stay readable because an older copy was).
enum class Droits { Conserver, Imposer };

// Replaces the file at `chemin` with `contenu` so that the file is either
// wholly the old one or wholly the new one, even after a crash. A new file
// gets `mode` less the umask. On failure the old file is untouched and errno
// tells why.
bool ecrireFichierAtomique(const std::string& chemin, std::string_view contenu,
                           unsigned mode = 0666, Droits droits = Droits::Conserver);

// Saves a table's file: keeps the old file as a backup first when the table
// was only partly loaded, then replaces it atomically. False on any failure,
// with errno telling why; the caller reports it.
bool remplacerFichierDonnees(Console& console, const std::string& chemin, std::string_view contenu,
                             bool conserverAncien);

// Classifies a record read with fscanf that did not convert all its fields:
// true for a clean end (nothing but white space was left), false for an
// unreadable record, which is then reported on standard error.
bool finPropre(Console& console, std::FILE* fichier, int lus, const char* chemin, int numero);

// Loads a table's records from `chemin`. `lire(fichier)` converts one record
// into its temporaries and returns what fscanf returned; `ranger(ligne)`
// stores them in that row. Reading stops at the end of the file, at an
// unreadable record (reported) or at a record past `capacite` ("Tableau
// plein"); `tronquee` tells whether the file was cut short. Returns the rows
// read, or -1 after the perror line when the file cannot be opened.
template <class Lire, class Ranger>
int chargerEnregistrements(Console& console, const char* chemin, int champs, int capacite,
                           bool& tronquee, Lire lire, Ranger ranger) {
  tronquee = false;
  std::FILE* fichier = std::fopen(chemin, "r");
  if (fichier == nullptr) {
    console.signalerErreurSysteme("fopen", errno);
    return -1;
  }
  const int limite = std::clamp(capacite, 0, TAILLE_MAX);
  int n = 0;
  while (true) {
    const int lus = lire(fichier);
    // Conversion comes before capacity: a bad record after a full table is
    // reported as unreadable.
    if (lus != champs) {
      tronquee = !finPropre(console, fichier, lus, chemin, n + 1);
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
  std::fclose(fichier);
  return n;
}

// Saves rows 0 to `nb` - 1, each written by `formater(ligne, tampon, taille)`
// as snprintf does, through remplacerFichierDonnees.
template <class Formater>
bool sauvegarderEnregistrements(Console& console, const char* chemin, int nb, bool tronquee,
                                Formater formater) {
  std::string contenu;
  char tampon[256];
  for (int i = 0; i < std::clamp(nb, 0, TAILLE_MAX); ++i) {
    const int n = formater(i, tampon, sizeof tampon);
    if (n > 0) contenu.append(tampon, std::min(static_cast<std::size_t>(n), sizeof tampon - 1));
  }
  return remplacerFichierDonnees(console, chemin, contenu, tronquee);
}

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
