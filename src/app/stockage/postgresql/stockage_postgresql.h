// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The storage in a PostgreSQL database (schema.h): the same sessions as on
// the text files, for tills on several machines.
//
// Holds are advisory locks of the session's connection, so a till that dies
// holds nothing once the server drops its connection. A checkout is one
// transaction: the customer's row and the journal's record, chained under the
// lock of the journal's end. The manager's save is one transaction applying
// the catalogue and the session's changes to the register. A transaction the
// server gives up (a serialization failure, a deadlock) is run again; a lost
// connection fails the save, and the next try connects again and takes the
// holds again first. Each transaction is named, so one whose commit was lost
// with the connection is never applied twice.

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core_logic/chaine_evenements.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signeur.h"
#include "app/stockage/postgresql/connexion.h"
#include "app/stockage/stockage.h"

class Console;

class StockagePostgresql final : public Stockage {
 public:
  // Nothing is connected before the session first needs its data.
  // `reglages`: the till and the records' signer, read once at start.
  StockagePostgresql(Console& console, Horloge& horloge, const char* uri,
                     ReglagesJournal reglages = {})
      : console_(console),
        horloge_(horloge),
        uri_(uri),
        reglages_(std::move(reglages)),
        signeur_(choisir_signeur(reglages_.cle, reglages_.signataire)),
        cleEvenements_(reglages_.cle) {}
  // Lets go of the session's holds before the connection closes.
  ~StockagePostgresql() override;
  StockagePostgresql(const StockagePostgresql&) = delete;
  StockagePostgresql& operator=(const StockagePostgresql&) = delete;

  Resultat ouvrirSessionClient() override;
  Resultat prendreClient(int numero) override;
  Resultat ouvrirSessionResponsable() override;
  void libererClient(int numero) override;
  // The closures owed, in one transaction under the lock of the journal's end.
  Resultat cloturerJournees() override;
  Resultat charger(TableArticles& articles, TableClients& clients) override;
  // The catalogue, and one question for the register: never its rows.
  Resultat chargerPourClient(TableArticles& articles, bool& registreVide) override;
  Resultat lireClient(int numero, LigneClient& ligne) override;
  // A checkout is one transaction: none is ever left half done.
  std::vector<Reprise> reprendre(int /*numero*/, TableClients& /*clients*/) override { return {}; }
  void encaisser(const Vente& vente, const Panier& panier, Encaissement& etat) override;
  Resultat renoncer(const Vente& vente, const Panier& panier) override;
  Resultat enregistrerCatalogue(const ModificationsCatalogue& modifications) override;
  Resultat enregistrerRegistre(const ModificationsRegistre& modifications) override;
  bool enregistrementsLies() const override { return true; }
  // The journal's rows through a cursor, in one snapshot, a batch at a time.
  Resultat lireJournal(TypeJournal journal, VisiteurJournal& visiteur,
                       unsigned long long& incomplete) override;
  Resultat lireJournalALEnvers(TypeJournal journal, VisiteurJournal& visiteur) override;
  Resultat lireClePublique(std::string& texte) override;
  Resultat chargerLibelles(Libelles& libelles, Boutique& boutique) override;
  Resultat remplacerCatalogue(const TableArticles& articles, const Libelles& libelles) override;
  Resultat lireMotDePasse(std::string& chiffre, int& decalage) override;
  Resultat enregistrerMotDePasse(const std::string& chiffre, int decalage) override;
  bool ajouterEvenements(const std::vector<Evenement>& evenements, std::time_t quand) override;
  Horloge& horloge() override { return horloge_; }
  // The bound on each exchange with the server (DELAI_REPONSE unless a test
  // shortens it).
  void delaiReponse(std::chrono::milliseconds delai) { connexion_.delai(delai); }

 private:
  // The session's first connection; false after printing why.
  bool ouvrir();
  // Before a save: a lost connection is made again and the holds are taken
  // again. The failure to report otherwise.
  Resultat retablir();
  // Tries the advisory lock (`classe`, `objet`) on this connection: 1 when
  // taken, 0 when another session holds it, -1 when the question failed.
  int essayerVerrou(int classe, int objet);
  // Runs `corps()` (false on a failed statement) in one transaction, again
  // when the server gave it up.
  template <class Corps>
  Resultat transaction(Corps corps);
  // One statement of a transaction; false, its state kept, on a failure.
  bool etape(const postgresql::Resultat& resultat);
  Resultat echec() const;
  // The catalogue by COPY into `articles`, inside the caller's transaction.
  bool lireCatalogue(TableArticles& articles, std::string& erreur);
  // The catalogue's changes from the `depuis`-th on, as statements on the
  // rows as stored now (the rule of fusion_catalogue.h).
  // The changes from `depuis` on, merged with the rows stored now.
  bool appliquerCatalogue(const ModificationsCatalogue& tout, std::size_t depuis);
  bool appliquerRegistre(const ModificationsRegistre& tout, std::size_t depuis);
  // Locks the end of the journal `nom` (its row in drive.tetes) and gives
  // the position of its last row and its last complete line (empty when
  // none). A line a crash left unfinished is first moved to `nom`.partiel;
  // `deplaces` gives its length, 0 when there was none.
  bool finDuJournal(const char* nom, long long& position, std::string& derniere,
                    std::size_t& deplaces);
  // Appends the record of `vente` under the lock of the journal's end.
  bool ajouterVente(const Vente& vente, const Panier& panier);
  // The whole sales journal read again through `verification`, in the
  // caller's transaction: the closures owed.
  bool relireJournal(VerificationJournal& verification);

  Console& console_;
  Horloge& horloge_;
  std::string uri_;
  ReglagesJournal reglages_;
  std::unique_ptr<Signeur> signeur_;
  CleEvenements cleEvenements_;
  postgresql::Connexion connexion_;
  bool ouverte_ = false;
  bool responsable_ = false;
  std::vector<int> clients_;  // the customers held
  bool tenus_ = true;         // the holds are on the current connection
  std::string etat_;          // the SQLSTATE of the last failed statement
  std::string messageEchec_;  // and the first line of its message
  bool valide_ = false;       // the transaction's last statement committed it too
  // The catalogue's changes to save with the register's, in one transaction.
  const ModificationsCatalogue* catalogue_ = nullptr;
  // The checkout in progress: its transaction's name, and whether it is done.
  std::string jetonVente_;
  // The manager's saves: their name, and how many changes they committed.
  std::string jetonResponsable_;
  long long appliquees_ = 0;
  // The same for the catalogue's changes, under a name of their own.
  std::string jetonCatalogue_;
  long long appliqueesCatalogue_ = 0;
  // A message a statement printed for the journal (a line moved aside),
  // shown once the transaction is committed.
  std::string avis_;
  // What the checkout's record leaves for the events log once committed (a
  // clock that went back), and the record's time.
  std::vector<Evenement> evenementsVente_;
  std::time_t quandVente_ = 0;
};
