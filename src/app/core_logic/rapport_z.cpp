// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/rapport_z.h"

#include <algorithm>
#include <utility>

#include "app/core_logic/ticket.h"

namespace {

// Past every day, month and year a record can name: every period still open.
constexpr std::string_view APRES_TOUT = "9999-99-99";

// A total flagged out of range has no exact figure, so the words are printed in its place rather
// than a number that would look right.
std::string montant(const Total& t) {
  return t.horsLimites ? std::string("hors limites") : texte_montant_ticket(t.centimes);
}

// What the customers paid besides the pot: the sales and the corrections
// (negative), less the pot spent (given back by a correction).
Total autres_moyens(const Sommes& s) {
  // With sales of 50.00, corrections of -10.00 and 7.00 paid from the pot, the result is 33.00;
  // added to the pot's 7.00 it gives back the net sales of 40.00.
  Total reste = s.chiffre;
  reste.ajouter(s.montantCorrections);
  // The pot's out-of-range flag goes along with its cents, so that the conversion to Montant does
  // not lose it.
  reste.ajouter(Montant{s.deduit.centimes, s.deduit.horsLimites}, -1);
  return reste;
}

// Corrections are stored as negative amounts, so the net is a sum and not a difference.
Total ventes_et_corrections(const Sommes& s) {
  Total total = s.chiffre;
  total.ajouter(s.montantCorrections);
  return total;
}

// "22/12/2026" from "2026-12-22".
std::string date_francaise(std::string_view jour) {
  // A shorter text is returned as it is: substr throws when it starts past the end.
  if (jour.size() < 10) return std::string(jour);
  return std::string(jour.substr(8, 2)) + "/" + std::string(jour.substr(5, 2)) + "/" +
         std::string(jour.substr(0, 4));
}

// The day, the date and the time of a record's "2026-12-23T08:01:02+01:00":
// the till's local time when it was written.
void date_et_heure(MiseEnPage& m, const std::string& libelle, std::string_view iso) {
  // Without a full date and time nothing is printed at all, not even the label.
  if (iso.size() < 19) return;
  // "2026-12-23T08:01:02+01:00" prints as "23/12/2026" and "à 08:01:02"; the offset from UTC is
  // left out.
  m.deux(libelle + " " + date_francaise(iso.substr(0, 10)), "à " + std::string(iso.substr(11, 8)));
}

// The block shared by the day and by both running totals. The table and its separator are left out
// together when no rate was recorded.
void ventes(MiseEnPage& m, const Sommes& s) {
  m.deux("Montant des ventes", montant(s.chiffre));
  m.deux("Montant des corrections", montant(s.montantCorrections));
  m.deux("Ventes nettes", montant(ventes_et_corrections(s)), true);
  if (!s.parTaux.taux.empty()) {
    m.separateur();
    tableau_taux(m, s.parTaux.taux);
  }
}

void cumul(MiseEnPage& m, const std::string& titre, const Sommes& s) {
  m.separateur();
  m.ligne(titre, true);
  m.deux("Ventes", std::to_string(s.paiements));
  m.deux("Corrections", std::to_string(s.corrections));
  ventes(m, s);
}

}  // namespace

// Lays out the lines for both outputs, from figures that are already final: besides sums for
// display nothing is computed here. The flag r.z picks the title, the wording and which record is
// named.
std::vector<LigneImprimee> composer_rapport_jour(const RapportJour& r, const Boutique& boutique,
                                                 int duplicata, int largeur, bool pc858) {
  MiseEnPage m(largeur, pc858);
  entete_ticket(m, boutique, duplicata);
  m.separateur();
  m.centre(r.z ? "RAPPORT Z" : "RAPPORT X", true);
  m.centre((r.z ? "Clôture de la journée du " : "Journée en cours du ") + date_francaise(r.jour));
  if (!r.z) m.centre("Lecture seule, la journée n'est pas close");
  m.separateur();
  if (r.z) {
    m.ligne("Clôture n° " + std::to_string(r.sequence));
    date_et_heure(m, "Close le", r.dateIso);
  } else {
    date_et_heure(m, "Édité le", r.dateIso);
    // Sequence 0 means that the journal held no record when the X was taken.
    m.ligne(r.sequence > 0 ? "Dernier enregistrement n° " + std::to_string(r.sequence)
                           : std::string("Aucun enregistrement"));
  }

  const Sommes& s = r.jourSommes;
  m.separateur();
  m.deux("Ventes", std::to_string(s.paiements));
  m.deux("Ventes refusées", std::to_string(s.refus));
  m.deux("Corrections", std::to_string(s.corrections));
  m.separateur();
  ventes(m, s);
  m.separateur();
  m.ligne("Règlements");
  m.deux("  Cagnotte", montant(s.deduit));
  // This line and the pot's above add up to the net sales, corrections included.
  m.deux("  Autres moyens", montant(autres_moyens(s)));
  m.separateur();
  m.deux("Cagnotte créditée", montant(s.credits));
  m.deux("Cagnotte dépensée", montant(s.deduit));

  // A day too short to cut up is replaced by "9999-99-99", which keeps the substr calls below
  // within bounds; the month would then print as "99/9999".
  const std::string jour = r.jour.size() >= 10 ? r.jour : std::string(APRES_TOUT);
  cumul(m, "Cumul du mois " + jour.substr(5, 2) + "/" + jour.substr(0, 4), r.mois);
  cumul(m, "Cumul de l'année " + jour.substr(0, 4), r.annee);
  m.separateur();
  m.ligne("Grand total perpétuel", true);
  m.deux("Montant des ventes", montant(r.grandTotal));
  if (!r.grandParTaux.taux.empty()) {
    m.separateur();
    tableau_taux(m, r.grandParTaux.taux);
  }

  m.separateur();
  m.centre("drive " + m.donnee(r.version));
  const std::string ancre = m.donnee(
      r.empreinte.substr(0, std::min<std::size_t>(r.empreinte.size(), CHIFFRES_ANCRE_TICKET)));
  // An X on an empty journal has no digest, hence no anchor line.
  if (!ancre.empty()) m.centre("Empreinte " + ancre);
  // The layout gives up its lines here, so nothing may be added to m afterwards.
  return std::move(m).lignes();
}

std::string rapport_jour_texte(const RapportJour& rapport, const Boutique& boutique, int duplicata,
                               int largeur) {
  std::string texte;
  for (const LigneImprimee& l : composer_rapport_jour(rapport, boutique, duplicata, largeur)) {
    texte += l.texte;
    texte += '\n';
  }
  return texte;
}

// Same lines as the text report, but composed with pc858 set, which the text form leaves at false.
std::string rapport_jour_escpos(const RapportJour& rapport, const Boutique& boutique, int duplicata,
                                int largeur) {
  return document_escpos(composer_rapport_jour(rapport, boutique, duplicata, largeur, true));
}

// ---------------------------------------------------------------- gathering

CollecteRapportJour::CollecteRapportJour(std::string jour) : jour_(std::move(jour)) {}

// The record goes through the journal's verification before any field is kept. On an alteration
// the collector's own figures stay at the last sound record.
Alteration CollecteRapportJour::lire(std::string_view ligne) {
  Enregistrement e;
  const Alteration a = verification_.lire(ligne, e);
  if (a != Alteration::Aucune) return a;
  derniere_ = e.sequence;
  empreinte_.assign(e.empreinte);
  dernierJour_.assign(e.jour);
  if (e.cloture) noter_cloture(e);
  return Alteration::Aucune;
}

// Adds a day closure to its month and year, and freezes the Z when it is the day asked for.
void CollecteRapportJour::noter_cloture(const Enregistrement& e) {
  const Cloture& c = e.bilan;
  // Month and year closures are passed over: their sums repeat those of the days and would count
  // twice.
  if (c.periode != Periode::Jour || c.nom.size() < 10) return;
  parMois_[c.nom.substr(0, 7)].ajouter(c.sommes);
  parAnnee_[c.nom.substr(0, 4)].ajouter(c.sommes);
  // The grand totals are replaced, not added, because each closure already carries them cumulated.
  grandTotal_ = c.grandTotal;
  grandParTaux_ = c.grandParTaux;
  // For an X, or for another day than the one asked for, the running sums are all that is needed.
  if (jour_.empty() || c.nom != jour_) return;
  trouve_ = true;
  z_.z = true;
  z_.jour = c.nom;
  z_.dateIso.assign(e.champs[1]);
  z_.sequence = e.sequence;
  z_.empreinte.assign(e.empreinte);
  z_.jourSommes = c.sommes;
  // Copied after the additions above, so the month and the year include this day.
  z_.mois = parMois_[c.nom.substr(0, 7)];
  z_.annee = parAnnee_[c.nom.substr(0, 4)];
  z_.grandTotal = c.grandTotal;
  z_.grandParTaux = c.grandParTaux;
}

std::string CollecteRapportJour::jour_en_cours(std::time_t maintenant) const {
  // ISO dates sort as text in calendar order, so max gives the later day. On an empty journal
  // dernierJour_ is empty and the clock's day wins.
  return std::max(date_iso(maintenant).substr(0, 10), dernierJour_);
}

CollecteRapportJour::Absence CollecteRapportJour::rapportZ(std::time_t maintenant,
                                                           RapportJour& rapport) const {
  if (trouve_) {
    rapport = z_;
    return Absence::Aucune;
  }
  rapport = {};
  // Tested before the closures due: the current day may have records too, yet it is reported as in
  // progress and not as left unclosed.
  if (jour_ >= jour_en_cours(maintenant)) return Absence::EnCours;
  // A day that has records but no closure shows up among the closures still due; a day found
  // neither there nor among those read had no sale.
  const std::vector<Cloture> dues = verification_.cloturesDues(APRES_TOUT);
  const bool aDesVentes = std::any_of(dues.begin(), dues.end(), [&](const Cloture& c) {
    return c.periode == Periode::Jour && c.nom == jour_;
  });
  return aDesVentes ? Absence::NonClose : Absence::SansVente;
}

void CollecteRapportJour::rapportX(std::time_t maintenant, RapportJour& r) const {
  r = {};
  r.z = false;
  r.dateIso = date_iso(maintenant);
  r.jour = jour_en_cours(maintenant);
  // Start from the last record and the last day closure; the loop below then adds what is still
  // open.
  r.sequence = derniere_;
  r.empreinte = empreinte_;
  r.grandTotal = grandTotal_;
  r.grandParTaux = grandParTaux_;
  const std::string mois = r.jour.substr(0, 7);
  const std::string annee = r.jour.substr(0, 4);
  // A month without any closed day has no entry, and its sums stay at zero.
  if (const auto it = parMois_.find(mois); it != parMois_.end()) r.mois = it->second;
  if (const auto it = parAnnee_.find(annee); it != parAnnee_.end()) r.annee = it->second;
  // The days not closed yet, in order, as their closures will be written:
  // each one's grand totals follow from the one before.
  for (const Cloture& c : verification_.cloturesDues(APRES_TOUT)) {
    // Only day closures are added, for the same reason as in noter_cloture.
    if (c.periode != Periode::Jour) continue;
    r.grandTotal = c.grandTotal;
    r.grandParTaux = c.grandParTaux;
    if (c.nom == r.jour) r.jourSommes = c.sommes;
    // With the 1st to the 21st closed and the 22nd and 23rd open, parMois_ supplies the first 21
    // days and this loop the last two, so no day counts twice.
    if (c.nom.starts_with(mois)) r.mois.ajouter(c.sommes);
    if (c.nom.starts_with(annee)) r.annee.ajouter(c.sommes);
  }
}
