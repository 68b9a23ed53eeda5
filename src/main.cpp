// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string>

#include "app/console/console.h"
#include "app/console/interruption.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/signature.h"
#include "app/interface/accueil.h"
#include "app/interface/initialisation.h"
#include "app/ligne_de_commande.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#ifdef DRIVE_AVEC_BASE
#include "app/stockage/postgresql/commandes.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#endif

namespace {

// What a stop signal leaves of a session: no half-written save, and the
// stop in the events log.
void arret_de_session() {
  supprimerTemporaireEnCours();
  ajouter_evenement_interruption();
}

// A report's status, or 1 when its text could not be written whole.
int rapport(Console& console, SortieFd& sortie, int statut) {
  const int ecrit = terminerTexte(console, sortie);
  return statut != 0 ? statut : ecrit;
}

// The journal's options, with the shop's and the articles' names for the
// page and the chart (only decoration: a report goes on without them).
OptionsJournal avec_libelles(Stockage& stockage, const OptionsJournal& options) {
  OptionsJournal o = options;
  if (o.html || o.graphique) (void)stockage.chargerLibelles(o.libelles, o.boutique);
  return o;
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
    case LigneDeCommande::Action::CreerCle: break;
  }
  // The connection string is kept here; its password leaves the visible
  // command line at once.
  const char* demandee = baseDemandee(ligne, std::getenv("DRIVE_BASE"));
  const std::string chaineBase = demandee != nullptr ? demandee : "";
  const char* base = demandee != nullptr ? chaineBase.c_str() : nullptr;
  cacherMotsDePasse(argc, argv, ligne);
  if (baseManquante(console, ligne, base)) return STATUT_USAGE;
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
      case LigneDeCommande::Action::Journal: {
        HorlogeSysteme horloge;
        StockagePostgresql stockage(console, horloge, base);
        return journal_base(console, base, avec_libelles(stockage, ligne.journal));
      }
      case LigneDeCommande::Action::Evenements:
        return evenements_base(console, base, ligne.journal);
      default: {  // a session: the others never name a database
        HorlogeSysteme horloge;
        StockagePostgresql stockage(console, horloge, base);
        return demarrer(console, stockage);
      }
    }
  }
#endif
  // A report outside a shop has nothing to read: it says where it looked.
  const bool rapportDemande = ligne.action == LigneDeCommande::Action::Journal ||
                              ligne.action == LigneDeCommande::Action::Evenements;
  if (rapportDemande && signalerSansDossierDonnees(console)) return rapport(console, sortie, 1);
  switch (ligne.action) {
    case LigneDeCommande::Action::Journal: {
      HorlogeSysteme horloge;
      StockageTexte stockage(console, horloge);
      return rapport(console, sortie,
                     commande_journal(console, avec_libelles(stockage, ligne.journal)));
    }
    case LigneDeCommande::Action::Evenements:
      return rapport(console, sortie, commande_evenements(console, ligne.journal));
    case LigneDeCommande::Action::CreerCle:
      return rapport(console, sortie, creer_cle(console, ligne.fichierCle));
    default: break;
  }
  // Someone typing at a terminal outside a shop learns it before the choice
  // screen; a scripted session runs exactly as before.
  if (ligne.action == LigneDeCommande::Action::Session && terminal) {
    signalerSansDossierDonnees(console);
  }
  HorlogeSysteme horloge;
  StockageTexte stockage(console, horloge);
  if (ligne.action == LigneDeCommande::Action::Initialiser) return initialiser(console, stockage);
  return demarrer(console, stockage);
}
