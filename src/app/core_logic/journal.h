// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sales journal: donnee/journal.txt, appended only, one line per record,
// each chained to the one before by its SHA-256 digest (enregistrement.h), so
// that a record edited, deleted, inserted or reordered without recomputing
// the chain is detected.
//
// A sale's line holds 15 fields: sequence, local time with its offset, kind
// (PAIEMENT, REFUS, CAGNOTTE_NON_ENREGISTREE, REPRISE), customer, cart, total
// price, total volume, total load, budget ("-" for none), pot at the set-up,
// pot credits kept, pot deducted, pot after, previous digest, digest. A
// REPRISE completes an earlier sale whose pot had not reached the customer
// file: its cart field names that sale ("#12"), its amounts are that sale's.
// The journal's files are never reached through a symbolic link.
//
// A closure's line holds 12 fields, 13 when signed: sequence, time, kind
// (CLOTURE_JOUR, CLOTURE_MOIS, CLOTURE_ANNEE), period (AAAA-MM-JJ, AAAA-MM,
// AAAA), payments, refusals, revenue, pot credited, pot spent, grand total,
// previous digest, digest, then the Ed25519 signature of the digest's 64
// characters (128 hex digits). The grand total is the previous closure of
// the same kind's, plus this revenue: the revenue of every payment closed
// since the journal's first record.

#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core_logic/client.h"
#include "app/core_logic/enregistrement.h"

class Console;
class CleSignature;
class CleVerification;

inline constexpr const char* CHEMIN_JOURNAL = "donnee/journal.txt";
inline constexpr const char* CHEMIN_JOURNAL_PARTIEL = "donnee/journal.txt.partiel";
inline constexpr int CHAMPS_JOURNAL = 15;
inline constexpr int CHAMPS_CLOTURE = 12;
inline constexpr int CHAMPS_MAX = 16;  // room to tell a line with too many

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

// The whole line of the sale numbered `sequence`, newline included, chained
// to `precedente`; `empreinte` receives its digest. False only when the
// digest cannot be computed.
bool formater_enregistrement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                             const Vente& vente, const Panier& panier, std::string_view precedente,
                             std::string& ligne, Empreinte& empreinte);

// The sequence number and the previous digest of the record that follows
// `derniere`, the journal's last complete line (without its newline), a sale
// or a closure; the digest points into it. False when that line is no
// record to chain to.
bool suite_du_journal(std::string_view derniere, int& sequence, std::string_view& precedente);

// Whether a line is a record by itself: its fields, its sequence and its
// digest over its own text (whatever it chains to). The next record chains to
// the last such line.
bool enregistrement_sain(std::string_view ligne);

// ---------------------------------------------------------------- closures

enum class Periode { Jour, Mois, Annee };
inline constexpr int NOMBRE_PERIODES = 3;

// What records count for: a payment its revenue; a payment or a refusal the
// pot credited and spent, taken back by a CAGNOTTE_NON_ENREGISTREE (the pot
// did not move) and given again by a REPRISE that completes it.
struct Sommes {
  long long paiements = 0;
  long long refus = 0;
  Total chiffre, credits, deduit;
  void ajouter(const Sommes& s);
  bool operator==(const Sommes&) const = default;
};

struct Cloture {
  Periode periode = Periode::Jour;
  std::string nom;  // AAAA-MM-JJ, AAAA-MM or AAAA
  Sommes sommes;
  Total grandTotal;
};

// The closure's line, newline included; signed when `cle` is given. False
// when the digest or the signature cannot be made.
bool formater_cloture(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                      const Cloture& cloture, std::string_view precedente, CleSignature* cle,
                      std::string& ligne, Empreinte& empreinte);

// ---------------------------------------------------------------- reading back

// A record read back from its line; the strings point into the line.
struct Enregistrement {
  int sequence = 0;
  bool cloture = false;
  std::array<std::string_view, CHAMPS_MAX> champs{};
  int nombreChamps = 0;
  std::string_view jour;  // the date, AAAA-MM-JJ
  std::string_view empreinte;
  // A sale:
  TypeVente typeVente = TypeVente::Paiement;
  int client = 0;
  Montant prix, credits, deduit;
  Sommes effet;  // what it counts for
  // A closure:
  Cloture bilan;
  std::string_view signature;  // empty when not signed
  bool signatureVerifiee = false;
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
  Cloture,
  GrandTotal,
  Signature,
  NonSignee,
};
const char* texte_alteration(Alteration alteration);

// Checks a journal record by record: the chain, then each closure against
// the records it closes and its grand total, and, given a public key, its
// signature. Holds the sums still to close, a few per period: memory does
// not grow with the journal.
class VerificationJournal {
 public:
  explicit VerificationJournal(const CleVerification* cle = nullptr) : cle_(cle) {}
  // Checks the records that follow a sound record numbered `nombre` whose
  // digest is `precedente`: their chain and their fields only, the closures'
  // sums and signatures needing the records before.
  static VerificationJournal depuis(int nombre, const Empreinte& precedente) {
    VerificationJournal v;
    v.nombre_ = nombre;
    v.precedente_ = precedente;
    v.partielle_ = true;
    return v;
  }
  // The next line, without its newline. Aucune when the record is sound;
  // after a fault, nothing more should be read.
  Alteration lire(std::string_view ligne, Enregistrement& e);
  int nombre() const { return nombre_; }
  // The revenue of every payment since the first record.
  const Total& grandTotal() const { return grandTotal_; }
  int cloturesSignees() const { return signees_; }
  // Whether a closure read so far is signed: every later one must be.
  bool signe() const { return signatureVue_; }
  // The closures a sale on `jour` (AAAA-MM-JJ) must follow: each earlier
  // day with records not closed yet, then each earlier month, then each
  // earlier year, in that order.
  std::vector<Cloture> cloturesDues(std::string_view jour) const;

 private:
  Alteration lire_vente(Enregistrement& e);
  Alteration lire_cloture(Enregistrement& e);

  const CleVerification* cle_;
  CalculEmpreinte calcul_;
  Empreinte precedente_ = EMPREINTE_ZERO;
  int nombre_ = 0;
  Total grandTotal_;
  std::array<std::map<std::string, Sommes, std::less<>>, NOMBRE_PERIODES> enCours_;
  std::array<Total, NOMBRE_PERIODES> grandsTotaux_;
  // Pot movements given up, per customer, until a REPRISE completes them.
  std::unordered_map<int, Sommes> abandons_;
  bool signatureVue_ = false;
  int signees_ = 0;
  bool partielle_ = false;
};

// Checks the chain over a journal's text, handing each sound record to
// `visiter(const Enregistrement&)`; stops at the first broken one, `ligne`
// being then its position from 1. `nombre` receives the sound records.
template <class Visiter>
Alteration verifier_journal(std::string_view contenu, int& nombre, int& ligne, Visiter visiter) {
  VerificationJournal verification;
  nombre = 0;
  ligne = 0;
  while (!contenu.empty()) {
    const std::size_t fin = contenu.find('\n');
    const std::string_view texte = contenu.substr(0, fin);
    contenu.remove_prefix(fin == std::string_view::npos ? contenu.size() : fin + 1);
    Enregistrement e;
    const Alteration faute =
        fin == std::string_view::npos ? Alteration::LigneIncomplete : verification.lire(texte, e);
    if (faute != Alteration::Aucune) {
      ligne = nombre + 1;
      return faute;
    }
    ++nombre;
    visiter(e);
  }
  return Alteration::Aucune;
}

// ---------------------------------------------------------------- writing

// Appends the record of `vente` to donnee/journal.txt (created 0600), after
// the closures it must follow, with one write of the lines, then flushes it
// to disk. The record's time is `quand`, never earlier than the last
// record's (the clock put back is logged as `suivi` says; without it, at
// every such record), and the last record's when the clock is outside years
// 1970-9999 (said in red). The closures are signed when DRIVE_CLE names a
// private key. An incomplete last line left by a crash is first moved to
// donnee/journal.txt.partiel, with a warning on standard error. False when
// the record could not be written.
bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier, std::time_t quand,
                   Attendre attendre = attendre_vraiment, SuiviHorloge* suivi = nullptr);
// The same, the time read from `maintenant` once the journal's lock is held.
bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier,
                   const std::function<std::time_t()>& maintenant,
                   Attendre attendre = attendre_vraiment, SuiviHorloge* suivi = nullptr);
