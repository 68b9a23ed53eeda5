// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/apercu.h"

#include <algorithm>
#include <charconv>

#include "app/core_logic/enregistrement.h"

namespace {

// Days since 1970-01-01 of a valid AAAA-MM-JJ.
long jours_depuis_epoque(std::string_view jour) {
  // The fields sit at fixed offsets (0, 5 and 8) and the length is not checked, so `jour` must
  // hold at least ten characters.
  int a = 0;
  int m = 0;
  int j = 0;
  std::from_chars(jour.data(), jour.data() + 4, a);
  std::from_chars(jour.data() + 5, jour.data() + 7, m);
  std::from_chars(jour.data() + 8, jour.data() + 10, j);
  return static_cast<long>(jours_depuis_1970(a, m, j));
}

std::string jour_de(long n) {
  char t[16];
  return {t, ecrire_jour(t, n)};
}

// Both take several bytes in UTF-8, hence texts and not single characters: the size of a formatted
// amount is not its width on screen.
constexpr std::string_view ESPACE_FINE = "\u202F";
constexpr std::string_view ESPACE_INSECABLE = "\u00A0";

// Digits of `n` with their thousands apart.
std::string groupes(std::string chiffres) {
  // A space goes before a digit when the digits left, itself included, are a multiple of three:
  // "1234567" is cut at i = 1 (6 left) and i = 4 (3 left). A sign would count as a digit, so
  // callers take it off first.
  std::string r;
  const std::size_t n = chiffres.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r += ESPACE_FINE;
    r += chiffres[i];
  }
  return r;
}

}  // namespace

void ApercuVentes::ajouter(const Enregistrement& e, const Recu* recu) {
  if (e.cloture || e.absente) return;
  // The map compares without converting, so a key string is built only for a day not seen yet.
  auto it = jours_.find(e.jour);
  if (it == jours_.end()) it = jours_.emplace(std::string(e.jour), Sommes{}).first;
  it->second.ajouter(e.effet);
  total_.ajouter(e.effet);
  // A correction is a counter-entry: its negative lines come off the sales.
  const bool correction = recu != nullptr && recu->venteCorrigee != 0;
  // Tested before the type, so a correction reaches the articles and rates whatever its type, but
  // never the hours. A record that is neither correction nor payment stops here, counted in its
  // day and the total only.
  if (correction) {
    ++corrections_.nombre;
    corrections_.montant += recu->total;
  } else if (e.typeVente != TypeVente::Paiement) {
    return;
  } else {
    const std::string_view date = e.champs[1];
    int heure = 0;
    // The hour is characters 11 and 12. A date too short or unreadable there leaves 0, and the
    // clamp keeps the index inside the array: 99 would go to hour 23.
    if (date.size() >= 13) std::from_chars(date.data() + 11, date.data() + 13, heure);
    SommesHeure& h = heures_[static_cast<std::size_t>(std::clamp(heure, 0, HEURES_PAR_JOUR - 1))];
    h.paiements += e.effet.paiements;
    h.chiffre.ajouter(e.effet.chiffre);
  }
  if (recu != nullptr) {
    lignesDetaillees_ = true;
    for (const LigneRecu& l : recu->lignes) {
      VentesArticle& a = articles_[l.reference];
      a.reference = l.reference;
      a.quantite += l.quantite;
      a.montant += l.montant;
      // The last name given wins; a line without one keeps the name already known.
      if (!l.nom.empty()) a.nom = l.nom;
    }
    for (const TotalTaux& t : recu->parTaux) {
      TotalTaux& s = parTaux_[t.taux];
      s.taux = t.taux;
      s.ht += t.ht;
      s.tva += t.tva;
      s.ttc += t.ttc;
    }
    // The receipt's lines have already counted the articles; going on to the cart could count them
    // again.
    return;
  }
  // "7*1 3*2": the cart as references and quantities.
  std::string_view panier = e.champs[4];
  if (panier == "-") return;
  while (!panier.empty()) {
    const std::size_t blanc = panier.find(' ');
    const std::string_view article = panier.substr(0, blanc);
    const std::size_t etoile = article.find('*');
    // A piece without '*' is skipped. No amount is known here, so an article seen only in carts
    // stays out of the ranking by amount.
    if (etoile != std::string_view::npos) {
      int reference = 0;
      int quantite = 0;
      std::from_chars(article.data(), article.data() + etoile, reference);
      std::from_chars(article.data() + etoile + 1, article.data() + article.size(), quantite);
      VentesArticle& a = articles_[reference];
      a.reference = reference;
      a.quantite += quantite;
    }
    // Needed to end the loop: npos + 1 wraps to 0, which would remove nothing and read the same
    // piece forever.
    if (blanc == std::string_view::npos) break;
    panier.remove_prefix(blanc + 1);
  }
}

std::vector<VentesArticle> ApercuVentes::meilleurs(bool parMontant) const {
  std::vector<VentesArticle> tous;
  tous.reserve(articles_.size());
  for (const auto& [reference, a] : articles_) {
    // Articles whose corrections cancel their sales drop out here.
    if (parMontant ? a.montant > 0 : a.quantite > 0) tous.push_back(a);
  }
  const auto avant = [parMontant](const VentesArticle& x, const VentesArticle& y) {
    const Centimes vx = parMontant ? x.montant : x.quantite;
    const Centimes vy = parMontant ? y.montant : y.quantite;
    // References are unique, so the order is total and does not depend on how the unordered map is
    // walked.
    return vx != vy ? vx > vy : x.reference < y.reference;
  };
  const std::size_t n = std::min(tous.size(), MEILLEURS_ARTICLES);
  std::partial_sort(tous.begin(), tous.begin() + static_cast<std::ptrdiff_t>(n), tous.end(), avant);
  tous.resize(n);
  return tous;
}

std::vector<std::string> jours_affiches(const ApercuVentes& apercu, const EnTeteApercu& tete) {
  const auto& jours = apercu.jours();
  std::string debut = !tete.depuis.empty() ? tete.depuis
                      : jours.empty()      ? std::string()
                                           : jours.begin()->first;
  std::string fin = !tete.jusqua.empty() ? tete.jusqua
                    : jours.empty()      ? std::string()
                                         : jours.rbegin()->first;
  // Dates written AAAA-MM-JJ compare as texts in calendar order.
  if (debut.empty() || fin.empty() || fin < debut) return {};
  // Both ends are shown, so a difference of 3659 is 3660 days and still passes.
  if (jours_depuis_epoque(fin) - jours_depuis_epoque(debut) >= JOURS_AFFICHES_MAX) {
    if (jours.empty()) return {};
    // Only ever narrows the bounds asked; when every record lies outside them, they cross and the
    // list is empty.
    debut = std::max(debut, jours.begin()->first);
    fin = std::min(fin, jours.rbegin()->first);
    if (fin < debut) return {};
  }
  std::vector<std::string> r;
  const long premier = jours_depuis_epoque(debut);
  const long dernier = jours_depuis_epoque(fin);
  r.reserve(static_cast<std::size_t>(dernier - premier + 1));
  for (long n = premier; n <= dernier; ++n) r.push_back(jour_de(n));
  return r;
}

std::string nom_article(const VentesArticle& a, const Libelles& libelles,
                        const Boutique& boutique) {
  if (!a.nom.empty()) return a.nom;
  return libelle_article(libelles, boutique, a.reference).nom;
}

std::string texte_euros(Centimes centimes) {
  std::string t = texte_centimes(centimes);  // "-1234.50"
  // "-1234.50" loses its sign, "1234" is grouped alone, then the sign, the comma and "50" are put
  // around it.
  const bool negatif = t.front() == '-';
  if (negatif) t.erase(0, 1);
  const std::size_t point = t.find('.');
  std::string r = negatif ? "-" : "";
  r += groupes(t.substr(0, point));
  r += ',';
  r += t.substr(point + 1);
  r += ESPACE_INSECABLE;
  r += "€";
  return r;
}

std::string texte_euros(const Total& total) {
  return total.horsLimites ? std::string("hors limites") : texte_euros(total.centimes);
}

std::string texte_nombre(long long n) {
  if (n < 0) return "-" + groupes(std::to_string(-n));
  return groupes(std::to_string(n));
}

std::string date_en_toutes_lettres(std::string_view jour) {
  static constexpr const char* JOURS[] = {"jeudi", "vendredi", "samedi",  "dimanche",
                                          "lundi", "mardi",    "mercredi"};
  static constexpr const char* MOIS[] = {"janvier",   "février", "mars",     "avril",
                                         "mai",       "juin",    "juillet",  "août",
                                         "septembre", "octobre", "novembre", "décembre"};
  // Also protects what follows: the fixed offsets and the index m - 1 rely on a valid date.
  if (!date_valide(jour)) return std::string(jour);
  const long n = jours_depuis_epoque(jour);  // 1970-01-01 was a Thursday
  // `%` keeps the sign, so days before 1970 need the + 7: -1 gives 6, "mercredi". For 2026-12-22,
  // n = 20809 gives 5, "mardi".
  const long semaine = ((n % 7) + 7) % 7;
  int m = 0;
  int j = 0;
  std::from_chars(jour.data() + 5, jour.data() + 7, m);
  std::from_chars(jour.data() + 8, jour.data() + 10, j);
  return std::string(JOURS[semaine]) + " " + (j == 1 ? "1er" : std::to_string(j)) + " " +
         MOIS[m - 1] + " " + std::string(jour.substr(0, 4));
}
