// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The events log: donnee/evenements.txt (0600), the manager's acts and what
// happened to the records, chained like the sales journal with a sequence
// of its own. A line holds 8 fields: sequence, local time with its offset,
// kind, object ("article 12", "client 3", a file), value before, value
// after ("-" when there is none), previous digest, digest; 9 when signed,
// the last being the Ed25519 signature of the digest's 64 characters (128
// hex digits), as the journal's records are signed. A password is never
// written, only that it changed. The signatures and the daily closures:
// chaine_evenements.h.

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/tables.h"

class Console;

inline constexpr const char* CHEMIN_EVENEMENTS = "donnee/evenements.txt";
inline constexpr const char* CHEMIN_EVENEMENTS_PARTIEL = "donnee/evenements.txt.partiel";
inline constexpr int CHAMPS_EVENEMENT = 8;
inline constexpr int CHAMPS_EVENEMENT_SIGNE = CHAMPS_EVENEMENT + 1;

enum class TypeEvenement {
  ConnexionAcceptee,
  ConnexionRefusee,
  ArticleAjoute,
  ArticleModifie,
  ArticleSupprime,
  ClientAjoute,
  ClientModifie,
  ClientSupprime,
  SauvegardeEchouee,
  MotDePasseModifie,
  SessionInterrompue,
  VenteReprise,
  LigneIncompleteDeplacee,
  HorlogeReculee,
  // A customer number's row goes or comes: the sales of that number the
  // journal holds before the offset named are not its next holder's.
  NumeroReattribue,
  // A receipt written whole (`drive --ticket`): object "vente N", value
  // after "original" or "duplicata n". The copies are counted here.
  TicketImprime,
  // An archive of a closed period was written: its file and its SHA-256.
  ArchiveEcrite,
  // The catalogue and the names replaced from a spreadsheet (object: the
  // file; value after: what it held), or written to one.
  CatalogueImporte,
  CatalogueExporte,
  // A customer's pot as stored found, at the start of the customer's
  // session, other than the pot after that customer's last record, with no
  // manager's act to tell why (cagnotte_hors_caisse.h).
  CagnotteModifieeHorsCaisse,
  // A day's Z report written whole (`drive --rapport-z`): object "jour
  // AAAA-MM-JJ", value after "original" or "duplicata n", as a receipt's.
  RapportZImprime,
  // A day's events closed (chaine_evenements.h): object the day
  // (AAAA-MM-JJ), value after "N événements".
  ClotureJour,
  // The program's version, at each manager session (value after).
  VersionProgramme,
  // A sale corrected: object "vente N", value after the counter-entry's
  // record, its amount, the customer and the pot before and after.
  CorrectionEnregistree,
  // The signing key named (DRIVE_CLE) could not be read: object the key,
  // value after why. The events that follow are unsigned until it can be.
  CleIllisible,
};
const char* nom_evenement(TypeEvenement type);

struct Evenement {
  TypeEvenement type = TypeEvenement::ConnexionAcceptee;
  std::string objet = "-";
  std::string avant = "-";
  std::string apres = "-";
};

// The line of the event numbered `sequence`, newline included. Tabs and
// newlines in the texts become blanks.
bool formater_evenement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                        const Evenement& evenement, std::string_view precedente, std::string& ligne,
                        Empreinte& empreinte);

// Appends the events (in one write) at `quand`, never earlier than the last
// event's: a `quand` earlier is logged first as HORLOGE_RECULEE, unless
// `suivi` says this session's clock put back was logged already (without
// `suivi`, at every such write). Says nothing on the screen: a session
// looks the same whether the log could be written or not. False when it
// could not. The days owed are closed first and every line signed by the
// key `reglages` names (chaine_evenements.h).
bool ajouter_evenements(Console& console, const std::vector<Evenement>& evenements,
                        std::time_t quand, Attendre attendre = attendre_vraiment,
                        SuiviHorloge* suivi = nullptr, const ReglagesJournal& reglages = {});
bool ajouter_evenement(Console& console, const Evenement& evenement, std::time_t quand,
                       Attendre attendre = attendre_vraiment, SuiviHorloge* suivi = nullptr,
                       const ReglagesJournal& reglages = {});

// The event of a clock that gave `horloge`, earlier than the last record's
// `dernier`, which dates the record instead.
Evenement evenement_horloge_reculee(std::time_t horloge, std::time_t dernier);

// For a session stopped by a signal: call once at the start (it notes the
// local offset), then from the handler. Uses only system calls and the
// stack; gives up rather than wait for the log's lock.
void preparer_evenement_interruption();
void ajouter_evenement_interruption();

// The values the events log shows of an article and of a customer.
std::string description_article(float poids, float volume, float prix);
std::string description_client(float cagnotte, int etat);

// NUMERO_REATTRIBUE's value after: the journal's offset, and back.
std::string description_reattribution(long long offset);
bool lire_reattribution(std::string_view texte, long long& offset);

// ---------------------------------------------------------------- reading back

// Splits an event's line: CHAMPS_EVENEMENT fields, or CHAMPS_EVENEMENT_SIGNE
// when signed (its digest is the CHAMPS_EVENEMENT-th either way); 0 for a
// line of another shape.
int decouper_evenement(std::string_view ligne, std::array<std::string_view, CHAMPS_MAX>& champs);

struct EnregistrementEvenement {
  int sequence = 0;
  std::string_view jour;
  std::array<std::string_view, CHAMPS_MAX> champs{};
  std::string_view signature;  // empty when not signed
  bool cloture = false;
  bool signatureVerifiee = false;
};

// A day's events still to close: the day and how many.
struct ClotureEvenements {
  std::string jour;
  int nombre = 0;
};

// Checks an events log event by event: the chain; the signatures (given a
// public key, each one verified); after the first signed event every one
// signed, but SESSION_INTERROMPUE (written from a signal handler, which
// cannot sign) and the events of a stretch a CLE_ILLISIBLE opens; after the
// first closure, every day that has events closed before the next day's
// first event, each closure counting its day's events. A log written before
// the signatures and closures is read whole: they are required only from
// the first one on.
class VerificationEvenements {
 public:
  explicit VerificationEvenements(const CleVerification* cle = nullptr) : cle_(cle) {}
  // Checks the events that follow a sound one numbered `nombre` whose digest
  // is `precedente` (an archive's part of the log): a closure of a day
  // before the part is taken as it is.
  static VerificationEvenements depuis(int nombre, const Empreinte& precedente) {
    VerificationEvenements v;
    v.nombre_ = nombre;
    v.precedente_ = precedente;
    v.partielle_ = true;
    return v;
  }
  Alteration lire(std::string_view ligne, EnregistrementEvenement& e);
  int nombre() const { return nombre_; }
  // After a fault: what is wrong, in words ("empreinte", "clôture du jour
  // 2026-12-22 manquante"...).
  const std::string& faute() const { return faute_; }
  int signes() const { return signes_; }
  int clotures() const { return clotures_; }
  // The closures an event on `jour` (AAAA-MM-JJ) must follow: each earlier
  // day with events not closed yet, in order.
  std::vector<ClotureEvenements> cloturesDues(std::string_view jour) const;

 private:
  Alteration fauter(Alteration alteration, std::string texte);

  const CleVerification* cle_ = nullptr;
  CalculEmpreinte calcul_;
  Empreinte precedente_ = EMPREINTE_ZERO;
  int nombre_ = 0;
  std::map<std::string, int, std::less<>> enCours_;  // events per day not closed yet
  std::string faute_;
  int signes_ = 0;
  int clotures_ = 0;
  bool signatureVue_ = false;
  bool sansCle_ = false;  // in a stretch a CLE_ILLISIBLE opened
  bool partielle_ = false;
};
