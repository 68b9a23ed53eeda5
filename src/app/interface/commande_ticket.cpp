// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/commande_ticket.h"

#include <array>
#include <cstring>
#include <string>

#include "app/console/console.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/impressions.h"
#include "app/core_logic/journal.h"
#include "app/stockage/stockage.h"

namespace {

// The system's or the storage's words for a failure.
const char* cause(const Resultat& r) {
  // A cause of 0 would make strerror describe a success, so EIO takes its place.
  return r.raison[0] != '\0' ? r.raison : std::strerror(r.cause != 0 ? r.cause : EIO);
}

// Looks for the receipt asked for, line by line as the journal is read;
// `sansTicket` tells a record numbered N that holds none (a closure, a
// refusal, a record written before the lines were recorded).
class Recherche final : public VisiteurJournal {
 public:
  // Keeps references to `options` and `recu`: both must outlive the search, and the receipt found
  // is left in `recu`.
  Recherche(const OptionsTicket& options, int poste, LecteurRecu lecteur, Recu& recu)
      : options_(options), poste_(poste), lecteur_(lecteur), recu_(recu) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    if (tropLongue) return true;  // no record the program wrote
    if (options_.choix == OptionsTicket::Choix::Numero) {
      int sequence = 0;
      // The first field is enough to pass over the other records without parsing them whole. For
      // sale 57, a line starting with "56" and a tab is skipped, as is one whose first field is no
      // integer.
      if (!lire_entier(texte.substr(0, texte.find('\t')), sequence) ||
          sequence != options_.numero) {
        return true;
      }
      // The number matches, so the reading stops here either way. `sansTicket_` keeps apart a
      // record that holds no receipt and a number that is not in the journal, which get different
      // messages.
      trouve_ = lecteur_(texte, recu_);
      sansTicket_ = !trouve_;
      return false;
    }
    // Read into `lu_` and not `recu_`: a later record that does not match must not spoil the match
    // already kept.
    if (!lecteur_(texte, lu_)) return true;
    // The search by number has returned above, so two choices are left: this till's sales, or
    // those of the customer whose number is in `numero`.
    const bool retenu = options_.choix == OptionsTicket::Choix::Dernier
                            ? lu_.poste == poste_
                            : lu_.client == options_.numero;
    if (retenu) {
      // Each match replaces the one before, and the reading goes on to the end, so the latest
      // stays: with matches at records 3, 8 and 12, the receipt is that of 12.
      recu_ = std::move(lu_);
      // Moved from just above, so it is made new before the next line is read into it.
      lu_ = {};
      trouve_ = true;
    }
    return true;
  }
  bool trouve() const { return trouve_; }
  bool sansTicket() const { return sansTicket_; }

 private:
  const OptionsTicket& options_;
  int poste_;
  LecteurRecu lecteur_;
  Recu& recu_;
  Recu lu_;
  bool trouve_ = false;
  bool sansTicket_ = false;
};

// Counts the earlier prints of a sale as the events log is read.
class Impressions final : public VisiteurJournal {
 public:
  explicit Impressions(int vente) : vente_(vente) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    // Goes through the whole log, as copies of one sale may be logged far apart.
    if (!tropLongue && est_impression(texte, vente_)) ++nombre_;
    return true;
  }
  int nombre() const { return nombre_; }

 private:
  int vente_;
  int nombre_ = 0;
};

// `sansTicket` counts only for a search by number; the other two choices have one message each.
void signaler_introuvable(Console& console, const OptionsTicket& options, int poste,
                          bool sansTicket) {
  switch (options.choix) {
    case OptionsTicket::Choix::Numero:
      if (sansTicket) {
        console.imprimerErreur(
            "drive: l'enregistrement n°%d du journal n'est pas une vente avec "
            "ticket\n",
            options.numero);
      } else {
        console.imprimerErreur("drive: vente n°%d introuvable\n", options.numero);
      }
      break;
    case OptionsTicket::Choix::Dernier:
      console.imprimerErreur("drive: aucune vente de la caisse %d dans le journal\n", poste);
      break;
    case OptionsTicket::Choix::Client:
      console.imprimerErreur("drive: aucune vente du client %d dans le journal\n", options.numero);
      break;
  }
}

}  // namespace

bool imprimer_document(Console& console, SortieFd& sortie, const char* chemin,
                       std::string_view octets) {
  // Comes before the document's bytes, which go out by another way than the console.
  console.vider();
  if (chemin == nullptr) {
    sortie.ecrire(octets);
    // Closed first, then asked for its error, so a fault that shows only at closing still makes
    // the print a failed one.
    if (sortie.fermer() && sortie.erreur() == 0) return true;
    console.imprimerErreur("drive: erreur d'écriture : %s\n", std::strerror(sortie.erreur()));
    return false;
  }
  int erreur = 0;
  // A negative descriptor means refused or not opened, with the errno value in `erreur`; ELOOP
  // gets its own message, for a symbolic link that may not be followed.
  const int fd = ouvrir_imprimante(chemin, erreur);
  if (fd < 0) {
    if (erreur == ELOOP) {
      console.imprimerErreur(
          "drive: imprimante refusée « %s » : un lien symbolique n'est suivi "
          "que vers un périphérique\n",
          chemin);
    } else {
      console.imprimerErreur("drive: impossible d'ouvrir l'imprimante « %s » : %s\n", chemin,
                             std::strerror(erreur));
    }
    return false;
  }
  SortieFd imprimante(fd);
  imprimante.ecrire(octets);
  if (imprimante.fermer() && imprimante.erreur() == 0) return true;
  console.imprimerErreur("drive: erreur d'écriture : %s\n", std::strerror(imprimante.erreur()));
  return false;
}

bool compter_impressions(Console& console, Stockage& stockage, VisiteurJournal& impressions) {
  unsigned long long incomplete = 0;
  const Resultat lus = stockage.lireJournal(TypeJournal::Evenements, impressions, incomplete);
  // No events log yet means no print logged yet: the count stays 0 and the document is an
  // original. Any other failure stops the print.
  if (lus.ok() || lus.echec == Echec::Absent) return true;
  if (!lus.signale) {
    console.imprimerErreur(
        "drive: impossible de lire le journal des événements (%s) : sans "
        "lui, un duplicata ne peut être marqué ; rien n'est imprimé\n",
        cause(lus));
  }
  return false;
}

int commande_ticket(Console& console, Stockage& stockage, SortieFd& sortie,
                    const OptionsTicket& options, int poste, LecteurRecu lecteur) {
  Recu recu;
  Recherche recherche(options, poste, lecteur, recu);
  unsigned long long incomplete = 0;  // an unfinished last line is no record
  const Resultat lu = stockage.lireJournal(TypeJournal::Ventes, recherche, incomplete);
  if (!lu.ok() && lu.echec != Echec::Absent) {
    if (!lu.signale) {
      console.imprimerErreur("drive: impossible de lire le journal des ventes : %s\n", cause(lu));
    }
    return 1;
  }
  // An absent journal ends here too, since it leaves the search with nothing found.
  if (!recherche.trouve()) {
    signaler_introuvable(console, options, poste, recherche.sansTicket());
    return 1;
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
  // A copy that could not be told from the original must not be printed.
  Impressions impressions(recu.numero);
  if (!compter_impressions(console, stockage, impressions)) return 1;
  // The number of earlier prints is also this copy's number: 0 for the original, 1 for the first
  // duplicate.
  const int duplicata = impressions.nombre();
  const std::string octets = options.escpos
                                 ? ticket_escpos(recu, boutique, duplicata, options.largeur)
                                 : ticket_texte(recu, boutique, duplicata, options.largeur);
  // Print first, log next: were the event written first, a refused printer would still count as a
  // copy and the next print would be marked a duplicate.
  if (!imprimer_document(console, sortie, options.imprimante, octets)) return 1;
  if (!stockage.ajouterEvenements({evenement_impression(recu.numero, duplicata)},
                                  stockage.horloge().maintenant())) {
    console.imprimerErreur(
        "drive: le ticket n°%d est imprimé, mais le journal des événements "
        "n'a pu le noter\n",
        recu.numero);
    // Status 1 although the receipt is printed, so that the caller learns the log lacks it.
    return 1;
  }
  return 0;
}
