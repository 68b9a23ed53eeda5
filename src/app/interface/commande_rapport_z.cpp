// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/commande_rapport_z.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "app/console/console.h"
#include "app/core_logic/impressions.h"
#include "app/core_logic/rapport_z.h"
#include "app/interface/commande_ticket.h"
#include "app/stockage/stockage.h"

namespace {

// Prints a day's report from the sales journal: the Z of a closed day when options.jour is set,
// else the X of the day in progress. LectureJour feeds the journal line by line to a
// CollecteRapportJour, which then fills the RapportJour to lay out. For a Z, the events log is
// read before printing, to number the copy, and written afterwards, to count it; that order must
// be kept. This helper words a failure: the storage's reason first, then errno, with EIO when
// there is none.
const char* cause(const Resultat& r) {
  return r.raison[0] != '\0' ? r.raison : std::strerror(r.cause != 0 ? r.cause : EIO);
}

// Each line to the gathering, until a fault or a Z's closure.
class LectureJour final : public VisiteurJournal {
 public:
  explicit LectureJour(CollecteRapportJour& collecte) : collecte_(collecte) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    // A line too long never reaches the gathering; it is told as a wrong number of fields.
    alteration = tropLongue ? Alteration::NombreDeChamps : collecte_.lire(texte);
    return alteration == Alteration::Aucune && !collecte_.fini();
  }
  // Tells the caller why the reading stopped: ligne() returns false for a fault and for a closure
  // alike.
  Alteration alteration = Alteration::Aucune;

 private:
  // Borrowed, so the gathering must outlive the reading.
  CollecteRapportJour& collecte_;
};

// Counts the earlier prints of a day's Z as the events log is read.
class Impressions final : public VisiteurJournal {
 public:
  explicit Impressions(std::string objet) : objet_(std::move(objet)) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    // A line too long is passed over, and the reading goes on to the end, since a print may be
    // logged on any line.
    if (!tropLongue && est_impression(texte, TypeEvenement::RapportZImprime, objet_)) ++nombre_;
    return true;
  }
  int nombre() const { return nombre_; }

 private:
  std::string objet_;
  int nombre_ = 0;
};

// True when there is no Z to print, after saying why; false lets the caller go on with the report.
bool signaler_absence(Console& console, CollecteRapportJour::Absence absence,
                      const std::string& jour) {
  using Absence = CollecteRapportJour::Absence;
  switch (absence) {
    case Absence::Aucune: return false;
    case Absence::EnCours:
      console.imprimerErreur(
          "drive: la journée du %s n'est pas encore close ; pour la journée en cours : drive "
          "--rapport-x\n",
          jour.c_str());
      break;
    case Absence::NonClose:
      console.imprimerErreur(
          "drive: la journée du %s n'est pas encore close : sa clôture n'est pas encore écrite "
          "au journal\n",
          jour.c_str());
      break;
    case Absence::SansVente:
      console.imprimerErreur(
          "drive: aucun enregistrement le %s : cette journée n'a pas de clôture\n", jour.c_str());
      break;
  }
  return true;
}

}  // namespace

int commande_rapport_jour(Console& console, Stockage& stockage, SortieFd& sortie,
                          const OptionsRapportJour& options) {
  const bool z = !options.jour.empty();
  CollecteRapportJour collecte(options.jour);
  LectureJour lecture(collecte);
  unsigned long long incomplete = 0;  // an unfinished last line is no record
  const Resultat lu = stockage.lireJournal(TypeJournal::Ventes, lecture, incomplete);
  // Tested before `lu`, so that an altered record is told by its number whatever lireJournal
  // returned. The gathering counts the records before it: when nombre() is 41, the message names
  // record 42.
  if (lecture.alteration != Alteration::Aucune) {
    console.imprimerErreur(
        "drive: journal des ventes altéré à l'enregistrement %d (%s) : aucun rapport n'est "
        "imprimé\n",
        collecte.nombre() + 1, texte_alteration(lecture.alteration));
    return 1;
  }
  // An absent journal is no failure here: the gathering goes on with no record in it.
  if (!lu.ok() && lu.echec != Echec::Absent) {
    if (!lu.signale) {
      console.imprimerErreur("drive: impossible de lire le journal des ventes : %s\n", cause(lu));
    }
    return 1;
  }
  const std::time_t maintenant = stockage.horloge().maintenant();
  RapportJour rapport;
  if (z) {
    if (signaler_absence(console, collecte.rapportZ(maintenant, rapport), options.jour)) return 1;
  } else {
    collecte.rapportX(maintenant, rapport);
  }
  Libelles libelles;
  Boutique boutique;
  const Resultat boutiqueLue = stockage.chargerLibelles(libelles, boutique);
  if (!boutiqueLue.ok()) {
    if (!boutiqueLue.signale) {
      console.imprimerErreur("drive: impossible de lire les données de la boutique : %s\n",
                             cause(boutiqueLue));
    }
    return 1;
  }
  // A Z's copy is marked as a receipt's is: without the events log, it
  // could pass for the original.
  const std::string objet = "jour " + options.jour;
  // Stays 0 for an X, whose prints are neither counted nor logged.
  int duplicata = 0;
  if (z) {
    Impressions impressions(objet);
    // Must come before the layout, which takes the number: no earlier print gives 0, the original;
    // two give 2.
    if (!compter_impressions(console, stockage, impressions)) return 1;
    duplicata = impressions.nombre();
  }
  const std::string octets =
      options.escpos ? rapport_jour_escpos(rapport, boutique, duplicata, options.largeur)
                     : rapport_jour_texte(rapport, boutique, duplicata, options.largeur);
  // A print that failed returns before the event is written, so it does not use up a copy number.
  if (!imprimer_document(console, sortie, options.imprimante, octets)) return 1;
  if (!z) return 0;
  if (!stockage.ajouterEvenements(
          {evenement_impression(TypeEvenement::RapportZImprime, objet, duplicata)},
          stockage.horloge().maintenant())) {
    console.imprimerErreur(
        "drive: le rapport Z du %s est imprimé, mais le journal des événements n'a pu le "
        "noter\n",
        options.jour.c_str());
    return 1;
  }
  return 0;
}
