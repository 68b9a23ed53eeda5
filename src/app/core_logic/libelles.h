// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a receipt names: each article's name and VAT rate (donnee/libelles.txt,
// one line per article: reference, a tab, the rate in percent, a tab, the
// name), and the shop itself (donnee/boutique.txt, "clé = valeur" lines).
// An article without a line is "Article N" at the shop's default rate.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Console;

inline constexpr const char* CHEMIN_LIBELLES = "donnee/libelles.txt";
inline constexpr const char* CHEMIN_BOUTIQUE = "donnee/boutique.txt";

// A VAT rate in hundredths of a percent (550 is 5.5 %): the rates the law
// sets have at most two decimals, and a whole number keeps sums exact.
using TauxTva = int;
inline constexpr TauxTva TAUX_TVA_MAX = 3000;             // 30 %
inline constexpr TauxTva TAUX_TVA_DEFAUT_BOUTIQUE = 550;  // when boutique.txt names none
inline constexpr int LONGUEUR_LIBELLE_MAX = 60;           // characters, not bytes

// A line of libelles.txt that could not be read: kept as it was, after
// the `avant` readable lines that came before it, so that a save gives it
// back where it stood.
struct LigneIllisible {
  int avant = 0;
  std::string texte;
};

// The names and rates, in the file's order (columns of one row each).
struct Libelles {
  std::vector<int> reference;
  std::vector<TauxTva> taux;
  std::vector<std::string> nom;
  std::vector<LigneIllisible> illisibles;
  int size() const { return static_cast<int>(reference.size()); }
  void ajouter(int r, TauxTva t, std::string n) {
    reference.push_back(r);
    taux.push_back(t);
    nom.push_back(std::move(n));
  }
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

// ---------------------------------------------------------------- libelles.txt

// The most bytes libelles.txt and boutique.txt may hold: a name is at most
// 60 characters of 4 bytes, a line of the catalogue's every article fits.
inline constexpr std::size_t TAILLE_MAX_LIBELLES = std::size_t{400} << 20;
inline constexpr std::size_t TAILLE_MAX_BOUTIQUE = std::size_t{1} << 20;

// Whether `texte` is a name a line may hold: valid UTF-8, 1 to
// LONGUEUR_LIBELLE_MAX characters, no control character (tab, newline, ...).
// `raison` says why not.
bool libelle_valide(std::string_view texte, const char*& raison);

// One line (without its newline): "reference\trate\tname". False, `raison`
// saying why, when it cannot be read.
bool lire_ligne_libelle(std::string_view ligne, int& reference, TauxTva& taux, std::string& nom,
                        const char*& raison);

// The whole text of a libelles file into `libelles` (emptied first); each
// unreadable line is reported on standard error with its number
// ("Attention : <chemin> : ligne N illisible (raison), elle est ignorée.")
// and kept in `libelles.illisibles`. An empty last line (the final newline)
// is no line.
void lire_libelles(Console& console, std::string_view texte, const char* chemin,
                   Libelles& libelles);
// The file's text: one "reference\trate\tname\n" line each, the unreadable
// lines given back verbatim where they stood.
std::string texte_libelles(const Libelles& libelles);

// Reads donnee/libelles.txt. 0; 1 when there is none (no name: nothing
// said); CHARGEMENT_IMPOSSIBLE after saying why it could not be read.
int charger_libelles(Console& console, Libelles& libelles);

// ---------------------------------------------------------------- boutique.txt

// The text of boutique.txt into `boutique` (defaults first); each bad line
// is reported with its number ("Attention : <chemin> : ligne N illisible
// (raison), elle est ignorée.") and skipped.
void lire_boutique(Console& console, std::string_view texte, const char* chemin,
                   Boutique& boutique);
// The file's text for `boutique`: every key, in the order nom, adresse
// (one line each), siret, tva_intracommunautaire, taux_tva_defaut, cagnotte.
std::string texte_boutique(const Boutique& boutique);
// Whether `texte` may be a value of boutique.txt as written: UTF-8 without
// control characters or '#' (which would start a comment).
bool valeur_boutique_valide(std::string_view texte);
// Reads donnee/boutique.txt as charger_libelles does libelles.txt.
int charger_boutique(Console& console, Boutique& boutique);
