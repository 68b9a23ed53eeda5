// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/console/console.h"
#include "app/console/interruption.h"
#include "app/core_logic/archivage.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "app/core_logic/signeur.h"
#include "app/core_logic/tables.h"
#include "app/disque/disque.h"
#include "app/interface/accueil.h"
#include "app/interface/catalogue.h"
#include "app/interface/correction.h"
#include "app/interface/initialisation.h"
#include "app/ligne_de_commande.h"
#include "app/rapports/rapports.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/nouvelle_boutique_texte.h"
#include "app/stockage/texte/stockage_texte.h"
#ifdef DRIVE_AVEC_BASE
#include "app/stockage/postgresql/commandes.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#endif

namespace {

// What a stop signal leaves of a session: no half-written save, and the
// stop in the events log.
void arret_de_session() {
  // The unfinished temporary goes first, so it is already gone if adding the event fails.
  supprimerTemporaireEnCours();
  ajouter_evenement_interruption();
}

// A session, or one of the commands that work through a storage as a
// session does.
int lancer(Console& console, Stockage& stockage, const LigneDeCommande& ligne) {
  switch (ligne.action) {
    case LigneDeCommande::Action::ImporterCatalogue:
      return importer_catalogue(console, stockage, ligne.fichierCatalogue);
    case LigneDeCommande::Action::ExporterCatalogue:
      return exporter_catalogue(console, stockage, ligne.fichierCatalogue);
    case LigneDeCommande::Action::Corriger:
      return corriger_vente(console, stockage, ligne.venteACorriger);
    default: return demarrer(console, stockage);
  }
}

// DRIVE_POSTE: the till's number, 1 to 999 written plainly; unset or empty
// is till 1. False for any other text.
bool lire_poste(const char* texte, int& poste) {
  poste = POSTE_DEFAUT;
  if (texte == nullptr || texte[0] == '\0') return true;
  const std::string_view t = texte;
  if (t.size() > 3 || t[0] == '0' ||
      !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  poste = std::stoi(std::string(t));
  return poste >= 1 && poste <= POSTE_MAX;
}

// A report's status, or 1 when its text could not be written whole.
int rapport(Console& console, SortieFd& sortie, int statut) {
  const int ecrit = terminerTexte(console, sortie);
  // The command's own failure wins over the output's: 2 with a failed write stays 2, while 0 with
  // a failed write becomes the write's status.
  return statut != 0 ? statut : ecrit;
}

// The journal's options, with the shop's and the articles' names for the
// page and the chart (only decoration: a report goes on without them).
OptionsJournal avec_libelles(Stockage& stockage, const OptionsJournal& options) {
  OptionsJournal o = options;
  if (o.html || o.graphique) (void)stockage.chargerLibelles(o.libelles, o.boutique);
  return o;
}

// --journal or --evenements on `stockage`, whichever it is; `service` the
// signing service's socket --signataire asks.
int rapport(Console& console, SortieFd& sortie, Stockage& stockage, const LigneDeCommande& ligne,
            const std::string& service) {
  if (ligne.action != LigneDeCommande::Action::Journal) {
    return rapport(console, sortie, commande_evenements(console, stockage, ligne.journal));
  }
  OptionsJournal options = avec_libelles(stockage, ligne.journal);
  options.socketSignataire = service;
  return rapport(console, sortie, commande_journal(console, stockage, options));
}

}  // namespace

int main(int argc, char* argv[]) {
  const LigneDeCommande ligne = analyserLigneDeCommande(argc, argv);
  // Stop signals restore the terminal and drop a half-written save.
  const bool session = ligne.action == LigneDeCommande::Action::Session;
  if (session) preparer_evenement_interruption();
  installerInterruptions(session ? arret_de_session : supprimerTemporaireEnCours);
  EntreeFd entree(0);
  const bool terminal = entree.estTerminal();
  SortieFd sortie(1);
  SortieFd erreur(2);
  Console console(entree, sortie, erreur);
  console.retirerCouleurs(couleursRefusees(std::getenv("NO_COLOR")));
  switch (ligne.action) {
    case LigneDeCommande::Action::Aide:
      afficherAide(console);
      return terminerTexte(console, sortie);
    case LigneDeCommande::Action::Version:
      afficherVersion(console);
      return terminerTexte(console, sortie);
    case LigneDeCommande::Action::Erreur: console.ecrireErreur(ligne.erreur); return STATUT_USAGE;
    case LigneDeCommande::Action::Session:
    case LigneDeCommande::Action::Journal:
    case LigneDeCommande::Action::Initialiser:
    case LigneDeCommande::Action::InitialiserBase:
    case LigneDeCommande::Action::Exporter:
    case LigneDeCommande::Action::Evenements:
    case LigneDeCommande::Action::CreerCle:
    case LigneDeCommande::Action::Ticket:
    case LigneDeCommande::Action::Archiver:
    case LigneDeCommande::Action::VerifierArchive:
    case LigneDeCommande::Action::ImporterCatalogue:
    case LigneDeCommande::Action::ExporterCatalogue:
    case LigneDeCommande::Action::Corriger:
    case LigneDeCommande::Action::RapportZ:
    case LigneDeCommande::Action::RapportX: break;
  }
  // The environment, read once here and handed down, before anything is read.
  ReglagesJournal reglages;
  const char* poste = std::getenv("DRIVE_POSTE");
  if (!lire_poste(poste, reglages.poste)) {
    console.imprimerErreur("drive: DRIVE_POSTE invalide « %s »\n", poste);
    console.ecrireErreur("Essayez « drive --help ».\n");
    return STATUT_USAGE;
  }
  if (const char* cle = std::getenv("DRIVE_CLE")) reglages.cle = cle;
  // The signing service signs when no key is named (a key named says a
  // single-user shop); -j --signataire asks it whatever signs.
  const char* service = std::getenv("DRIVE_SIGNATAIRE");
  if (reglages.cle.empty()) reglages.signataire = socket_signataire(service);
  const std::string serviceRapport =
      service != nullptr && service[0] != '\0' ? service : SOCKET_SIGNATAIRE_DEFAUT;
  // The connection string is kept here; its password leaves the visible
  // command line at once.
  const char* demandee = baseDemandee(ligne, std::getenv("DRIVE_BASE"));
  const std::string chaineBase = demandee != nullptr ? demandee : "";
  const char* base = demandee != nullptr ? chaineBase.c_str() : nullptr;
  cacherMotsDePasse(argc, argv, ligne);
  if (baseManquante(console, ligne, base)) return STATUT_USAGE;
  if (ligne.action == LigneDeCommande::Action::Archiver && base != nullptr) {
    return archivage_refuse_sur_base(console);
  }
#ifndef DRIVE_AVEC_BASE
  // The database lives in a second program: nothing of it in this one.
  if (base != nullptr) return lancerProgrammeBase(console, argc, argv, ligne, base);
#endif
  if (!entrerDansRepertoires(console, ligne)) return STATUT_USAGE;
#ifdef DRIVE_AVEC_BASE
  if (base != nullptr) {
    switch (ligne.action) {
      case LigneDeCommande::Action::InitialiserBase: return initialiser_base(console, base);
      case LigneDeCommande::Action::Exporter: return exporter_base(console, base, ligne.exporter);
      case LigneDeCommande::Action::Ticket: {
        HorlogeSysteme horloge;
        StockagePostgresql stockage(console, horloge, base, reglages);
        return commande_ticket(console, stockage, sortie, ligne.ticket, reglages.poste);
      }
      case LigneDeCommande::Action::RapportZ:
      case LigneDeCommande::Action::RapportX: {
        HorlogeSysteme horloge;
        StockagePostgresql stockage(console, horloge, base, reglages);
        return commande_rapport_jour(console, stockage, sortie, ligne.rapportJour);
      }
      default: {  // a session or a report: the others never name a database
        HorlogeSysteme horloge;
        StockagePostgresql stockage(console, horloge, base, reglages);
        if (ligne.action == LigneDeCommande::Action::Journal ||
            ligne.action == LigneDeCommande::Action::Evenements) {
          return rapport(console, sortie, stockage, ligne, serviceRapport);
        }
        return lancer(console, stockage, ligne);
      }
    }
  }
#endif
  // A report outside a shop has nothing to read: it says where it looked.
  const bool rapportDemande = ligne.action == LigneDeCommande::Action::Journal ||
                              ligne.action == LigneDeCommande::Action::Evenements ||
                              ligne.action == LigneDeCommande::Action::Ticket ||
                              ligne.action == LigneDeCommande::Action::Archiver ||
                              ligne.action == LigneDeCommande::Action::ImporterCatalogue ||
                              ligne.action == LigneDeCommande::Action::ExporterCatalogue ||
                              ligne.action == LigneDeCommande::Action::Corriger ||
                              ligne.action == LigneDeCommande::Action::RapportZ ||
                              ligne.action == LigneDeCommande::Action::RapportX;
  if (rapportDemande && signalerSansDossierDonnees(console)) return rapport(console, sortie, 1);
  switch (ligne.action) {
    case LigneDeCommande::Action::CreerCle:
      return rapport(console, sortie, creer_cle(console, ligne.fichierCle));
    case LigneDeCommande::Action::Archiver: {
      HorlogeSysteme horloge;
      return rapport(console, sortie,
                     commande_archiver(console, ligne.periodeArchive, ligne.versArchive,
                                       reglages.cle.empty() ? nullptr : reglages.cle.c_str(),
                                       horloge.maintenant()));
    }
    case LigneDeCommande::Action::VerifierArchive:
      return rapport(
          console, sortie,
          commande_verifier_archive(console, ligne.fichierArchive, ligne.journal.empreinteCle));
    default: break;
  }
  // Someone typing at a terminal outside a shop learns it before the choice
  // screen; a scripted session runs exactly as before.
  if (ligne.action == LigneDeCommande::Action::Session && terminal) {
    signalerSansDossierDonnees(console);
  }
  HorlogeSysteme horloge;
  // The working directory's data directory, on the system's disk.
  StockageTexte stockage(console, horloge, disque_posix(), DOSSIER_DONNEES, reglages);
  if (ligne.action == LigneDeCommande::Action::Journal ||
      ligne.action == LigneDeCommande::Action::Evenements) {
    return rapport(console, sortie, stockage, ligne, serviceRapport);
  }
  if (ligne.action == LigneDeCommande::Action::Initialiser) {
    NouvelleBoutiqueTexte nouvelle(console);
    return initialiser(console, stockage, nouvelle);
  }
  if (ligne.action == LigneDeCommande::Action::Ticket) {
    return commande_ticket(console, stockage, sortie, ligne.ticket, reglages.poste);
  }
  if (ligne.action == LigneDeCommande::Action::RapportZ ||
      ligne.action == LigneDeCommande::Action::RapportX) {
    return commande_rapport_jour(console, stockage, sortie, ligne.rapportJour);
  }
  return lancer(console, stockage, ligne);
}
