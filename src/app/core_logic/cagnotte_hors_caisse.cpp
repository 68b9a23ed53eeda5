// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/cagnotte_hors_caisse.h"

#include <array>

#include "app/core_logic/journal.h"

namespace {

// The writer evenement_cagnotte_hors_caisse and the reader lire_signalement share these three
// pieces, spaces included: changing one would make the events already logged unreadable as
// reports.
constexpr std::string_view OBJET = "client ";
constexpr std::string_view CAGNOTTE = "cagnotte ";
constexpr std::string_view ENREGISTREMENT = " enregistrement n°";

// An amount outside the limits is refused like an unreadable one, and `centimes` is then left as
// it was.
bool lire_centimes(std::string_view texte, Centimes& centimes) {
  Montant m;
  if (!lire_montant(texte, m) || m.horsLimites) return false;
  centimes = m.centimes;
  return true;
}

bool lire_objet(std::string_view objet, int& client) {
  return objet.starts_with(OBJET) && lire_entier(objet.substr(OBJET.size()), client);
}

}  // namespace

bool pot_du_journal(std::string_view ligne, int client, PotDuJournal& pot) {
  // The customer's field first: most lines are another's, and are left at that.
  std::size_t debut = 0;
  // Three tabs are passed to reach the fourth field, the c[3] of a split line; a line with fewer
  // tabs is no record.
  for (int i = 0; i < 3; ++i) {
    debut = ligne.find('\t', debut);
    if (debut == std::string_view::npos) return false;
    ++debut;
  }
  int numero = 0;
  if (!lire_entier(ligne.substr(debut, ligne.find('\t', debut) - debut), numero) ||
      numero != client) {
    return false;
  }
  // Every format keeps a sale's first 13 fields where format 1 has them.
  std::array<std::string_view, CHAMPS_MAX> c{};
  if (decouper(ligne, c.data(), CHAMPS_MAX) < CHAMPS_JOURNAL) return false;
  const std::string_view type = c[2];
  const bool abandon = type == "CAGNOTTE_NON_ENREGISTREE";
  if (!abandon && type != "PAIEMENT" && type != "REFUS" && type != "REPRISE" &&
      type != "CORRECTION") {
    return false;
  }
  // The fields are read in turn straight into `pot`, so a bad date returns false with the sequence
  // already set: `pot` counts only when the result is true.
  return lire_entier(c[0], pot.sequence) && lire_date_iso(c[1], pot.quand) &&
         lire_centimes(abandon ? c[9] : c[12], pot.cagnotte);
}

Evenement evenement_cagnotte_hors_caisse(int client, const PotDuJournal& journal,
                                         Centimes stockee) {
  return {TypeEvenement::CagnotteModifieeHorsCaisse, std::string(OBJET) + std::to_string(client),
          std::string(CAGNOTTE) + texte_centimes(journal.cagnotte) + std::string(ENREGISTREMENT) +
              std::to_string(journal.sequence),
          std::string(CAGNOTTE) + texte_centimes(stockee)};
}

bool lire_signalement(std::string_view type, std::string_view objet, std::string_view avant,
                      std::string_view apres, Signalement& s) {
  if (type != nom_evenement(TypeEvenement::CagnotteModifieeHorsCaisse) ||
      !lire_objet(objet, s.client) || !avant.starts_with(CAGNOTTE) ||
      !apres.starts_with(CAGNOTTE)) {
    return false;
  }
  avant.remove_prefix(CAGNOTTE.size());
  // With its prefix gone, "12.50 enregistrement n°42" has the separator at 5: the text before it
  // is the journal's pot, the text after it the record, 42.
  const std::size_t milieu = avant.find(ENREGISTREMENT);
  return milieu != std::string_view::npos && lire_centimes(avant.substr(0, milieu), s.journal) &&
         lire_entier(avant.substr(milieu + ENREGISTREMENT.size()), s.sequence) &&
         lire_centimes(apres.substr(CAGNOTTE.size()), s.stockee);
}

ConstatEvenement constat_evenement(std::string_view ligne, int client, std::time_t depuis,
                                   Signalement& signalement) {
  std::array<std::string_view, CHAMPS_MAX> c{};
  if (decouper(ligne, c.data(), CHAMPS_MAX) != CHAMPS_EVENEMENT) return ConstatEvenement::Autre;
  std::time_t quand = 0;
  // An unreadable date gives Autre, not Anterieur, so that a damaged line is not taken for one
  // older than the record.
  if (!lire_date_iso(c[1], quand)) return ConstatEvenement::Autre;
  // The log's times never go back: what is older than the record is before it.
  if (quand < depuis) return ConstatEvenement::Anterieur;
  // The date was tested before the customer, so an older event gives Anterieur whichever customer
  // it names.
  int numero = 0;
  if (!lire_objet(c[3], numero) || numero != client) return ConstatEvenement::Autre;
  // An event of the record's second may be after it: the manager's act is
  // taken as one, so that no pot it explains is ever flagged.
  const std::string_view type = c[2];
  if (type == nom_evenement(TypeEvenement::ClientAjoute) ||
      type == nom_evenement(TypeEvenement::ClientSupprime) ||
      type == nom_evenement(TypeEvenement::NumeroReattribue)) {
    return ConstatEvenement::ActeResponsable;
  }
  if (lire_signalement(type, c[3], c[4], c[5], signalement)) {
    // The time is set here because lire_signalement is not given it; it is a view, good only while
    // the text of `ligne` lives.
    signalement.quand = c[1];
    return ConstatEvenement::Signalement;
  }
  return ConstatEvenement::Autre;
}
