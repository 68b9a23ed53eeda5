// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a session's data lives. The screens and the reports reach the
// catalogue, the register, the journals and the password through this
// interface only; each storage (text files, a database) implements it in a
// folder of its own.
//
// A session opens (as a customer, or as the manager), loads what it shows
// once and works on what it loaded. Nothing a session writes comes from what
// it loaded earlier than its hold: a customer's visit starts from its row as
// stored once held, and its checkout moves the pot as stored when it is
// saved; the manager's save is two lists of changes, to the catalogue and
// to the register. Other sessions may run meanwhile; a storage applies each
// save to the data as stored at that moment.
//
// Every operation gives a Resultat; `signaler` (resultat.h) prints its text.
// What a load meets on the way (a record that cannot be read, a full table,
// a backup kept) is printed by the storage on the session's console as it
// happens, as the program always did.

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/client.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fusion_catalogue.h"
#include "app/core_logic/fusion_registre.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/libelles.h"
#include "app/core_logic/tables.h"
#include "app/stockage/horloge.h"
#include "app/stockage/resultat.h"

class Console;

// Where a checkout's save stands. The record is tried once; the pot may be
// tried again after a failure (the customer is asked).
struct Encaissement {
  bool venteTentee = false;
  Resultat vente;     // the record in the sales journal
  Resultat cagnotte;  // the customer's pot
  // The pot stored now cannot pay what the visit deducted (another till
  // spent it while this one's hold was lost): nothing was recorded.
  bool cagnotteChangee = false;
};

// An unfinished checkout found at a session's start and completed: its
// journal record says the customer paid, the register still shows the pot
// from before (a crash, a failed save given up).
struct Reprise {
  int sequence = 0;  // the sale's, in the journal
  int numeroClient = 0;
  bool correction = false;  // the record is a CORRECTION, not a sale
  Resultat cagnotte;        // the sale's pot written into the register
  Resultat vente;           // the record of the completion
};

// The two chained journals.
enum class TypeJournal { Ventes, Evenements };

// Receives a journal's lines in order, as they are read.
class VisiteurJournal {
 public:
  // A complete line without its newline; `tropLongue` for one longer than
  // LIGNE_MAX (core_logic/enregistrement.h), whose text is then not kept
  // (empty). False stops the reading there.
  virtual bool ligne(std::string_view texte, bool tropLongue) = 0;

 protected:
  ~VisiteurJournal() = default;
};

// The pieces of a shop's data that texts and events name.
enum class Donnee {
  Articles,
  Clients,
  MotDePasse,
  Journal,
  JournalPartiel,  // where an unfinished last line of the journal is moved
  Evenements,
  EvenementsPartiel,
  ClePublique,
};

class Stockage {
 public:
  virtual ~Stockage() = default;

  // ---- sessions. A hold lasts as long as the storage object (or the process).

  // A customer session starts (before its number is known).
  virtual Resultat ouvrirSessionClient() = 0;
  // Customer `numero` is held by this session from now on: the customer's
  // own session once the number is accepted, or the manager's before it
  // deletes that customer. Occupe when another session holds it.
  virtual Resultat prendreClient(int numero) = 0;
  // The manager logged in; Occupe when another manager session runs.
  virtual Resultat ouvrirSessionResponsable() = 0;
  // Lets go of a customer this session took and no longer needs.
  virtual void libererClient(int numero) = 0;
  // Right after a customer's or the manager's session opened: the days
  // before today are closed in the sales journal (the closures a record
  // owes, journal.h), under its lock, without waiting for the next sale.
  // Says nothing on the screen: the next sale tells what stopped it.
  virtual Resultat cloturerJournees() { return Resultat::reussi(); }

  // ---- data

  // Right after the interface's choice: the first record of the sales
  // journal found altered on the way this session reads it, or 0. Never
  // waits for the journal.
  virtual int examinerJournal() { return 0; }

  // The catalogue and the register as stored now (the manager's session). A
  // failure means the session must stop without saving anything (its text
  // already printed: `signale`).
  virtual Resultat charger(TableArticles& articles, TableClients& clients) = 0;
  // A customer session's load: the catalogue as stored now (the visit buys
  // at its prices), and whether the register holds no customer at all.
  // Fails as charger does.
  virtual Resultat chargerPourClient(TableArticles& articles, bool& registreVide) = 0;
  // Customer `numero`'s first row as stored now; Absent when the register
  // holds none. Asked again once the customer is held, it is the row the
  // visit starts from.
  virtual Resultat lireClient(int numero, LigneClient& ligne) = 0;

  // Completes the unfinished checkouts this session may: customer `numero`'s
  // (held), or with `numero` < 0 those of every customer in no session (the
  // manager's, right after the login). Each completed pot is set in
  // `clients` too. A failed completion is the list's last: the session must
  // stop. One Occupe with no sequence says the journal could not be read
  // for another process holding it: nothing could be judged.
  virtual std::vector<Reprise> reprendre(int numero, TableClients& clients) = 0;

  // The checkout of the held customer `vente.numeroClient`: appends the
  // journal's record of `vente` and `panier` (dated by the clock), then sets
  // that customer's pot to what cagnotte_a_enregistrer (core_logic/caisse.h)
  // gives from the pot as stored now, every other customer as stored now;
  // where the stored pot is not the one the visit started from, the record
  // says the stored one and the pot that follows from it. Called again after
  // a failed pot, it tries the pot only. A customer no longer in the
  // register makes the pot Absent.
  virtual void encaisser(const Vente& vente, const Panier& panier, Encaissement& etat) = 0;
  // The record, first, where it is written apart from the pot, so that its
  // failure is told before anything the pot's save prints; `encaisser` then
  // tries the pot only. A storage may save the pot here too, the record
  // committed before it, and leave `encaisser` to tell what that save
  // printed. A storage that commits both together does nothing here.
  virtual void inscrire(const Vente& /*vente*/, const Panier& /*panier*/, Encaissement& /*etat*/) {}
  // The customer gave up saving the pot: the journal records that too.
  virtual Resultat renoncer(const Vente& vente, const Panier& panier) = 0;

  // The manager's save, in two parts reported on their own: the session's
  // changes applied to the catalogue as stored now (fusion_catalogue.h: an
  // article another session added is kept), then to the register as stored
  // now (the pots are never taken from the manager's tables, so a payment
  // made meanwhile is kept). Called in that order, the register's right
  // after the catalogue's: together they wait for other sessions no longer
  // than one save does.
  virtual Resultat enregistrerCatalogue(const ModificationsCatalogue& modifications) = 0;
  virtual Resultat enregistrerRegistre(const ModificationsRegistre& modifications) = 0;
  // Whether the two parts are one transaction, committed by the register's
  // save: the catalogue is then saved only when the register is.
  virtual bool enregistrementsLies() const { return false; }

  // The articles' names and VAT rates and the shop's particulars
  // (core_logic/libelles.h), as stored now; empty ones (every article
  // "Article N" at the default rate) where none are stored yet.
  virtual Resultat chargerLibelles(Libelles& libelles, Boutique& boutique) {
    libelles = {};
    boutique = {};
    return Resultat::reussi();
  }

  // An import: the whole catalogue and the names replaced together, in one
  // step (after a crash, the next session finds both old or both new). The
  // caller holds the manager's session. A storage that cannot says so.
  virtual Resultat remplacerCatalogue(const TableArticles& /*articles*/,
                                      const Libelles& /*libelles*/) {
    return Resultat::es(ENOTSUP);
  }

  // ---- the journals, line by line (their formats: core_logic/journal.h,
  // evenements.h), for the reports: each complete line is handed to
  // `visiteur` as it is read, so memory stays flat whatever their length.
  // `incomplete` receives the length of an unfinished last line (a write a
  // crash cut short), handed to no one; 0 when there is none. Absent when
  // the journal holds nothing yet; a failure on the way (the lines before
  // it were handed out) is EntreeSortie with its cause, or `signale`.
  virtual Resultat lireJournal(TypeJournal journal, VisiteurJournal& visiteur,
                               unsigned long long& incomplete) = 0;
  // The same lines from the last complete one back to the first, for the
  // look-ups of a session's start (a customer's last record, the events
  // since), which stop near the end as a rule. A storage that cannot says so.
  virtual Resultat lireJournalALEnvers(TypeJournal /*journal*/, VisiteurJournal& /*visiteur*/) {
    return Resultat::es(ENOTSUP);
  }
  // The public key that verifies the closures' signatures (core_logic/
  // signature.h), as its PEM text; Absent when the shop has none.
  virtual Resultat lireClePublique(std::string& texte) = 0;

  // What the shop calls a piece of its data in the texts it prints and in
  // the events it logs: the files' names, which the database keeps too.
  virtual const char* nom(Donnee donnee) const;

  // ---- the manager's password: the shifted word and its shift.
  // Illisible when it cannot be read or holds no word and number.
  virtual Resultat lireMotDePasse(std::string& chiffre, int& decalage) = 0;
  virtual Resultat enregistrerMotDePasse(const std::string& chiffre, int decalage) = 0;

  // ---- the events log (core_logic/evenements.h): appended at `quand`, never
  // earlier than the last event; says nothing on the screen. False when it
  // could not be written.
  virtual bool ajouterEvenements(const std::vector<Evenement>& evenements, std::time_t quand) = 0;

  // ---- the session's clock.
  virtual Horloge& horloge() = 0;
};

// Tells what `reprises` did on standard error; false when one could not be
// completed, the session then stopping without anything more.
bool annoncerReprises(Console& console, const std::vector<Reprise>& reprises);
