// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sales journal: donnee/journal.txt, appended only, one line per record,
// each chained to the one before by its SHA-256 digest (enregistrement.h), so
// that a record edited, deleted, inserted or reordered without recomputing
// the chain is detected.
//
// Records of format 1 (written before the VAT, the till and the names):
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
//
// Records of format 2 (written now) keep those first fields where they were
// (a sale's first 13, a closure's first 10), then the format "v2", which the
// reader looks at before the rest, then:
// - a sale (also CORRECTION, a counter-entry): the till (1-999), the
//   program's version, how the pot spent is read ("remise" or "paiement"),
//   the sale it names ("-", or the sale a REPRISE completes or a CORRECTION
//   corrects), the number of lines N, then five fields a line (reference,
//   quantity, unit price as shown, VAT rate in percent, name), the number of
//   rates M, then four fields a rate in increasing order (rate, HT, TVA,
//   TTC), then the two digests. A PAIEMENT's and a CORRECTION's rates add up
//   to what the customer paid besides a pot read as a reduction; a REFUS and
//   a CAGNOTTE_NON_ENREGISTREE carry their lines and no rates; a REPRISE
//   neither (the sale it completes holds them).
// - a closure: the corrections' number and amount, the number of rates M of
//   the period and its four fields a rate, the number of rates G of the
//   grand totals and four fields each, then the two digests and the signature.
// A name is UTF-8 without tab or newline. The digest covers every field
// before the previous digest, in every format.
//
// Every record is now signed when a signer is named (signeur.h): the
// Ed25519 signature of its digest's 64 characters follows the digest, as a
// closure's always did. A record the signer could not sign (its service
// down, its key unreadable) is written all the same, unsigned; when signing
// works again, a SIGNATURE_ABSENTE record, signed, names that stretch before
// anything else is written: sequence, time, kind, the stretch's first and
// last sequence numbers, their digests, then the two digests and the
// signature. Records older than the first signed one (journals written
// before the signatures) stand unsigned.

#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core_logic/client.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/libelles.h"
#include "app/core_logic/tables.h"
#include "app/core_logic/tva.h"

class Console;
class CleSignature;
class CleVerification;
class Signeur;
struct Evenement;  // evenements.h, which includes this header

inline constexpr const char* CHEMIN_JOURNAL = "donnee/journal.txt";
inline constexpr const char* CHEMIN_JOURNAL_PARTIEL = "donnee/journal.txt.partiel";
inline constexpr int CHAMPS_JOURNAL = 15;
inline constexpr int CHAMPS_CLOTURE = 12;
// The fixed fields a reader keeps (format 2's lines and rates are read in turn).
inline constexpr int CHAMPS_MAX = 24;
inline constexpr std::string_view FORMAT_2 = "v2";
// The till a record names (DRIVE_POSTE).
inline constexpr int POSTE_DEFAUT = 1;
inline constexpr int POSTE_MAX = 999;

enum class TypeVente { Paiement, Refus, CagnotteNonEnregistree, Reprise, Correction };

// What a sale's record names of each cart line beyond its reference and
// quantity, row for row with the cart: the unit price charged, the VAT rate
// and the name (empty: "Article N"); and how the shop reads the pot spent.
struct DetailVente {
  std::array<float, CAPACITE_PANIER> prix{};
  std::array<TauxTva, CAPACITE_PANIER> taux{};
  std::array<std::string_view, CAPACITE_PANIER> nom{};
  TraitementCagnotte traitement = TraitementCagnotte::Remise;
};

// The cart's lines named from the session's catalogue and names: no
// allocation, the names pointing into `libelles`. `index` is
// index_libelles(libelles).
void detailler_vente(const Panier& panier, const TableArticles& articles, const Libelles& libelles,
                     const ColonneCles& index, const Boutique& boutique, DetailVente& detail);
// The first row of each reference of `libelles`, for detailler_vente.
ColonneCles index_libelles(const Libelles& libelles);

// What the program's journal writer is told at start: the till's number,
// the private key that signs the records (DRIVE_CLE; empty for none) and the
// signing service's socket (DRIVE_SIGNATAIRE or the default one that exists;
// empty for none). The key, when named, comes first (choisir_signeur).
struct ReglagesJournal {
  int poste = POSTE_DEFAUT;
  std::string cle = {};
  std::string signataire = {};
};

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
  int venteReprise = 0;   // for a REPRISE: the sequence of the sale it completes
  int venteCorrigee = 0;  // for a CORRECTION: the sale it corrects
  // The lines' prices, rates and names; none gives a record without lines.
  // A CORRECTION's quantities and amounts are negative as given.
  const DetailVente* detail = nullptr;
};

// The whole line of the sale numbered `sequence`, newline included, chained
// to `precedente`; `empreinte` receives its digest. False only when the
// digest cannot be computed.
bool formater_enregistrement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                             const Vente& vente, const Panier& panier, std::string_view precedente,
                             std::string& ligne, Empreinte& empreinte,
                             const ReglagesJournal& reglages = {});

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
// Amounts per VAT rate, in increasing order of rate (records of format 2).
struct TotauxTaux {
  std::vector<TotalTaux> taux;
  void ajouter(const TotalTaux& t);
  void ajouter(const TotauxTaux& t);
  bool operator==(const TotauxTaux& autre) const;
};

// A PAIEMENT's and a CORRECTION's rates count in the rates; a CORRECTION
// counts apart, never in the revenue.
struct Sommes {
  long long paiements = 0;
  long long refus = 0;
  Total chiffre, credits, deduit;
  long long corrections = 0;
  Total montantCorrections;
  TotauxTaux parTaux;
  void ajouter(const Sommes& s);
  bool operator==(const Sommes&) const = default;
};

struct Cloture {
  Periode periode = Periode::Jour;
  std::string nom;  // AAAA-MM-JJ, AAAA-MM or AAAA
  Sommes sommes;
  Total grandTotal;
  TotauxTaux grandParTaux;  // every period's rates since the first record
};

// The closure's line, newline included; signed when `cle` is given. False
// when the digest or the signature cannot be made.
bool formater_cloture(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                      const Cloture& cloture, std::string_view precedente, CleSignature* cle,
                      std::string& ligne, Empreinte& empreinte);

// ---------------------------------------------------------------- unsigned stretches

inline constexpr std::string_view NOM_SIGNATURE_ABSENTE = "SIGNATURE_ABSENTE";
// Its fields: the 7 named above, then the two digests (and the signature).
inline constexpr int CHAMPS_ABSENCE = 9;

// Records left unsigned one after the other: the first's and the last's
// sequence numbers and digests.
struct TrouSignature {
  int premier = 0;
  int dernier = 0;
  Empreinte empreintePremier = EMPREINTE_ZERO;
  Empreinte empreinteDernier = EMPREINTE_ZERO;
};

// The SIGNATURE_ABSENTE line that names `trou`, newline included, unsigned
// (signer_ligne signs it).
bool formater_absence(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                      const TrouSignature& trou, std::string_view precedente, std::string& ligne,
                      Empreinte& empreinte);

// Signs the record `ligne` (newline included) of `chaine`: its signature
// goes after its digest. False, the line unchanged, when `signeur` cannot.
bool signer_ligne(Signeur& signeur, std::string_view chaine, const Empreinte& empreinte,
                  std::string& ligne);

// ---------------------------------------------------------------- reading back

// Where a record's parts lie in its line, whatever its format; the strings
// point into the line. False for a line that is no record of a known shape.
using ChampsFixes = std::array<std::string_view, CHAMPS_MAX>;
struct Disposition {
  bool cloture = false;
  int format = 1;
  int nombreChamps = 0;
  std::size_t corps = 0;  // the length the digest covers, up to the previous digest
  std::string_view precedente, empreinte, signature;
  bool signee = false;   // a field after the digest
  bool absente = false;  // a SIGNATURE_ABSENTE
  // Format 2: a sale's lines (5 fields each) and rates (4 each); a
  // closure's rates and grand totals' rates. Tab-separated text.
  std::string_view lignes, taux, grandsTaux;
  int nbLignes = 0, nbTaux = 0, nbGrandsTaux = 0;
};
// `champs` receives the first CHAMPS_MAX fields.
bool disposer(std::string_view ligne, ChampsFixes& champs, Disposition& d);

// The records a signing service's head may lag behind the journal's end and
// still be brought up to it by the till.
inline constexpr std::size_t RATTRAPAGE_MAX = 100000;

// Reads tab-separated fields one after the other.
class ChampsSuivants {
 public:
  explicit ChampsSuivants(std::string_view texte) : reste_(texte), fini_(texte.empty()) {}
  bool suivant(std::string_view& champ);

 private:
  std::string_view reste_;
  bool fini_;
};

// A record read back from its line; the strings point into the line.
struct Enregistrement {
  // A sale's amounts first: they are the widest.
  Montant prix, credits, deduit;
  Sommes effet;           // what a sale counts for
  Cloture bilan;          // a closure
  std::string_view jour;  // the date, AAAA-MM-JJ
  std::string_view precedente;
  std::string_view empreinte;
  // Format 2 (a sale): its lines and rates as disposer gives them.
  std::string_view lignes, taux;
  std::string_view signature;  // a closure's; empty when not signed
  ChampsFixes champs{};
  int sequence = 0;
  int format = 1;
  int nombreChamps = 0;
  int nbLignes = 0, nbTaux = 0;
  TypeVente typeVente = TypeVente::Paiement;
  int client = 0;
  bool cloture = false;
  bool absente = false;  // a SIGNATURE_ABSENTE: neither a sale nor a closure
  TrouSignature trou;    // the stretch a SIGNATURE_ABSENTE names
  bool signee = false;   // a field after the digest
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
  // The checks of a whole journal (completude.h).
  ClotureManquante,
  DateAnterieure,
  NonCouvert,
  AbsenceFausse,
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
  // Every record read signed, closures included.
  int enregistrementsSignes() const { return enregistrementsSignes_; }
  // Whether a record read so far is signed. Every later closure must be,
  // or be named by a SIGNATURE_ABSENTE; from the first signed sale on,
  // every later record likewise (before it, sales stood unsigned beside
  // signed closures).
  bool signe() const { return signatureVue_; }
  // The unsigned records since the last signed one, which the next record
  // must name in a SIGNATURE_ABSENTE; false when there are none.
  bool trouOuvert(TrouSignature& trou) const {
    trou = trou_;
    return trou_.premier > 0;
  }
  // The stretches named by a SIGNATURE_ABSENTE so far.
  int trous() const { return trous_; }
  // After the last record: NonCouvert when unsigned records end the journal.
  Alteration terminer();
  // The record a fault is about: the one read last, or the first of an
  // unsigned stretch no SIGNATURE_ABSENTE named.
  int enregistrementFautif() const { return fautif_ > 0 ? fautif_ : nombre_ + 1; }
  // Keeps in `lignes`, without their signature, the records read after
  // `sequence` (to bring a signing service's head up to the journal's end).
  void garderApres(long long sequence, std::vector<std::string>* lignes) {
    garderApres_ = sequence;
    gardees_ = lignes;
  }
  // The closures a sale on `jour` (AAAA-MM-JJ) must follow: each earlier
  // day with records not closed yet, then each earlier month, then each
  // earlier year, in that order.
  std::vector<Cloture> cloturesDues(std::string_view jour) const;
  // The first of those, without building them: false when none is owed.
  bool premiereDue(std::string_view jour, Periode& periode, std::string_view& nom) const;

 private:
  Alteration lire_vente(Enregistrement& e);
  Alteration lire_cloture(Enregistrement& e, const Disposition& d);
  static Alteration lire_absence(Enregistrement& e);
  Alteration lire_signature(Enregistrement& e, const Disposition& d);

  const CleVerification* cle_;
  CalculEmpreinte calcul_;
  Empreinte precedente_ = EMPREINTE_ZERO;
  int nombre_ = 0;
  Total grandTotal_;
  std::array<std::map<std::string, Sommes, std::less<>>, NOMBRE_PERIODES> enCours_;
  std::array<Total, NOMBRE_PERIODES> grandsTotaux_;
  std::array<TotauxTaux, NOMBRE_PERIODES> grandsParTaux_;
  // Pot movements given up, per customer, until a REPRISE completes them.
  std::unordered_map<int, Sommes> abandons_;
  bool signatureVue_ = false;
  bool toutSigne_ = false;  // a sale or a SIGNATURE_ABSENTE read signed
  int signees_ = 0;
  int enregistrementsSignes_ = 0;
  TrouSignature trou_;
  int clotureDuTrou_ = 0;  // the first closure in trou_, 0 for none
  int trous_ = 0;
  int fautif_ = 0;
  long long garderApres_ = 0;
  std::vector<std::string>* gardees_ = nullptr;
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

// Reads the whole journal through `verification`, record after record;
// false when it cannot be read or a record is not sound.
using RelireJournal = std::function<bool(VerificationJournal& verification)>;

// What appending a sale writes: its lines (the closures owed, then the
// sale's; each with its newline), and what the events log is to say.
struct AjoutJournal {
  std::string lignes;
  int nombre = 0;         // records in `lignes`
  std::time_t quand = 0;  // the records' time
  std::vector<Evenement> evenements;
};

// The one rule of an append, for every storage. `derniere` is the
// journal's last sound record (its line without newline; empty for none),
// `maintenant` the clock read under the journal's lock. The record's time
// is never earlier than the last record's (HORLOGE_RECULEE logged unless
// `suivi` says it was this session), and is the last record's when the
// clock is outside years 1970-9999 (said in red on `console`). The first
// sale of a day follows the closures owed, which `relire` gives (from the
// whole journal read again). Each record is signed by `signeur` (none:
// unsigned); one it cannot sign is written unsigned (said in red), never
// refused, and the next append that can sign first writes the
// SIGNATURE_ABSENTE of that stretch (signature_absente.h). Closures owed
// are written likewise, unsigned when no signature can be had, and named
// in that stretch. False, errno EINVAL, when `derniere`
// is no record to chain to or no sequence is left; false when a digest
// cannot be made.
bool preparer_ajout(Console& console, std::string_view derniere, std::time_t maintenant,
                    const Vente& vente, const Panier& panier, const ReglagesJournal& reglages,
                    Signeur* signeur, const SuiviHorloge& suivi, const RelireJournal& relire,
                    AjoutJournal& ajout);

// The closures owed alone, by preparer_ajout's rule, for a session's start:
// the first session of a day closes the days before it without waiting for
// a sale. Nothing when none is owed, when the clock is put back or outside
// years 1970-9999 (the next sale, dated by the last record, says so).
// Unsigned when no signature can be had (said in red), as preparer_ajout.
// False as preparer_ajout.
bool preparer_clotures(Console& console, std::string_view derniere, std::time_t maintenant,
                       Signeur* signeur, const RelireJournal& relire, AjoutJournal& ajout);

// The files' journal read again, whole, through `verification`: the
// RelireJournal of donnee/journal.txt.
bool relire_journal_fichier(VerificationJournal& verification);

// Appends the record of `vente` to donnee/journal.txt (created 0600) by
// preparer_ajout's rule, with one write of the lines, then flushes it to
// disk; the time is `quand`, or read from `maintenant` once the journal's
// lock is held. An incomplete last line left by a crash is first moved to
// donnee/journal.txt.partiel, with a warning on standard error. The clock
// put back is logged as `suivi` says (without it, at every such record).
// False when the record could not be written.
bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier, std::time_t quand,
                   Attendre attendre = attendre_vraiment, SuiviHorloge* suivi = nullptr,
                   const ReglagesJournal& reglages = {});
bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier,
                   const std::function<std::time_t()>& maintenant,
                   Attendre attendre = attendre_vraiment, SuiviHorloge* suivi = nullptr,
                   const ReglagesJournal& reglages = {});
