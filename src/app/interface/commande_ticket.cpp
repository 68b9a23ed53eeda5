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
  return r.raison[0] != '\0' ? r.raison : std::strerror(r.cause != 0 ? r.cause : EIO);
}

// The receipt asked for, from the journal's text; the sequence of a record
// that has none when sale N is asked and holds none (a closure, a refusal, a
// record written before the lines were recorded). False when none is found.
bool trouver(std::string_view journal, const OptionsTicket& options, int poste, LecteurRecu lecteur,
             Recu& recu, bool& sansTicket) {
  bool trouve = false;
  sansTicket = false;
  Recu lu;
  while (!journal.empty()) {
    const std::size_t fin = journal.find('\n');
    if (fin == std::string_view::npos) break;  // an unfinished line is no record
    const std::string_view ligne = journal.substr(0, fin);
    journal.remove_prefix(fin + 1);
    if (options.choix == OptionsTicket::Choix::Numero) {
      int sequence = 0;
      if (!lire_entier(ligne.substr(0, ligne.find('\t')), sequence) || sequence != options.numero) {
        continue;
      }
      if (lecteur(ligne, recu)) return true;
      sansTicket = true;
      return false;
    }
    if (!lecteur(ligne, lu)) continue;
    const bool retenu = options.choix == OptionsTicket::Choix::Dernier
                            ? lu.poste == poste
                            : lu.client == options.numero;
    if (retenu) {
      recu = std::move(lu);
      lu = {};
      trouve = true;
    }
  }
  return trouve;
}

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

// Writes `octets` whole to the printer or to standard output; false after
// saying why.
bool imprimer(Console& console, SortieFd& sortie, const OptionsTicket& options,
              std::string_view octets) {
  console.vider();
  if (options.imprimante == nullptr) {
    sortie.ecrire(octets);
    if (sortie.fermer() && sortie.erreur() == 0) return true;
    console.imprimerErreur("drive: erreur d'écriture : %s\n", std::strerror(sortie.erreur()));
    return false;
  }
  int erreur = 0;
  const int fd = ouvrir_imprimante(options.imprimante, erreur);
  if (fd < 0) {
    if (erreur == ELOOP) {
      console.imprimerErreur(
          "drive: imprimante refusée « %s » : un lien symbolique n'est suivi "
          "que vers un périphérique\n",
          options.imprimante);
    } else {
      console.imprimerErreur("drive: impossible d'ouvrir l'imprimante « %s » : %s\n",
                             options.imprimante, std::strerror(erreur));
    }
    return false;
  }
  SortieFd imprimante(fd);
  imprimante.ecrire(octets);
  if (imprimante.fermer() && imprimante.erreur() == 0) return true;
  console.imprimerErreur("drive: erreur d'écriture : %s\n", std::strerror(imprimante.erreur()));
  return false;
}

}  // namespace

int commande_ticket(Console& console, Stockage& stockage, SortieFd& sortie,
                    const OptionsTicket& options, int poste, LecteurRecu lecteur) {
  std::string journal;
  const Resultat lu = stockage.lireJournal(journal);
  if (!lu.ok() && lu.echec != Echec::Absent) {
    if (!lu.signale) {
      console.imprimerErreur("drive: impossible de lire le journal des ventes : %s\n", cause(lu));
    }
    return 1;
  }
  Recu recu;
  bool sansTicket = false;
  if (!trouver(journal, options, poste, lecteur, recu, sansTicket)) {
    signaler_introuvable(console, options, poste, sansTicket);
    return 1;
  }
  journal.clear();
  journal.shrink_to_fit();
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
  std::string evenements;
  const Resultat evenementsLus = stockage.lireEvenements(evenements);
  if (!evenementsLus.ok() && evenementsLus.echec != Echec::Absent) {
    if (!evenementsLus.signale) {
      console.imprimerErreur(
          "drive: impossible de lire le journal des événements (%s) : sans "
          "lui, un duplicata ne peut être marqué ; rien n'est imprimé\n",
          cause(evenementsLus));
    }
    return 1;
  }
  const int duplicata = impressions_anterieures(evenements, recu.numero);
  const std::string octets = options.escpos
                                 ? ticket_escpos(recu, boutique, duplicata, options.largeur)
                                 : ticket_texte(recu, boutique, duplicata, options.largeur);
  if (!imprimer(console, sortie, options, octets)) return 1;
  if (!stockage.ajouterEvenements({evenement_impression(recu.numero, duplicata)},
                                  stockage.horloge().maintenant())) {
    console.imprimerErreur(
        "drive: le ticket n°%d est imprimé, mais le journal des événements "
        "n'a pu le noter\n",
        recu.numero);
    return 1;
  }
  return 0;
}
