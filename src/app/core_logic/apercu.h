// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shop at a glance: what the sales journal's report sums for the page
// (rapport_html.h) and the terminal chart (graphique.h). Fed one verified
// record at a time, it keeps a few numbers per day, per hour of the day, per
// article and per VAT rate, never the records: memory does not grow with the
// journal's length.
//
// A record of today's format names its cart as references and quantities and
// its total only; a record that holds its receipt's lines (recu.h) adds each
// article's amount and name, the totals per rate, and corrections.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/libelles.h"
#include "app/core_logic/recu.h"

inline constexpr int HEURES_PAR_JOUR = 24;
// Articles in each best-selling list.
inline constexpr std::size_t MEILLEURS_ARTICLES = 10;
// The longest run of days the charts draw: bounds further apart than this are
// narrowed to the days that have records.
inline constexpr long JOURS_AFFICHES_MAX = 3660;

struct SommesHeure {
  long long paiements = 0;
  Total chiffre;
};

struct VentesArticle {
  int reference = 0;
  long long quantite = 0;
  Centimes montant = 0;  // from the lines that give their amount
  std::string nom;       // as the record names it; empty when none does
};

struct Corrections {
  long long nombre = 0;
  Centimes montant = 0;  // negative: what the corrections took back
};

class ApercuVentes {
 public:
  // A sound record of the period (a closure is left out); `recu` is its
  // receipt when the record holds one.
  void ajouter(const Enregistrement& e, const Recu* recu = nullptr);

  // Every day with a record, AAAA-MM-JJ, in order.
  const std::map<std::string, Sommes, std::less<>>& jours() const { return jours_; }
  // Payments' revenue by the hour of the day written in the record.
  const std::array<SommesHeure, HEURES_PAR_JOUR>& heures() const { return heures_; }
  const Sommes& total() const { return total_; }
  // The ten best-selling by quantity, or by amount (only the articles whose
  // lines gave one); ties by reference.
  std::vector<VentesArticle> meilleurs(bool parMontant) const;
  // Whether some record gave its lines' amounts and rates.
  bool lignesDetaillees() const { return lignesDetaillees_; }
  // By rate, increasing; empty when no record gives them.
  const std::map<TauxTva, TotalTaux>& parTaux() const { return parTaux_; }
  const Corrections& corrections() const { return corrections_; }

 private:
  std::map<std::string, Sommes, std::less<>> jours_;
  std::array<SommesHeure, HEURES_PAR_JOUR> heures_{};
  Sommes total_;
  std::unordered_map<int, VentesArticle> articles_;
  bool lignesDetaillees_ = false;
  std::map<TauxTva, TotalTaux> parTaux_;
  Corrections corrections_;
};

// What the page and the chart say at their top: the shop, the period, and the
// check of the chain, in words.
struct EnTeteApercu {
  std::string boutique;        // empty: unnamed
  std::string depuis, jusqua;  // the bounds asked, empty for none
  bool integre = true;
  std::string verdict;               // one sentence: sound, or which record and what is wrong
  std::vector<std::string> details;  // the check's other lines (closures, anchor, ...)
};

// The days the charts show: from --depuis (else the first day with a record)
// to --jusqu-a (else the last), every day between included; bounds more than
// JOURS_AFFICHES_MAX days apart are narrowed to the records' days. Empty when
// there is nothing to show.
std::vector<std::string> jours_affiches(const ApercuVentes& apercu, const EnTeteApercu& tete);

// An article's name for the lists: the record's, else the names' file's line,
// else "Article N".
std::string nom_article(const VentesArticle& a, const Libelles& libelles, const Boutique& boutique);

// "1 234,50 €": French digits, thousands apart by a narrow no-break space
// (U+202F), a no-break space before the sign; "hors limites" for a sum that
// cannot be held.
std::string texte_euros(Centimes centimes);
std::string texte_euros(const Total& total);
// "1 234": a count with its thousands apart likewise.
std::string texte_nombre(long long n);
// "mardi 22 décembre 2026" for "2026-12-22".
std::string date_en_toutes_lettres(std::string_view jour);
