// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sales journal: one line per checkout in donnee/journal.txt, appended
// only, each record carrying a SHA-256 digest chained to the one before, so
// that an edited, deleted, inserted or reordered record is detected.
//
// A line holds 15 fields separated by tabs: sequence, local time with its
// offset, kind, customer, cart, total price, total volume, total load,
// budget, pot at the set-up, pot credits kept, pot deducted, pot after, the
// previous record's digest and this record's digest. The digest is SHA-256
// over the previous digest, a tab, then the first 13 fields each followed by
// its tab. A REPRISE completes an earlier sale whose pot had not reached the
// customer file: its cart field names that sale ("#12"), its amounts are
// that sale's.
//
// The journal's files are never reached through a symbolic link.

#include <array>
#include <ctime>
#include <string>
#include <string_view>

#include "app/core_logic/client.h"

class Console;

inline constexpr const char* CHEMIN_JOURNAL = "donnee/journal.txt";
inline constexpr const char* CHEMIN_JOURNAL_PARTIEL = "donnee/journal.txt.partiel";
inline constexpr int CHAMPS_JOURNAL = 15;
inline constexpr std::size_t TAILLE_EMPREINTE = 64;  // lowercase hex digits

using Empreinte = std::array<char, TAILLE_EMPREINTE>;
// What the first record chains to.
inline constexpr std::string_view EMPREINTE_INITIALE =
    "0000000000000000000000000000000000000000000000000000000000000000";

enum class TypeVente { Paiement, Refus, CagnotteNonEnregistree, Reprise };

// One checkout, as recorded. A budget not above 0 means none applied.
struct Vente {
  TypeVente type = TypeVente::Paiement;
  int numeroClient = 0;
  float prix = 0.0f;    // euros
  float volume = 0.0f;  // litres
  float poids = 0.0f;   // kg
  float budget = -1.0f;
  float cagnotteInitiale = 0.0f;  // at the end of the set-up
  float credits = 0.0f;           // credits of this cart kept in the pot
  float deduit = 0.0f;            // taken from the pot at checkout
  float cagnotteFinale = 0.0f;
  int venteReprise = 0;  // for a REPRISE: the sequence of the sale it completes
};

// SHA-256 of `precedente`, a tab, then `corps`, as lowercase hex.
class CalculEmpreinte {
 public:
  bool calculer(std::string_view precedente, std::string_view corps, Empreinte& resultat);

 private:
  alignas(8) std::array<unsigned char, 128> contexte_{};  // the library's SHA-256 state
};

// "2026-12-22T14:05:09+01:00": local time with its offset, 25 characters.
std::string date_iso(std::time_t quand);

// The whole line of the record numbered `sequence`, newline included, chained
// to `precedente`; `empreinte` receives its digest. False only when the
// digest cannot be computed.
bool formater_enregistrement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                             const Vente& vente, const Panier& panier, std::string_view precedente,
                             std::string& ligne, Empreinte& empreinte);

// The sequence number and the previous digest of the record that follows
// `derniere`, the journal's last complete line (without its newline); the
// digest points into it. False when that line is no record to chain to.
bool suite_du_journal(std::string_view derniere, int& sequence, std::string_view& precedente);

// Appends the record of `vente` to donnee/journal.txt (created 0600) with one
// write of the whole line, then flushes it to disk. An incomplete last line
// left by a crash is first moved to donnee/journal.txt.partiel, with a
// warning on standard error. False when the record could not be written.
bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier, std::time_t quand);

// ---------------------------------------------------------------- reading back

// The whole of donnee/journal.txt, read under a shared lock so that a record
// being appended is seen whole or not at all. -1 with errno on failure
// (ENOENT when there is none).
int lire_journal(std::string& contenu);

// A record read back from its line; the strings point into the line.
struct Enregistrement {
  int sequence = 0;
  std::string_view jour;  // the date, AAAA-MM-JJ
  TypeVente typeVente = TypeVente::Paiement;
  std::array<std::string_view, CHAMPS_JOURNAL> champs{};
  // Cents of the total price, the credits, the deduction and the pot after.
  long long prix = 0, credits = 0, deduit = 0, cagnotteFinale = 0;
};

// What is wrong with the first broken record, or Aucune.
enum class Alteration {
  Aucune,
  LigneIncomplete,
  NombreDeChamps,
  Sequence,
  EmpreintePrecedente,
  Empreinte,
  Champ,
};
const char* texte_alteration(Alteration alteration);

// Checks the line of the record at `position` (from 1), which must chain to
// `precedente`, and reads its fields.
Alteration lire_enregistrement(CalculEmpreinte& calcul, std::string_view texte, int position,
                               std::string_view precedente, Enregistrement& enregistrement);

// Checks the chain over the journal's text, line by line, handing each sound
// record to `visiter(const Enregistrement&)`. Stops at the first broken
// record: `ligne` is then its position from 1. Gives the number of sound
// records through `nombre`.
template <class Visiter>
Alteration verifier_journal(std::string_view contenu, int& nombre, int& ligne, Visiter visiter) {
  CalculEmpreinte calcul;
  std::string_view precedente = EMPREINTE_INITIALE;
  nombre = 0;
  ligne = 0;
  while (!contenu.empty()) {
    const std::size_t fin = contenu.find('\n');
    const std::string_view texte = contenu.substr(0, fin);
    contenu.remove_prefix(fin == std::string_view::npos ? contenu.size() : fin + 1);
    Enregistrement e;
    // A last line without its newline was never completely written.
    const Alteration faute = fin == std::string_view::npos
                                 ? Alteration::LigneIncomplete
                                 : lire_enregistrement(calcul, texte, nombre + 1, precedente, e);
    if (faute != Alteration::Aucune) {
      ligne = nombre + 1;
      return faute;
    }
    ++nombre;
    precedente = e.champs[CHAMPS_JOURNAL - 1];
    visiter(e);
  }
  return Alteration::Aucune;
}

// ---------------------------------------------------------------- the command

struct OptionsJournal {
  std::string depuis;  // AAAA-MM-JJ, empty for no bound
  std::string jusqua;
  bool csv = false;
};

// A calendar date written AAAA-MM-JJ.
bool date_valide(std::string_view texte);

// `drive --journal`: checks the whole chain and prints the records of the
// chosen days, then a summary per day and for the period (or the records as
// CSV). Returns the exit status: 0, or 1 when the journal is altered or
// cannot be read.
int commande_journal(Console& console, const OptionsJournal& options);
