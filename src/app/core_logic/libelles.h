// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a receipt names: each article's name and VAT rate (donnee/libelles.txt,
// one line per article: reference, a tab, the rate in percent, a tab, the
// name), and the shop itself (donnee/boutique.txt, "clé = valeur" lines).
// An article without a line is "Article N" at the shop's default rate.

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* CHEMIN_LIBELLES = "donnee/libelles.txt";
inline constexpr const char* CHEMIN_BOUTIQUE = "donnee/boutique.txt";

// A VAT rate in hundredths of a percent (550 is 5.5 %): the rates the law
// sets have at most two decimals, and a whole number keeps sums exact.
using TauxTva = int;
inline constexpr TauxTva TAUX_TVA_MAX = 3000;             // 30 %
inline constexpr TauxTva TAUX_TVA_DEFAUT_BOUTIQUE = 550;  // when boutique.txt names none
inline constexpr int LONGUEUR_LIBELLE_MAX = 60;           // characters, not bytes

// The names and rates, in the file's order (columns of one row each).
struct Libelles {
  std::vector<int> reference;
  std::vector<TauxTva> taux;
  std::vector<std::string> nom;
  int size() const { return static_cast<int>(reference.size()); }
};

// How the pot the shop funds is read when a customer spends it.
enum class TraitementCagnotte {
  Remise,    // a price reduction: it lowers the taxable amount
  Paiement,  // a means of payment: VAT on the full price
};

struct Boutique {
  std::string nom;
  std::vector<std::string> adresse;  // one line each
  std::string siret;
  std::string tvaIntracommunautaire;
  TauxTva tauxDefaut = TAUX_TVA_DEFAUT_BOUTIQUE;
  TraitementCagnotte cagnotte = TraitementCagnotte::Remise;
};

struct LibelleArticle {
  TauxTva taux = TAUX_TVA_DEFAUT_BOUTIQUE;
  std::string nom;
};

// Article `reference`'s name and rate: its first line, or "Article N" and
// the shop's default rate.
LibelleArticle libelle_article(const Libelles& libelles, const Boutique& boutique, int reference);

// "5.5", "20", "2.1", "8.5": a rate as the files and the receipts write it,
// without trailing zeros.
std::string texte_taux(TauxTva taux);
// Reads such a text (at most two decimals, 0 to 30); false otherwise.
bool lire_taux(std::string_view texte, TauxTva& taux);
