// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The storage in the text files of a data directory (the program's is
// donnee/ under the working directory), through a disk: articles.txt, client.txt, mdp.txt and
// journal.txt, in the formats that core_logic reads and writes, each replaced atomically. Several
// sessions share them: holds and a short write lock (verrous.h), and every save applied to the file
// as stored at that moment.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "app/core_logic/fichier.h"
#include "app/disque/disque.h"
#include "app/disque/racine.h"
#include "app/stockage/stockage.h"
#include "app/stockage/texte/reprise.h"
#include "app/stockage/texte/verrous.h"

class Console;

class StockageTexte final : public Stockage {
 public:
  // `console` receives what the files' readers and writers report on the way.
  // `reglages`: the till and the closures' key, read once at start. Every
  // call to the files goes to `disque` while the storage lives, the data
  // directory being `racine` there (the program's: the working directory's
  // donnee/, on the system's disk). What is printed names the files as
  // under donnee/ wherever the directory is.
  StockageTexte(Console& console, Horloge& horloge, Disque& disque, const std::string& racine,
                ReglagesJournal reglages = {})
      : racine_(racine == DOSSIER_DONNEES
                    ? nullptr
                    : std::make_unique<DisqueRacine>(disque, DOSSIER_DONNEES, racine)),
        enUsage_(racine_ != nullptr ? *racine_ : disque),
        console_(console),
        horloge_(horloge),
        reglages_(std::move(reglages)) {}
  StockageTexte(Console& console, Horloge& horloge, Disque& disque, ReglagesJournal reglages = {})
      : StockageTexte(console, horloge, disque, DOSSIER_DONNEES, std::move(reglages)) {}
  StockageTexte(Console& console, Horloge& horloge, ReglagesJournal reglages = {})
      : StockageTexte(console, horloge, disque_posix(), DOSSIER_DONNEES, std::move(reglages)) {}

  Resultat ouvrirSessionClient() override;
  Resultat prendreClient(int numero) override;
  Resultat ouvrirSessionResponsable() override;
  void libererClient(int numero) override;
  Resultat cloturerJournees() override;
  int examinerJournal() override;
  Resultat charger(TableArticles& articles, TableClients& clients) override;
  Resultat chargerPourClient(TableArticles& articles, bool& registreVide) override;
  Resultat lireClient(int numero, LigneClient& ligne) override;
  std::vector<Reprise> reprendre(int numero, TableClients& clients) override;
  void encaisser(const Vente& vente, const Panier& panier, Encaissement& etat) override;
  void inscrire(const Vente& vente, const Panier& panier, Encaissement& etat) override;
  Resultat renoncer(const Vente& vente, const Panier& panier) override;
  Resultat enregistrerCatalogue(const ModificationsCatalogue& modifications) override;
  Resultat enregistrerRegistre(const ModificationsRegistre& modifications) override;
  // The journal's file streamed under its shared lock, as an append waits for.
  Resultat lireJournal(TypeJournal journal, VisiteurJournal& visiteur,
                       unsigned long long& incomplete) override;
  Resultat lireJournalALEnvers(TypeJournal journal, VisiteurJournal& visiteur) override;
  Resultat lireClePublique(std::string& texte) override;
  Resultat chargerLibelles(Libelles& libelles, Boutique& boutique) override;
  Resultat remplacerCatalogue(const TableArticles& articles, const Libelles& libelles) override;
  Resultat lireMotDePasse(std::string& chiffre, int& decalage) override;
  Resultat enregistrerMotDePasse(const std::string& chiffre, int decalage) override;
  bool ajouterEvenements(const std::vector<Evenement>& evenements, std::time_t quand) override {
    return ajouter_evenements(console_, evenements, quand, attendre_vraiment, &suiviHorloge_,
                              reglages_);
  }
  Horloge& horloge() override { return horloge_; }

  // How long a save waits for another session's write, at most; the
  // manager's save of both files waits that long in all.
  static constexpr int DELAI_ECRITURE_MS = 10'000;

 private:
  // Opens the lock file, then removes the debris of dead sessions.
  Resultat ouvrir();
  // Sets the sale's pot into the register when it still shows the one from
  // before; `cagnotte` receives the pot stored then. EALREADY as the cause
  // of a success when there was nothing to write.
  Resultat completer(const VenteJournal& v, float& cagnotte);
  // Appends the record of `vente` to the journal, dated by the clock.
  Resultat ajouterVente(const Vente& vente, const Panier& panier);
  // The sale's record in the journal, now.
  void inscrireSeul(const Vente& vente, const Panier& panier, Encaissement& etat);
  // The sale's pot into the register as stored now, under the write lock
  // the caller holds; `avantSynchro` as for reecrire_clients.
  void ecrireCagnotte(const Vente& vente, Encaissement& etat, const AvantSynchro& avantSynchro);

  // Whether donnee/client.txt is still the file the customer's load read
  // whole: the same generation, the same status.
  bool registreIntact() const;
  // The first stored row of each number asked, as lire_lignes_stockees
  // gives them: from the rows loaded while the file is the one read.
  bool lireLignesStockees(std::unordered_map<int, LigneStockee>& lignes) const;

  // First: the files are closed on them when the storage goes.
  std::unique_ptr<DisqueRacine> racine_;
  DisqueEnUsage enUsage_;
  Console& console_;
  Horloge& horloge_;
  ReglagesJournal reglages_;
  Verrous verrous_;
  // The journal as the session's start found it.
  ExamenJournal examen_;
  // Where the journal's complete lines ended when the tables were loaded.
  off_t finAuChargement_ = 0;
  // The state of the row the last completion wrote.
  int etatCompletee_ = ETAT_ACTIF;
  // A pot saved together with its record by inscrire, whose messages
  // encaisser tells.
  bool cagnotteTentee_ = false;
  std::string erreursRetenues_;
  // Whether this session logged its clock put back already.
  SuiviHorloge suiviHorloge_;
  // A file the manager's load read whole, from a table `charger` filled:
  // while the file stays the one read and the session gives no change, a
  // save writes the table's rows rather than reading the file again. The
  // tables are the session's, living as long as its saves.
  struct FichierCharge {
    const char* chemin = nullptr;
    bool lu = false;
    struct stat etat {};
  };
  // Whether `f` is still the file read, at the generation of the load.
  bool intact(const FichierCharge& f) const;
  // After a rewrite of `ecrit` marked under the write lock, the generation
  // read before it being `avant` (`avantLu` false when it was not): the
  // other file stays the one read only when nothing but this rewrite raised
  // the generation since the load.
  void suivreReecriture(FichierCharge& ecrit, bool avantLu, std::uint64_t avant);
  const TableArticles* articlesCharges_ = nullptr;
  const TableClients* clientsCharges_ = nullptr;
  FichierCharge catalogueCharge_{.chemin = CHEMIN_ARTICLES};
  FichierCharge registreCharge_{.chemin = CHEMIN_CLIENTS};
  std::uint64_t generationCharges_ = 0;

  // What the catalogue's save waited for the write lock, taken from the
  // register's save that follows it.
  int attenteEnregistrementMs_ = 0;
  // The register as a customer's session loaded it, whole, with the
  // generation and status it had then; `registreLu_` when all of it was
  // read at one even generation.
  std::vector<LigneClient> registre_;
  bool registreLu_ = false;
  std::uint64_t generationRegistre_ = 0;
  struct stat etatRegistre_ {};
  // The old content of a large file replaced, closed meanwhile.
  FermetureDifferee fermetures_;
};
