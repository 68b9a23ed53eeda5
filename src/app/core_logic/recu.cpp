// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/recu.h"

#include <numeric>

#include "app/core_logic/journal.h"
#include "app/core_logic/tva.h"

namespace {

// Rebuilds a receipt from one line of the sales journal, without any other source. The line is
// first split into fixed fields, article lines and rates; each part is then parsed in the order it
// was written, and the first unreadable value ends the work with false. The rounding difference
// and the rate that bears it are not read but worked out last, once all lines and rates are known.
bool lire_centimes(std::string_view texte, Centimes& centimes) {
  Montant m;
  // An out-of-range amount is refused like an unreadable one, and centimes is then left untouched.
  if (!lire_montant(texte, m) || m.horsLimites) return false;
  centimes = m.centimes;
  return true;
}

}  // namespace

// A PAIEMENT or a CORRECTION of format 2 holds its receipt. A sale recorded
// in format 1 names neither prices nor rates: no receipt is made up for it.
bool recu_de_ligne(std::string_view ligne, Recu& recu) {
  // Cleared first, so nothing of an earlier receipt remains; after a false return it may be partly
  // filled and must not be used.
  recu = {};
  ChampsFixes c;
  Disposition d;
  if (!disposer(ligne, c, d) || d.cloture || d.absente || d.format != 2) return false;
  const bool correction = c[2] == "CORRECTION";
  if (c[2] != "PAIEMENT" && !correction) return false;
  Centimes deduit = 0;
  if (!lire_entier(c[0], recu.numero) || !lire_entier(c[14], recu.poste) ||
      !lire_date_iso(c[1], recu.quand) || !lire_entier(c[3], recu.client) ||
      !lire_centimes(c[5], recu.total) || !lire_centimes(c[10], recu.cagnotteCreditee) ||
      !lire_centimes(c[11], deduit) || !lire_centimes(c[12], recu.cagnotteApres)) {
    return false;
  }
  recu.dateIso = c[1];
  recu.version = c[15];
  recu.empreinte = d.empreinte;
  recu.traitement = c[16] == "paiement" ? TraitementCagnotte::Paiement : TraitementCagnotte::Remise;
  // Only a correction names the sale it corrects; for a sale the number stays 0.
  if (correction && !lire_entier(c[17], recu.venteCorrigee)) return false;
  recu.cagnotteUtilisee = deduit;
  recu.reste = recu.total - deduit;

  // Fields are consumed one after the other, five per article line, so their order here is that of
  // the record.
  ChampsSuivants lignes(d.lignes);
  recu.lignes.reserve(static_cast<std::size_t>(d.nbLignes));
  TauxTva plusGrandTaux = 0;
  Centimes plusGrand = 0;
  for (int i = 0; i < d.nbLignes; ++i) {
    std::string_view champs[5];
    for (std::string_view& champ : champs) {
      if (!lignes.suivant(champ)) return false;
    }
    LigneRecu l;
    if (!lire_entier(champs[0], l.reference) || !lire_entier(champs[1], l.quantite) ||
        !lire_centimes(champs[2], l.prixUnitaire) || !lire_taux(champs[3], l.taux)) {
      return false;
    }
    l.montant = l.prixUnitaire * l.quantite;
    l.nom = champs[4];
    recu.sommeLignes += l.montant;
    recu.lignes.push_back(std::move(l));
  }
  ChampsSuivants taux(d.taux);
  for (int i = 0; i < d.nbTaux; ++i) {
    std::string_view champs[4];
    for (std::string_view& champ : champs) {
      if (!taux.suivant(champ)) return false;
    }
    TotalTaux t;
    if (!lire_taux(champs[0], t.taux) || !lire_centimes(champs[1], t.ht) ||
        !lire_centimes(champs[2], t.tva) || !lire_centimes(champs[3], t.ttc)) {
      return false;
    }
    recu.parTaux.push_back(t);
  }
  // Lines adding up to 10.01 under a charged total of 10.00 give -0.01.
  recu.ecartArrondi = recu.total - recu.sommeLignes;
  // The rate of the largest lines' amount takes the difference (tva.h).
  for (const TotalTaux& t : recu.parTaux) {
    Centimes montant = std::accumulate(recu.lignes.begin(), recu.lignes.end(), Centimes{0},
                                       [&](Centimes somme, const LigneRecu& l) {
                                         return l.taux == t.taux ? somme + l.montant : somme;
                                       });
    // A correction's sums are negative; the absolute value lets its largest rate be found too.
    if (montant < 0) montant = -montant;
    // On equal sums the later rate in the list wins.
    if (montant >= plusGrand) {
      plusGrand = montant;
      plusGrandTaux = t.taux;
    }
  }
  recu.tauxEcart = plusGrandTaux;
  return true;
}
