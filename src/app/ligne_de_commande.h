// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: parsed once at start, before anything is read or
// written, then carried out by main.

#include <vector>

#include "app/core_logic/journal.h"
#include "app/interface/commande_rapport_z.h"
#include "app/interface/commande_ticket.h"
#include "app/rapports/rapports.h"

class Console;
class SortieFd;

// Exit status of a command line that cannot be carried out.
inline constexpr int STATUT_USAGE = 2;

struct LigneDeCommande {
  enum class Action {
    Session,
    Aide,
    Version,
    Erreur,
    Journal,
    Initialiser,
    InitialiserBase,
    Exporter,
    Evenements,
    CreerCle,
    Ticket,
    Archiver,
    VerifierArchive,
    ImporterCatalogue,
    ExporterCatalogue,
    Corriger,
    RapportZ,
    RapportX,
  };
  Action action = Action::Session;

  // -C DIR, in the order given; each one relative to the one before.
  std::vector<const char*> repertoires;

  // -j, --journal, --evenements and the choices of their reports.
  OptionsJournal journal;

  // --ticket and the choices of its print (--largeur, --format, --imprimante).
  OptionsTicket ticket;
  // --rapport-z=AAAA-MM-JJ, --rapport-x: printed with the same choices.
  OptionsRapportJour rapportJour;

  // --creer-cle: where the private key goes.
  const char* fichierCle = nullptr;

  // --base=URI: the PostgreSQL database (a libpq connection string); null
  // for the text files, unless DRIVE_BASE names one (baseDemandee).
  const char* base = nullptr;
  // Each --base's value as parsed, pointing into argv, and the option's own
  // word when the value came as the next one: hidden from the visible
  // command line, left out of drive-base's.
  std::vector<const char*> valeursBase;
  std::vector<const char*> motsBase;
  // --exporter=DIR: where the database's files are written.
  const char* exporter = nullptr;

  // --archiver=PERIODE (AAAA or AAAA-MM), --vers=DIR (where the archive
  // goes), --verifier-archive=FICHIER.
  const char* periodeArchive = nullptr;
  const char* versArchive = nullptr;
  const char* fichierArchive = nullptr;
  // --importer-catalogue, --exporter-catalogue: the spreadsheet.
  const char* fichierCatalogue = nullptr;
  // --corriger=N: the sale a counter-entry corrects.
  int venteACorriger = 0;

  // A new option adds its field here, an entry in the option table and a
  // line in the help text (ligne_de_commande.cpp).

  // For Action::Erreur: the complete diagnostic, ready for standard error.
  char erreur[256] = {};
};

// Parses argv with getopt_long; reads nothing and touches no file.
LigneDeCommande analyserLigneDeCommande(int argc, char* argv[]);

void afficherAide(Console& console);
void afficherVersion(Console& console);

// After a command that only writes a text: flushes and closes standard
// output `sortie`; 0, or 1 after saying on standard error why the text could
// not be written whole ("drive: erreur d'écriture : ...").
int terminerTexte(Console& console, SortieFd& sortie);

// Enters the -C directories; false (after printing why) when one cannot be.
bool entrerDansRepertoires(Console& console, const LigneDeCommande& ligne);

// The database named by --base, else by DRIVE_BASE when set and not empty;
// null for the text files.
const char* baseDemandee(const LigneDeCommande& ligne, const char* valeurDriveBase);

// Whether the action needs a database and none is named: then the diagnostic
// is printed and STATUT_USAGE is the exit status.
bool baseManquante(Console& console, const LigneDeCommande& ligne, const char* base);

// Overwrites the password of every --base value in argv's own memory, so
// that the process's visible command line (ps, /proc) no longer shows it, as
// database clients do. The values must have been copied first.
void cacherMotsDePasse(int argc, char* argv[], const LigneDeCommande& ligne);

// In the program without the database: runs drive-base, installed beside this
// program, with the same arguments but --base, and the connection string
// `base` in its environment (DRIVE_BASE): another user's ps never sees it.
// Returns only when it cannot be started, after saying why, with the exit
// status to end with.
int lancerProgrammeBase(Console& console, int argc, char* argv[], const LigneDeCommande& ligne,
                        const char* base);

// NO_COLOR asks for plain text when set and not empty.
bool couleursRefusees(const char* valeurNoColor);
