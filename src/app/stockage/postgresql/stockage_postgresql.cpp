// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/stockage_postgresql.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "app/console/console.h"
#include "app/core_logic/caisse.h"
#include "app/core_logic/chaine_evenements.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/responsable.h"
#include "app/core_logic/signature.h"
#include "app/stockage/postgresql/chargement.h"
#include "app/stockage/postgresql/schema.h"
#include "app/stockage/postgresql/schema_libelles.h"

using postgresql::lireCopie;
using postgresql::lireEntier;

namespace {

// Keeps the shop's catalogue, customer register, journals and password in PostgreSQL. Advisory
// locks hold the customers and the manager for a session, and retablir() takes them again after a
// lost connection. Sales, saves and events are written through transaction(), whose steps leave
// their failure in etat_ and messageEchec_ by way of etape(); it runs the body again when the
// server gave it up. Names kept in drive.transactions let a save repeated after a lost answer see
// what was committed. Journal lines are added under a lock on the journal's row in drive.tetes,
// and catalogue changes wait for enregistrerRegistre to apply them.
constexpr const char* AVIS_PARTIEL =
    "Attention : donnee/journal.txt : dernière ligne incomplète déplacée dans "
    "donnee/journal.txt.partiel.\n";

// A transaction given up by the server is run again, this many times at most.
constexpr int ESSAIS = 20;

// A name no other session's transaction can have: 128 random bits.
std::string nouveauJeton() {
  unsigned char octets[16] = {};
  // A short read counts as a failure too; the fallback then overwrites all sixteen bytes.
  if (::getrandom(octets, sizeof octets, 0) != static_cast<ssize_t>(sizeof octets)) {
    // No randomness: the process and the time are unique enough on one server.
    const auto pid = static_cast<unsigned long long>(::getpid());
    const auto quand = static_cast<unsigned long long>(std::time(nullptr));
    // Eight bytes of process number, then eight of time, lowest byte first: process 0x1234 begins
    // with 34 12 00.
    for (std::size_t i = 0; i < 8; ++i) {
      octets[i] = static_cast<unsigned char>(pid >> (8 * i));
      octets[8 + i] = static_cast<unsigned char>(quand >> (8 * i));
    }
  }
  // Two hexadecimal digits a byte, so 32 characters, sized beforehand because they are written in
  // place.
  std::string jeton(2 * sizeof octets, '0');
  ecrire_hexadecimal(octets, sizeof octets, jeton.data());
  return jeton;
}

// "{1,2,3}": integers as an array parameter.
std::string tableauEntiers(const std::vector<int>& valeurs) {
  std::string texte = "{";
  for (const int v : valeurs) {
    // A size of 1 is the opening brace alone, so the first number gets no comma; an empty list
    // gives "{}", which matches no row in an ANY.
    if (texte.size() > 1) texte += ',';
    texte += std::to_string(v);
  }
  return texte + "}";
}

// The first row holding a customer number, as the files' look-up finds it.
constexpr const char* PREMIERE_LIGNE =
    "(SELECT position FROM drive.clients WHERE numero = $1 ORDER BY position LIMIT 1)";

}  // namespace

// ---------------------------------------------------------------- connection

bool StockagePostgresql::ouvrir() {
  // May be called at the start of each operation: once the connection and its schema were
  // accepted, later calls return at once, and a connection lost since is retablir()'s business.
  if (ouverte_) return true;
  std::string erreur;
  if (!connexion_.ouvrir(uri_.c_str(), erreur)) {
    postgresql::signalerConnexionImpossible(console_, connexion_, erreur);
    return false;
  }
  if (!postgresql::schemaConnu(console_, connexion_)) {
    // Closed again, with ouverte_ still false, so that the next call connects and checks the
    // schema from the beginning.
    connexion_.fermer();
    return false;
  }
  ouverte_ = true;
  return true;
}

// Gives back a live connection with the session's locks on it, or says why not. tenus_ becomes
// true only after the last lock is taken, so a failure on the way makes the next call try the
// locks again even though the connection itself is alive.
Resultat StockagePostgresql::retablir() {
  if (connexion_.vivante() && tenus_) return Resultat::reussi();
  if (!connexion_.vivante()) {
    std::string erreur;
    // Cleared before connecting: locks belong to the server's session, and the new one starts with
    // none.
    tenus_ = false;
    if (!connexion_.ouvrir(uri_.c_str(), erreur)) return Resultat::es(ECONNREFUSED);
  }
  // The server let the holds go with the old connection: taken again, or
  // the save cannot go on (another session took one meanwhile).
  if ((responsable_ &&
       essayerVerrou(postgresql::CLASSE_DRIVE, postgresql::OBJET_RESPONSABLE) <= 0) ||
      std::any_of(clients_.begin(), clients_.end(), [&](int numero) {
        // Zero (held elsewhere) and -1 (the question failed) both stop here: going on without the
        // hold would let two sessions change the same customer.
        return essayerVerrou(postgresql::CLASSE_CLIENTS, numero) <= 0;
      })) {
    // On a live connection the caller learns that a hold could not be had (EAGAIN); otherwise the
    // connection went again while asking.
    return Resultat::es(connexion_.vivante() ? EAGAIN : ECONNRESET);
  }
  tenus_ = true;
  return Resultat::reussi();
}

// Asks for a lock without waiting: 1 when taken, 0 when another session holds it, -1 when the
// question failed. The lock belongs to the session, not to a transaction, so a ROLLBACK does not
// let it go.
int StockagePostgresql::essayerVerrou(int classe, int objet) {
  const std::string c = std::to_string(classe);
  const std::string o = std::to_string(objet);
  const postgresql::Resultat r =
      connexion_.executer("SELECT pg_try_advisory_lock($1::int, $2::int)", {c.c_str(), o.c_str()});
  if (!r.ok() || r.lignes() != 1) return -1;
  return r.valeur(0, 0) == "t" ? 1 : 0;
}

// Passes each statement of a transaction's body: a failure leaves its SQLSTATE, which
// transaction() reads to decide on another run, and its reason, which echec() reports. A success
// changes neither.
bool StockagePostgresql::etape(const postgresql::Resultat& resultat) {
  if (resultat.ok()) return true;
  etat_ = resultat.etat();
  messageEchec_ = resultat.raison();
  return false;
}

Resultat StockagePostgresql::echec() const {
  // A connection the deadline dropped says so; a statement the server
  // refused (rights missing, say) gives the server's reason.
  if (!connexion_.vivante()) {
    // perte() gives the cause when it knows one; 0 becomes a plain ECONNRESET, so that the result
    // is never built on an error number of 0.
    return Resultat::es(connexion_.perte() != 0 ? connexion_.perte() : ECONNRESET);
  }
  Resultat r = Resultat::es(EIO);
  r.expliquer(messageEchec_);
  return r;
}

// Runs `corps` between BEGIN and COMMIT, and again when the server gave it up for a serialisation
// failure or a deadlock. The body may therefore run several times: what it changes outside itself
// must be set anew on each run. It returns false to have everything rolled back, and sets valide_
// when its last statement carried the commit.
template <class Corps>
Resultat StockagePostgresql::transaction(Corps corps) {
  for (int essai = 1;; ++essai) {
    // Before each run, not just the first, so that a transaction begins only on a live connection
    // with the session's holds in place.
    const Resultat pret = retablir();
    if (!pret.ok()) return pret;
    // What an earlier run left would otherwise decide on this one: an old SQLSTATE could cause a
    // retry, an old notice be shown for nothing.
    etat_.clear();
    messageEchec_.clear();
    avis_.clear();
    valide_ = false;
    // A body that committed by itself leaves no transaction open, so valide_ skips the COMMIT.
    if (etape(connexion_.executer("BEGIN")) && corps() &&
        (valide_ || etape(connexion_.executer("COMMIT")))) {
      // Shown only after the commit, since a run rolled back moved nothing aside.
      if (!avis_.empty()) console_.ecrireErreur(avis_);
      return Resultat::reussi();
    }
    if (connexion_.vivante()) connexion_.executer("ROLLBACK");
    // A body that returns false without a failed statement leaves etat_ empty, and so is not run
    // again: its refusal is final.
    const bool reprise =
        etat_ == postgresql::ECHEC_SERIALISATION || etat_ == postgresql::INTERBLOCAGE;
    // With ESSAIS at 20, the twentieth failure is reported. A lost connection is not retried here,
    // as the commit may have gone through: the caller's own retry settles that through the names
    // in drive.transactions.
    if (!reprise || essai >= ESSAIS || !connexion_.vivante()) return echec();
  }
}

// ---------------------------------------------------------------- sessions

Resultat StockagePostgresql::ouvrirSessionClient() {
  // ouvrir() has already told the user why, which `signale` passes on so that the message is not
  // given twice.
  if (!ouvrir()) return {.echec = Echec::Illisible, .signale = true};
  return Resultat::reussi();
}

// Holds one customer number for this session. The number goes into clients_ only once its lock is
// taken: that list is what retablir() takes again and what libererClient and the destructor let
// go.
Resultat StockagePostgresql::prendreClient(int numero) {
  if (!ouvrir()) return {.echec = Echec::Illisible, .signale = true};
  Resultat pret = retablir();
  if (!pret.ok()) return pret;
  // Held already: the server would stack a second lock, which one release
  // would not let go.
  if (std::find(clients_.begin(), clients_.end(), numero) != clients_.end()) {
    return Resultat::reussi();
  }
  // retablir() trusts the connection's last known state, so a server restarted in the meantime may
  // show only at this statement.
  int pris = essayerVerrou(postgresql::CLASSE_CLIENTS, numero);
  // As for lireClient: a connection found lost only now is made again once.
  if (pris < 0 && !connexion_.vivante()) {
    pret = retablir();
    if (!pret.ok()) return pret;
    pris = essayerVerrou(postgresql::CLASSE_CLIENTS, numero);
  }
  if (pris < 0) return echec();
  // Held by another session: the number stays out of clients_, so a later reconnection does not
  // claim it.
  if (pris == 0) return {.echec = Echec::Occupe, .cause = EWOULDBLOCK};
  clients_.push_back(numero);
  return Resultat::reussi();
}

// Opens the manager's session under one fixed pair of keys, so that the database has a single
// manager at a time; a second one is told it is busy rather than made to wait.
Resultat StockagePostgresql::ouvrirSessionResponsable() {
  if (!ouvrir()) return {.echec = Echec::Illisible, .signale = true};
  const int pris = essayerVerrou(postgresql::CLASSE_DRIVE, postgresql::OBJET_RESPONSABLE);
  if (pris < 0) return echec();
  if (pris == 0) return {.echec = Echec::Occupe, .cause = EWOULDBLOCK};
  // From here on retablir() takes the manager's lock again after a reconnection.
  responsable_ = true;
  // A transaction's name matters while its session may try it again: the
  // names of a day ago are forgotten.
  connexion_.executer("DELETE FROM drive.transactions WHERE quand < now() - interval '1 day'");
  // The cleaning's result is not looked at: the session is open whether or not old names could be
  // removed.
  return Resultat::reussi();
}

StockagePostgresql::~StockagePostgresql() {
  // The server lets a closed connection's locks go only once its process
  // has noticed, a moment later: a session started right after this one
  // would find the customer or the manager busy.
  if ((responsable_ || !clients_.empty()) && connexion_.vivante()) {
    // Lets go of the whole session's locks in one statement, the manager's and the customers'
    // alike.
    connexion_.executer("SELECT pg_advisory_unlock_all()");
  }
}

// Lets one customer go; a number this session does not hold is ignored, so a second call does no
// harm.
void StockagePostgresql::libererClient(int numero) {
  const auto tenu = std::find(clients_.begin(), clients_.end(), numero);
  if (tenu == clients_.end()) return;
  // Out of the list before the server is asked: whatever the answer, a later retablir() will not
  // take this number again.
  clients_.erase(tenu);
  const std::string c = std::to_string(postgresql::CLASSE_CLIENTS);
  const std::string o = std::to_string(numero);
  // A lost connection let it go already.
  if (connexion_.vivante()) {
    connexion_.executer("SELECT pg_advisory_unlock($1::int, $2::int)", {c.c_str(), o.c_str()});
  }
}

// ---------------------------------------------------------------- data

bool StockagePostgresql::lireCatalogue(TableArticles& articles, std::string& erreur) {
  // Emptied first, so nothing of an earlier load remains. Its callers run it inside their own
  // snapshot, between their BEGIN and COMMIT.
  articles = TableArticles{};
  bool plein = false;
  const bool lu = postgresql::chargerArticles(connexion_, articles, plein, erreur);
  // A full table is announced but is no failure: the return value depends on the reading alone.
  if (plein) console_.ecrireErreur("Tableau plein");
  // The database keeps no backup copies: what it holds is whole.
  articles.tronquee = false;
  return lu;
}

Resultat StockagePostgresql::charger(TableArticles& articles, TableClients& clients) {
  const Resultat arret{.echec = Echec::Illisible, .signale = true};
  if (!ouvrir()) return arret;
  clients = TableClients{};
  bool plein = false;
  std::string erreur;
  // One snapshot: the catalogue and the register as they stood together,
  // each in one round trip (chargement.h).
  bool ok = connexion_.executer("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok();
  // Each step runs only if those before it succeeded, so the first failure leads straight to the
  // message below.
  ok = ok && lireCatalogue(articles, erreur);
  ok = ok && postgresql::chargerClients(connexion_, clients, plein, erreur);
  if (ok && plein) console_.ecrireErreur("Tableau plein");
  ok = ok && connexion_.executer("COMMIT").ok();
  if (!ok) {
    // `erreur` is still empty when BEGIN or COMMIT failed, since only the loading functions fill
    // it; the connection's message then stands in.
    postgresql::signalerBaseMuette(console_, erreur.empty() ? connexion_.message() : erreur);
    return arret;
  }
  clients.tronquee = false;
  return Resultat::reussi();
}

// The customer's side of charger(): it needs the catalogue but not the register, and only asks
// whether the register has a row, in the same snapshot. lireClient then reads the one customer
// concerned.
Resultat StockagePostgresql::chargerPourClient(TableArticles& articles, bool& registreVide) {
  const Resultat arret{.echec = Echec::Illisible, .signale = true};
  if (!ouvrir()) return arret;
  std::string erreur;
  bool ok = connexion_.executer("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok();
  ok = ok && lireCatalogue(articles, erreur);
  postgresql::Resultat vide;
  if (ok) {
    vide = connexion_.executer("SELECT NOT EXISTS (SELECT 1 FROM drive.clients)");
    ok = vide.ok() && vide.lignes() == 1;
  }
  ok = ok && connexion_.executer("COMMIT").ok();
  if (!ok) {
    postgresql::signalerBaseMuette(console_, erreur.empty() ? connexion_.message() : erreur);
    return arret;
  }
  // Written on success only: after a failure the caller's value is untouched.
  registreVide = vide.valeur(0, 0) == "t";
  return Resultat::reussi();
}

// Reads one customer as stored now. When a number occurs in several rows the lowest position
// counts, as in PREMIERE_LIGNE, so the row shown is the one a sale will update.
Resultat StockagePostgresql::lireClient(int numero, LigneClient& ligne) {
  if (!ouvrir()) return {.echec = Echec::Illisible, .signale = true};
  // A till left at the number's question while the server restarted
  // connects again here, its holds taken again.
  const Resultat pret = retablir();
  if (!pret.ok()) return pret;
  const std::string n = std::to_string(numero);
  const auto lire = [&] {
    // Kept as a lambda because it may run twice, the second time on a new connection.
    return connexion_.executer(
        "SELECT numero, cagnotte, etat FROM drive.clients WHERE numero = $1 ORDER BY position "
        "LIMIT 1",
        {n.c_str()});
  };
  postgresql::Resultat r = lire();
  // A connection found lost only now (the server restarted while the till
  // waited) is made again once.
  if (!r.ok() && !connexion_.vivante()) {
    const Resultat encore = retablir();
    if (!encore.ok()) return encore;
    r = lire();
  }
  // Reached when the server refused the statement, or when the second reading failed as well.
  if (!r.ok()) return echec();
  // No such number is an answer and not a breakdown: `ligne` is left as it was.
  if (r.lignes() == 0) return {.echec = Echec::Absent, .cause = ENOENT};
  ligne = {.numero = lireEntier(std::string(r.valeur(0, 0))),
           .cagnotte = postgresql::lireMontant(std::string(r.valeur(0, 1))),
           .etat = lireEntier(std::string(r.valeur(0, 2)))};
  return Resultat::reussi();
}

// Finds the end of a journal and locks it until the transaction ends. `position` receives the last
// complete line's place and `derniere` its bytes, 0 and empty for an empty journal; `deplaces` is
// the size of an unfinished line put aside, 0 when there was none. It needs an open transaction:
// without one the row lock would go with the statement.
bool StockagePostgresql::finDuJournal(const char* nom, long long& position, std::string& derniere,
                                      std::size_t& deplaces) {
  // FOR UPDATE makes a second writer wait here, so two sessions cannot both number their line
  // after the same last one.
  const char* const tetes =
      "SELECT position, derniere, complete FROM drive.tetes WHERE journal = $1 FOR UPDATE";
  postgresql::Resultat tete = connexion_.executer(tetes, {nom});
  if (!etape(tete)) return false;
  if (tete.lignes() == 0) {
    // A journal's first use. Two sessions may both find no row: ON CONFLICT lets one insertion
    // stand, and the reading below then gives both the same row to lock.
    if (!etape(connexion_.executer("INSERT INTO drive.tetes VALUES ($1, 0) ON CONFLICT DO NOTHING",
                                   {nom}))) {
      return false;
    }
    tete = connexion_.executer(tetes, {nom});
    if (!etape(tete) || tete.lignes() != 1) return false;
  }
  position = std::strtoll(std::string(tete.valeur(0, 0)).c_str(), nullptr, 10);
  derniere.clear();
  deplaces = 0;
  if (position == 0) return true;
  // A position above 0 must come with its line; without those bytes the next record could not be
  // chained, so the append is refused.
  if (tete.nul(0, 1) || !postgresql::decoderOctets(tete.valeur(0, 1), derniere)) return false;
  if (tete.valeur(0, 2) == "t") return true;
  // A line a crash left unfinished goes aside, as in the files.
  deplaces = derniere.size();
  // The newline keeps this fragment apart from the next one, as the .partiel content grows by
  // appending.
  derniere += '\n';
  const std::string p = std::to_string(position);
  const std::string partiel = std::string(nom) + ".partiel";
  if (!etape(connexion_.executer(
          "INSERT INTO drive.fichiers (nom, droits, contenu) VALUES ($1, 384, $2) ON CONFLICT "
          "(nom) DO UPDATE SET contenu = drive.fichiers.contenu || EXCLUDED.contenu",
          {partiel.c_str()}, derniere)) ||
      !etape(connexion_.executer("DELETE FROM drive.journaux WHERE journal = $1 AND position = $2",
                                 {nom, p.c_str()}))) {
    return false;
  }
  --position;
  derniere.clear();
  if (position == 0) return true;
  const std::string avant = std::to_string(position);
  const postgresql::Resultat r =
      connexion_.executer("SELECT ligne FROM drive.journaux WHERE journal = $1 AND position = $2",
                          {nom, avant.c_str()});
  // Exactly one row must answer. A gap in the positions gives false, and the transaction is rolled
  // back with the line still in place.
  return etape(r) && r.lignes() == 1 && postgresql::decoderOctets(r.valeur(0, 0), derniere);
}

// Passes the complete journal lines, in order, through `verification`. After the first alteration
// the remaining rows are still received, as the COPY has to be read to its end, but no longer
// checked. False stands for a failed reading as well as for an altered journal.
bool StockagePostgresql::relireJournal(VerificationJournal& verification) {
  bool sain = true;
  std::string erreur;
  const bool lu = lireCopie(connexion_,
                            "COPY (SELECT ligne FROM drive.journaux WHERE journal = "
                            "'journal.txt' AND complete ORDER BY position) TO STDOUT",
                            {true}, erreur, [&](const std::string* c) {
                              Enregistrement e;
                              sain = sain && verification.lire(c[0], e) == Alteration::Aucune;
                            });
  return lu && sain;
}

// Writes the closures owed for past days when a session starts. It works in two stages: a cheap
// look at the last line without a lock, then, if a closure may be due, the real work in a
// transaction that reads the end again under the lock.
Resultat StockagePostgresql::cloturerJournees() {
  // No database reached yet: nothing is owed, and a connection is not opened just for this.
  if (!ouverte_) return Resultat::reussi();
  // A look without the lock first: most sessions of a day owe nothing, and
  // a line a crash left unfinished is the next sale's to move aside.
  const std::time_t avant = horloge_.maintenant();
  // A clock outside the accepted range cannot say which days are over, so nothing is closed on its
  // word.
  if (!date_acceptee(avant)) return Resultat::reussi();
  const postgresql::Resultat tete =
      connexion_.executer("SELECT derniere, complete FROM drive.tetes WHERE journal = $1",
                          {postgresql::JOURNAL_VENTES});
  if (!tete.ok()) return echec();
  std::string derniere;
  if (tete.lignes() == 0 || tete.nul(0, 0) || tete.valeur(0, 1) != "t" ||
      !postgresql::decoderOctets(tete.valeur(0, 0), derniere)) {
    return Resultat::reussi();
  }
  const std::size_t tab = derniere.find('\t');
  // The ten characters after the first tab are the last record's day. ISO dates sort as text in
  // order of time, so a last record of today, or of a later day, leaves nothing to close.
  if (tab != std::string::npos &&
      std::string_view(derniere).substr(tab + 1, 10) >= date_iso(avant).substr(0, 10)) {
    return Resultat::reussi();
  }
  return transaction([&] {
    long long position = 0;
    std::size_t deplaces = 0;
    // `derniere` is read anew here: another till may have added a line, or the closures
    // themselves, since the look without the lock.
    if (!finDuJournal(postgresql::JOURNAL_VENTES, position, derniere, deplaces)) return false;
    if (deplaces > 0) avis_ = AVIS_PARTIEL;
    AjoutJournal ajout;
    const auto relire = [this](VerificationJournal& v) { return relireJournal(v); };
    if (!preparer_clotures(console_, derniere, horloge_.maintenant(), signeur_.get(), relire,
                           ajout)) {
      return false;
    }
    std::string_view lignes = ajout.lignes;
    std::string ligne;
    // Each line of `lignes` has to end with a newline: it is cut there, and `fin` + 1 takes the
    // line and its newline off the front.
    while (!lignes.empty()) {
      const std::size_t fin = lignes.find('\n');
      ligne.assign(lignes.substr(0, fin));
      lignes.remove_prefix(fin + 1);
      const std::string p = std::to_string(++position);
      if (!etape(connexion_.executer("INSERT INTO drive.journaux (journal, position, ligne, "
                                     "complete) VALUES ('journal.txt', $1, $2, true)",
                                     {p.c_str()}, ligne))) {
        return false;
      }
    }
    // Nothing was due after all, so the head row must not be rewritten.
    if (ajout.nombre == 0) return true;
    // `ligne` still holds the last line inserted. From position 41, two closures become rows 42
    // and 43, and the head then says 43 with the bytes of the second.
    const std::string p = std::to_string(position);
    return etape(connexion_.executer(
        "UPDATE drive.tetes SET position = $1, derniere = $2, complete = true WHERE journal = "
        "'journal.txt'",
        {p.c_str()}, ligne));
  });
}

// Adds the sale to the sales journal, preceded by any closures owed, and commits the transaction
// with the last line. Nothing may follow it in a transaction's body: what came after would be
// outside the commit.
bool StockagePostgresql::ajouterVente(const Vente& vente, const Panier& panier) {
  // The lock of the journal's end: records chain one after the other. It is
  // taken last in the transaction and held for a few statements and the
  // commit, so that tills wait on each other as little as they can.
  long long position = 0;
  std::string derniere;
  std::size_t deplaces = 0;
  if (!finDuJournal(postgresql::JOURNAL_VENTES, position, derniere, deplaces)) return false;
  if (deplaces > 0) avis_ = AVIS_PARTIEL;
  AjoutJournal ajout;
  const auto relire = [this](VerificationJournal& v) { return relireJournal(v); };
  // Builds the lines from the journal's last one, read under the lock; `relire` is handed over so
  // that the whole journal can be checked if need be.
  if (!preparer_ajout(console_, derniere, horloge_.maintenant(), vente, panier, reglages_,
                      signeur_.get(), SuiviHorloge{}, relire, ajout)) {
    return false;
  }
  // Kept in members because the events have a journal of their own, written by encaisser once the
  // sale is committed.
  evenementsVente_ = std::move(ajout.evenements);
  quandVente_ = ajout.quand;
  // The rows are the lines: the closures owed each a statement, then the
  // sale's with the commit, so that the journal's end is let go at once.
  std::string_view lignes = ajout.lignes;
  // With one closure owed, `lignes` holds two lines: the first leaves text behind it and is
  // inserted by itself, the second leaves none and goes with the commit. As above, each line must
  // end with a newline.
  while (true) {
    const std::size_t fin = lignes.find('\n');
    const std::string ligne(lignes.substr(0, fin));
    lignes.remove_prefix(fin + 1);
    const std::string p = std::to_string(++position);
    if (!lignes.empty()) {
      if (!etape(connexion_.executer("INSERT INTO drive.journaux (journal, position, ligne, "
                                     "complete) VALUES ('journal.txt', $1, $2, true)",
                                     {p.c_str()}, ligne))) {
        return false;
      }
      continue;
    }
    // Row, head and commit travel together, which spares round trips while the other tills wait.
    // valide_ then keeps transaction() from committing again, and etat_ receives the SQLSTATE that
    // decides on a retry.
    valide_ = connexion_.executerPuisValider(
        "WITH nouvelle AS (INSERT INTO drive.journaux (journal, position, ligne, complete) VALUES "
        "('journal.txt', $1, $2, true)) UPDATE drive.tetes SET position = $1, derniere = $2, "
        "complete = true WHERE journal = 'journal.txt'",
        {p.c_str()}, ligne, etat_);
    return valide_;
  }
}

// Records a checkout: the customer's pot, the sale's line and the checkout's name in one
// transaction, then the events in another. The outcome comes back in `etat`, whose venteTentee
// tells a retry of this checkout from a new one.
void StockagePostgresql::encaisser(const Vente& vente, const Panier& panier, Encaissement& etat) {
  // A new checkout gets a name of its own; its retries keep it.
  if (!etat.venteTentee || jetonVente_.empty()) jetonVente_ = nouveauJeton();
  etat.venteTentee = true;
  // The record and the pot are one transaction: the journal never fails on
  // its own.
  etat.vente = Resultat::reussi();
  const std::string numero = std::to_string(vente.numeroClient);
  bool absent = false;
  bool changee = false;
  etat.cagnotte = transaction([&] {
    // Committed already, its answer lost with the connection: done.
    const postgresql::Resultat fait = connexion_.executer(
        "SELECT 1 FROM drive.transactions WHERE jeton = $1", {jetonVente_.c_str()});
    if (!etape(fait)) return false;
    // The body ends without a change, and the transaction reports a success for work done by an
    // earlier attempt.
    if (fait.lignes() > 0) return true;
    // The pot as stored now, under the hold (taken again after a lost
    // connection): the sale moves it, never the one the visit loaded.
    const postgresql::Resultat stocke =
        connexion_.executer((std::string("SELECT cagnotte FROM drive.clients WHERE position = ") +
                             PREMIERE_LIGNE + " FOR UPDATE")
                                .c_str(),
                            {numero.c_str()});
    if (!etape(stocke)) return false;
    // A copy: the caller's sale keeps the visit's amounts, which a further run or a retry starts
    // from again.
    Vente enregistree = vente;
    // Deleted meanwhile: the sale is recorded all the same, as in the files.
    absent = stocke.lignes() == 0;
    if (!absent) {
      const float cagnotte = postgresql::lireMontant(std::string(stocke.valeur(0, 0)));
      // The new pot is worked out from the stored one and the visit's amounts, both pots of the
      // visit included, so a change made elsewhere in the meantime is not overwritten.
      const CagnotteEnregistree pot = cagnotte_a_enregistrer(
          cagnotte, vente.cagnotteInitiale, vente.cagnotteFinale, vente.deduit, vente.credits);
      if (!pot.possible) {
        // No statement failed, so etat_ is empty: returning false rolls back without another run,
        // and `changee` tells the code below why.
        changee = true;
        return false;
      }
      // The journal's line must show the pots the database really had and will have, not those the
      // visit displayed.
      enregistree.cagnotteInitiale = cagnotte;
      enregistree.cagnotteFinale = pot.cagnotte;
      const std::string texte = postgresql::texteMontant(pot.cagnotte);
      if (!etape(connexion_.executer(
              (std::string("UPDATE drive.clients SET cagnotte = $2 WHERE position = ") +
               PREMIERE_LIGNE)
                  .c_str(),
              {numero.c_str(), texte.c_str()}))) {
        return false;
      }
    }
    // The name is inserted in the sale's own transaction, so it exists exactly when the sale does.
    // ajouterVente comes last because it commits.
    return etape(connexion_.executer("INSERT INTO drive.transactions VALUES ($1)",
                                     {jetonVente_.c_str()})) &&
           ajouterVente(enregistree, panier);
  });
  if (changee) {
    // Nothing recorded, nothing more to try.
    etat.cagnotteChangee = true;
    // Not an error to retry: cagnotteChangee alone tells the caller that the sale was refused.
    etat.cagnotte = Resultat::reussi();
    evenementsVente_.clear();
    return;
  }
  // The sale is committed by now; Absent says only that there was no customer row whose pot could
  // be moved.
  if (etat.cagnotte.ok() && absent) etat.cagnotte = {.echec = Echec::Absent, .cause = ENOENT};
  if (etat.cagnotte.ok() || etat.cagnotte.echec == Echec::Absent) {
    // Only for a committed sale, in a transaction of its own whose result is not looked at: a
    // failure to log the events does not undo the sale.
    ajouterEvenements(evenementsVente_, quandVente_);
  }
  evenementsVente_.clear();
}

Resultat StockagePostgresql::renoncer(const Vente& /*vente*/, const Panier& /*panier*/) {
  // The checkout's transaction never committed: the sale is absent, pot and
  // record alike, and there is nothing more to record.
  return Resultat::reussi();
}

Resultat StockagePostgresql::enregistrerCatalogue(const ModificationsCatalogue& modifications) {
  // Applied with the register's changes, in their transaction.
  catalogue_ = &modifications;
  return Resultat::reussi();
}

// Applies the catalogue's changes from number `depuis` on, the earlier ones having been committed
// already. It runs inside enregistrerRegistre's transaction, and a false from any statement undoes
// the whole save.
bool StockagePostgresql::appliquerCatalogue(const ModificationsCatalogue& tout,
                                            std::size_t depuis) {
  // The rule is the files' (core_logic/fusion_catalogue.h): the rows of the
  // references the changes name, read back in order under a row lock, go
  // through the same merge; only the rows it changes become statements.
  const ModificationsCatalogue modifications(tout.begin() + static_cast<std::ptrdiff_t>(depuis),
                                             tout.end());
  // Everything was committed before, or nothing was asked: no row is read or locked.
  if (modifications.empty()) return true;
  std::vector<int> cles(modifications.size());
  std::transform(modifications.begin(), modifications.end(), cles.begin(),
                 [](const ModificationArticle& m) { return m.reference; });
  const std::string tableau = tableauEntiers(cles);
  const postgresql::Resultat total = connexion_.executer("SELECT count(*) FROM drive.articles");
  if (!etape(total)) return false;
  const postgresql::Resultat stockees = connexion_.executer(
      "SELECT position, reference, poids, volume, prix FROM drive.articles WHERE reference = "
      "ANY($1::integer[]) ORDER BY position FOR UPDATE",
      {tableau.c_str()});
  if (!etape(stockees)) return false;
  FusionCatalogue fusion(modifications);
  // The merge is told how many rows it will not see: with 100 articles stored and 3 of them
  // fetched, 97.
  fusion.compter(postgresql::lireEntier(std::string(total.valeur(0, 0))) - stockees.lignes());
  for (int i = 0; i < stockees.lignes(); ++i) {
    const std::string position(stockees.valeur(i, 0));
    const LigneArticle avant{postgresql::lireEntier(std::string(stockees.valeur(i, 1))),
                             postgresql::lireMontant(std::string(stockees.valeur(i, 2))),
                             postgresql::lireMontant(std::string(stockees.valeur(i, 3))),
                             postgresql::lireMontant(std::string(stockees.valeur(i, 4)))};
    LigneArticle ligne = avant;
    // garder() may alter `ligne` in place, hence the copy in `avant`; false means that the row is
    // to go.
    if (!fusion.garder(ligne)) {
      if (!etape(connexion_.executer("DELETE FROM drive.articles WHERE position = $1",
                                     {position.c_str()}))) {
        return false;
      }
    } else if (!(ligne == avant)) {
      // Written by position, not by reference, so rows sharing a reference are each given their
      // own values.
      const std::string poids = postgresql::texteMontant(ligne.poids);
      const std::string volume = postgresql::texteMontant(ligne.volume);
      const std::string prix = postgresql::texteMontant(ligne.prix);
      if (!etape(connexion_.executer(
              "UPDATE drive.articles SET poids = $2, volume = $3, prix = $4 WHERE position = $1",
              {position.c_str(), poids.c_str(), volume.c_str(), prix.c_str()}))) {
        return false;
      }
    }
  }
  // What the merge still has to add once the stored rows have gone through it.
  std::vector<LigneArticle> ajouts;
  fusion.completer(ajouts);
  // Stops at the first refusal. Each new article takes the highest position plus one, so it lands
  // at the end and in the order of `ajouts`; an empty table starts at 1.
  return std::all_of(ajouts.begin(), ajouts.end(), [this](const LigneArticle& l) {
    const std::string reference = std::to_string(l.reference);
    const std::string poids = postgresql::texteMontant(l.poids);
    const std::string volume = postgresql::texteMontant(l.volume);
    const std::string prix = postgresql::texteMontant(l.prix);
    return etape(connexion_.executer(
        "INSERT INTO drive.articles (position, reference, poids, volume, prix) SELECT "
        "coalesce(max(position), 0) + 1, $1, $2, $3, $4 FROM drive.articles",
        {reference.c_str(), poids.c_str(), volume.c_str(), prix.c_str()}));
  });
}

// The register's counterpart of appliquerCatalogue: the same skipping of the first `depuis`
// changes, the same merge over the rows named, and the same need of the caller's transaction.
bool StockagePostgresql::appliquerRegistre(const ModificationsRegistre& tout, std::size_t depuis) {
  // The files' rule (core_logic/fusion_registre.h) over the rows of the
  // numbers the changes name; the pots are never written here.
  const ModificationsRegistre modifications(tout.begin() + static_cast<std::ptrdiff_t>(depuis),
                                            tout.end());
  if (modifications.empty()) return true;
  std::vector<int> cles(modifications.size());
  std::transform(modifications.begin(), modifications.end(), cles.begin(),
                 [](const ModificationClient& m) { return m.numero; });
  const std::string tableau = tableauEntiers(cles);
  const postgresql::Resultat total = connexion_.executer("SELECT count(*) FROM drive.clients");
  if (!etape(total)) return false;
  const postgresql::Resultat stockees = connexion_.executer(
      "SELECT position, numero, etat FROM drive.clients WHERE numero = ANY($1::integer[]) "
      "ORDER BY position FOR UPDATE",
      {tableau.c_str()});
  if (!etape(stockees)) return false;
  FusionRegistre fusion(modifications);
  // The rows outside the merge: 50 customers stored, 2 fetched, 48 announced.
  fusion.compter(postgresql::lireEntier(std::string(total.valeur(0, 0))) - stockees.lignes());
  for (int i = 0; i < stockees.lignes(); ++i) {
    const std::string position(stockees.valeur(i, 0));
    // The pot is not fetched: 0.0 only fills the field, and the update below writes `etat` alone,
    // so a sale made meanwhile keeps its amount.
    LigneClient ligne{.numero = postgresql::lireEntier(std::string(stockees.valeur(i, 1))),
                      .cagnotte = 0.0f,
                      .etat = postgresql::lireEntier(std::string(stockees.valeur(i, 2)))};
    const int etatAvant = ligne.etat;
    if (!fusion.garder(ligne)) {
      if (!etape(connexion_.executer("DELETE FROM drive.clients WHERE position = $1",
                                     {position.c_str()}))) {
        return false;
      }
    } else if (ligne.etat != etatAvant) {
      const std::string etat = std::to_string(ligne.etat);
      if (!etape(connexion_.executer("UPDATE drive.clients SET etat = $2 WHERE position = $1",
                                     {position.c_str(), etat.c_str()}))) {
        return false;
      }
    }
  }
  std::vector<LigneClient> ajouts;
  fusion.completer(ajouts);
  // New customers go to the end of the order, with a pot of 0.00.
  return std::all_of(ajouts.begin(), ajouts.end(), [this](const LigneClient& l) {
    const std::string numero = std::to_string(l.numero);
    const std::string etat = std::to_string(l.etat);
    return etape(
        connexion_.executer("INSERT INTO drive.clients (position, numero, cagnotte, etat) SELECT "
                            "coalesce(max(position), 0) + 1, $1, 0.00, $2 FROM drive.clients",
                            {numero.c_str(), etat.c_str()}));
  });
}

// Saves the manager's changes, the catalogue's and the register's, in one transaction. Each of the
// two lists has a name in drive.transactions with the number of changes committed so far; compared
// with this session's own count, it shows which changes of a repeated save are already in the
// database.
Resultat StockagePostgresql::enregistrerRegistre(const ModificationsRegistre& modifications) {
  const ModificationsCatalogue* catalogue = catalogue_;
  // Taken once: after a failed save the catalogue's changes must be handed over again through
  // enregistrerCatalogue.
  catalogue_ = nullptr;
  // Made at the first save and kept for the object's life, since the counts add up under the same
  // name from one save to the next.
  if (jetonResponsable_.empty()) jetonResponsable_ = nouveauJeton();
  if (jetonCatalogue_.empty()) jetonCatalogue_ = nouveauJeton();
  // Local copies: the members must keep the last confirmed counts, as each run of the body
  // calculates from them.
  long long appliquees = appliquees_;
  long long appliqueesCatalogue = appliqueesCatalogue_;
  const Resultat r = transaction([&] {
    // A save whose commit was lost with the connection applied the first of
    // these changes already: the count committed says how many.
    const postgresql::Resultat deja =
        connexion_.executer("SELECT nombre FROM drive.transactions WHERE jeton = $1 FOR UPDATE",
                            {jetonResponsable_.c_str()});
    if (!etape(deja)) return false;
    // No row yet means that nothing was committed under this name, hence 0.
    const long long faites =
        deja.lignes() > 0 ? std::strtoll(std::string(deja.valeur(0, 0)).c_str(), nullptr, 10) : 0;
    // With appliquees_ at 5, a save of 3 changes whose answer was lost left 8 in the table. A
    // retry with those 3 and a new one skips 8 - 5 = 3 and applies the fourth. This holds only if
    // a retry lists the earlier changes first, in the same order.
    const auto sauter = static_cast<std::size_t>(std::clamp<long long>(
        faites - appliquees_, 0, static_cast<long long>(modifications.size())));
    if (catalogue != nullptr) {
      // The same for the catalogue's changes, under their own name.
      const postgresql::Resultat dejaCatalogue =
          connexion_.executer("SELECT nombre FROM drive.transactions WHERE jeton = $1 FOR UPDATE",
                              {jetonCatalogue_.c_str()});
      if (!etape(dejaCatalogue)) return false;
      const long long faitesCatalogue =
          dejaCatalogue.lignes() > 0
              ? std::strtoll(std::string(dejaCatalogue.valeur(0, 0)).c_str(), nullptr, 10)
              : 0;
      const auto sauterCatalogue = static_cast<std::size_t>(std::clamp<long long>(
          faitesCatalogue - appliqueesCatalogue_, 0, static_cast<long long>(catalogue->size())));
      if (!appliquerCatalogue(*catalogue, sauterCatalogue)) return false;
      // Counts the whole list, the skipped changes included, as those are in the database too: 5
      // plus a list of 4 gives 9.
      appliqueesCatalogue = appliqueesCatalogue_ + static_cast<long long>(catalogue->size());
      const std::string totalCatalogue = std::to_string(appliqueesCatalogue);
      // Written with the changes themselves, so count and changes are committed or lost together.
      if (!etape(connexion_.executer(
              "INSERT INTO drive.transactions (jeton, nombre) VALUES ($1, $2) ON CONFLICT (jeton) "
              "DO UPDATE SET nombre = EXCLUDED.nombre",
              {jetonCatalogue_.c_str(), totalCatalogue.c_str()}))) {
        return false;
      }
    }
    if (!appliquerRegistre(modifications, sauter)) return false;
    // The catalogue's text again, for the sessions' loads, when a change dropped it.
    if (!postgresql::figerCatalogue(connexion_)) return false;
    appliquees = appliquees_ + static_cast<long long>(modifications.size());
    const std::string total = std::to_string(appliquees);
    return etape(connexion_.executer(
        "INSERT INTO drive.transactions (jeton, nombre) VALUES ($1, $2) ON CONFLICT (jeton) DO "
        "UPDATE SET nombre = EXCLUDED.nombre",
        {jetonResponsable_.c_str(), total.c_str()}));
  });
  // Only a confirmed commit moves the session's counts; after a lost answer they stay behind the
  // table's, and that difference is what the next save skips.
  if (r.ok()) {
    appliquees_ = appliquees;
    appliqueesCatalogue_ = appliqueesCatalogue;
  }
  return r;
}

namespace {

// The rows a report's reading fetches at a time: memory stays flat.
constexpr int LOT_JOURNAL = 2000;

// Cuts a journal's rows into the lines its file holds (each row, then a
// newline when it is complete), as the file's reader does: a line longer
// than LIGNE_MAX is counted, not kept.
class Decoupage {
 public:
  // Holds a reference: the visitor must outlive this object.
  explicit Decoupage(VisiteurJournal& visiteur) : visiteur_(visiteur) {}
  // A row's bytes, or (`octets` null) the length of one too long to be sent.
  // False once the visitor stopped.
  bool rangee(const std::string* octets, unsigned long long longueur, bool complete) {
    if (octets != nullptr) {
      std::string_view texte = *octets;
      // The usual row: one whole line, handed out as it is.
      if (complete && longueur_ == 0 && texte.find('\n') == std::string_view::npos) {
        // The view points into the caller's buffer, which the next row overwrites: a visitor must
        // copy what it wants to keep.
        return visiteur_.ligne(texte, false);
      }
      // A row may itself contain newlines, each of which ends a line as it would in the file: a
      // complete row "ab\ncd" gives "ab", then "cd".
      for (std::size_t fin = texte.find('\n'); fin != std::string_view::npos;
           fin = texte.find('\n')) {
        ajouter(texte.substr(0, fin), fin);
        if (!finir()) return false;
        texte.remove_prefix(fin + 1);
      }
      ajouter(texte, texte.size());
    } else {
      // Only the length is known, and it is enough: above LIGNE_MAX the text would be dropped
      // anyway.
      ajouter({}, longueur);
    }
    // An incomplete row stays pending: the next row continues the same line, and at the end of the
    // journal reste() gives its length.
    return !complete || finir();
  }
  // The length of an unfinished last line, 0 when there is none.
  unsigned long long reste() const { return longueur_; }

 private:
  // Adds a piece to the pending line. The length counts everything while the text is kept up to
  // LIGNE_MAX, that size included; once it is passed, the text is dropped and later pieces are
  // only counted, as the length goes back to 0 only in finir().
  void ajouter(std::string_view texte, unsigned long long longueur) {
    longueur_ += longueur;
    if (longueur_ <= LIGNE_MAX) {
      enCours_ += texte;
    } else {
      enCours_.clear();
    }
  }
  // Hands the pending line to the visitor, with no text when it was too long, and starts a new
  // one. The state is reset even when the visitor stops, so reste() does not report a finished
  // line.
  bool finir() {
    const bool tropLongue = longueur_ > LIGNE_MAX;
    const bool suite = visiteur_.ligne(tropLongue ? std::string_view() : enCours_, tropLongue);
    enCours_.clear();
    longueur_ = 0;
    return suite;
  }

  VisiteurJournal& visiteur_;
  std::string enCours_;
  unsigned long long longueur_ = 0;
};

}  // namespace

// Reads a whole journal for a visitor, batch by batch, from one snapshot. The visitor may stop it
// early, which is still a success. `incomplete` receives the length of an unfinished last line,
// and a journal without a row is Absent, like a file that is not there.
Resultat StockagePostgresql::lireJournal(TypeJournal journal, VisiteurJournal& visiteur,
                                         unsigned long long& incomplete) {
  incomplete = 0;
  const Resultat signale{.echec = Echec::EntreeSortie, .cause = EIO, .signale = true};
  if (!ouvrir()) return signale;
  // One snapshot for the whole reading, read a batch at a time through a
  // cursor; the transaction may wait on the report's reader (a pager).
  const std::string requete =
      std::string(
          "DECLARE lignes NO SCROLL CURSOR FOR SELECT complete, octet_length(ligne), "
          "CASE WHEN octet_length(ligne) <= ") +
      std::to_string(LIGNE_MAX) + " THEN ligne END FROM drive.journaux WHERE journal = '" +
      (journal == TypeJournal::Ventes ? postgresql::JOURNAL_VENTES
                                      : postgresql::JOURNAL_EVENEMENTS) +
      "' ORDER BY position";
  const std::string lot = "FETCH " + std::to_string(LOT_JOURNAL) + " FROM lignes";
  auto echoue = [&](const postgresql::Resultat& r) {
    // Copied before the ROLLBACK, which may replace the connection's message.
    std::string raison = r.message().empty() ? connexion_.message() : r.message();
    if (!connexion_.vivante()) {
      postgresql::signalerBaseMuette(console_, raison);
    } else {
      connexion_.executer("ROLLBACK");
      console_.imprimerErreur(postgresql::ERREUR_LECTURE, raison.c_str());
    }
    return signale;
  };
  // The snapshot has to be open before the cursor, which lives only inside a transaction. SET
  // LOCAL lifts the idle limit for this transaction alone.
  for (const char* sql : {"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY",
                          "SET LOCAL idle_in_transaction_session_timeout = 0", requete.c_str()}) {
    const postgresql::Resultat r = connexion_.executer(sql);
    if (!r.ok()) return echoue(r);
  }
  Decoupage decoupage(visiteur);
  std::string octets;
  bool present = false;
  // Ends when the visitor stops or the rows run out; `suite` stands for both.
  for (bool suite = true; suite;) {
    const postgresql::Resultat r = connexion_.executer(lot.c_str());
    if (!r.ok()) return echoue(r);
    const int n = r.lignes();
    for (int i = 0; i < n && suite; ++i) {
      present = true;
      const bool complete = r.valeur(i, 0) == "t";
      const std::string_view taille = r.valeur(i, 1);
      unsigned long long longueur = 0;
      std::from_chars(taille.data(), taille.data() + taille.size(), longueur);
      // Null is the query's sign for a line that is too long: its length takes the place of its
      // bytes.
      if (r.nul(i, 2)) {
        suite = decoupage.rangee(nullptr, longueur, complete);
      } else if (postgresql::decoderOctets(r.valeur(i, 2), octets)) {
        suite = decoupage.rangee(&octets, longueur, complete);
      } else {
        connexion_.executer("ROLLBACK");
        console_.imprimerErreur(postgresql::ERREUR_LECTURE, "ligne illisible");
        return signale;
      }
    }
    // A short batch is the last: 4500 rows come as 2000, 2000 and 500, while exactly 4000 need a
    // third, empty FETCH to show the end.
    suite = suite && n == LOT_JOURNAL;
  }
  // Nothing was written, so a ROLLBACK loses nothing, and it closes the cursor as well.
  connexion_.executer("ROLLBACK");
  incomplete = decoupage.reste();
  if (!present) return {.echec = Echec::Absent, .cause = ENOENT};
  return Resultat::reussi();
}

Resultat StockagePostgresql::chargerLibelles(Libelles& libelles, Boutique& boutique) {
  const Resultat arret{.echec = Echec::Illisible, .signale = true};
  if (!ouvrir()) return arret;
  std::string erreur;
  std::string texteLibelles;
  std::string texteBoutique;
  bool present = false;
  // One snapshot of both, read as their files are.
  bool ok = connexion_.executer("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok();
  // `present` is not looked at after either reading: a file the shop does not have leaves its text
  // empty and is interpreted as an empty file.
  ok = ok && postgresql::lireTexte(connexion_, postgresql::FICHIER_LIBELLES, texteLibelles, present,
                                   erreur);
  ok = ok && postgresql::lireTexte(connexion_, postgresql::FICHIER_BOUTIQUE, texteBoutique, present,
                                   erreur);
  ok = ok && connexion_.executer("COMMIT").ok();
  if (!ok) {
    postgresql::signalerBaseMuette(console_, erreur.empty() ? connexion_.message() : erreur);
    return arret;
  }
  // Interpreted after the COMMIT, so that the transaction does not stay open while the console is
  // used.
  lire_libelles(console_, texteLibelles, postgresql::FICHIER_LIBELLES, libelles);
  lire_boutique(console_, texteBoutique, postgresql::FICHIER_BOUTIQUE, boutique);
  return Resultat::reussi();
}

// Replaces the catalogue and the articles' names together, unlike appliquerCatalogue, which merges
// changes into the stored rows.
Resultat StockagePostgresql::remplacerCatalogue(const TableArticles& articles,
                                                const Libelles& libelles) {
  // Prepared once, outside the transaction, as it is the same for each run.
  const std::string texte = texte_libelles(libelles);
  std::string erreur;
  // One transaction: both as given, or both as they were. Applied again
  // whole when the server gives it up, as it replaces rather than adds.
  Resultat r = transaction([&] {
    // The COPY starts last: the connection then expects rows, and envoyerArticles has to send them
    // and end it before any other statement.
    if (!etape(connexion_.executer("DELETE FROM drive.articles")) ||
        !etape(connexion_.executer(postgresql::COPIE_ARTICLES))) {
      return false;
    }
    if (!postgresql::envoyerArticles(connexion_, articles, erreur) ||
        !postgresql::figerCatalogue(connexion_) ||
        !postgresql::enregistrerTexte(connexion_, postgresql::FICHIER_LIBELLES, texte, erreur)) {
      // envoyerArticles and enregistrerTexte give their reason in `erreur` rather than through
      // etape(), so it is copied to where echec() reads it.
      messageEchec_ = erreur;
      return false;
    }
    return true;
  });
  return r;
}

// Gives the public key's stored bytes. Three outcomes are kept apart: no such file (Absent), a
// failed reading already shown to the user, and bytes that cannot be decoded (EINVAL).
Resultat StockagePostgresql::lireClePublique(std::string& texte) {
  const Resultat signale{.echec = Echec::EntreeSortie, .cause = EIO, .signale = true};
  if (!ouvrir()) return signale;
  // The server cuts the content at TAILLE_MAX_CLE, so an oversized row is not transferred whole.
  const std::string requete = "SELECT substring(contenu FROM 1 FOR " +
                              std::to_string(TAILLE_MAX_CLE) +
                              ") FROM drive.fichiers WHERE nom = 'journal.pub'";
  const postgresql::Resultat r = connexion_.executer(requete.c_str());
  if (!r.ok()) {
    const std::string raison = r.message().empty() ? connexion_.message() : r.message();
    if (!connexion_.vivante()) {
      postgresql::signalerBaseMuette(console_, raison);
    } else {
      console_.imprimerErreur(postgresql::ERREUR_LECTURE, raison.c_str());
    }
    return signale;
  }
  if (r.lignes() == 0) return {.echec = Echec::Absent, .cause = ENOENT};
  if (!postgresql::decoderOctets(r.valeur(0, 0), texte)) return Resultat::es(EINVAL);
  return Resultat::reussi();
}

Resultat StockagePostgresql::lireMotDePasse(std::string& chiffre, int& decalage) {
  if (!ouvrir()) return {.echec = Echec::Illisible, .signale = true};
  const postgresql::Resultat r =
      connexion_.executer("SELECT contenu FROM drive.fichiers WHERE nom = 'mdp.txt'");
  std::string texte;
  // The size is checked before the text is interpreted. Once connected, all these failures give
  // the same Illisible without `signale`, as nothing has been shown yet.
  if (!r.ok() || r.lignes() != 1 || !postgresql::decoderOctets(r.valeur(0, 0), texte) ||
      texte.size() > TAILLE_MAX_FICHIER_MDP || !lire_mot_de_passe(texte, chiffre, decalage)) {
    return {.echec = Echec::Illisible};
  }
  return Resultat::reussi();
}

Resultat StockagePostgresql::enregistrerMotDePasse(const std::string& chiffre, int decalage) {
  const std::string texte = texte_mot_de_passe(chiffre, decalage);
  return transaction([&] {
    // The bytes passed after the list take the next parameter number, $1 here because the list is
    // empty. Inserting or replacing gives the same row however often it is run.
    return etape(connexion_.executer(
        "INSERT INTO drive.fichiers (nom, droits, contenu) VALUES ('mdp.txt', 384, $1) ON "
        "CONFLICT (nom) DO UPDATE SET contenu = EXCLUDED.contenu, droits = 384",
        {}, texte));
  });
}

// Adds events to their journal in a transaction of its own, chained after the last line as
// ajouterVente does for sales. True means that they are all stored, or that there was nothing to
// store.
bool StockagePostgresql::ajouterEvenements(const std::vector<Evenement>& evenements,
                                           std::time_t quand) {
  // Nothing to say, or no database reached yet: nothing written.
  if (evenements.empty() || !ouverte_) return evenements.empty();
  return transaction([&] {
           long long position = 0;
           std::string derniere;
           std::size_t deplaces = 0;
           if (!finDuJournal(postgresql::JOURNAL_EVENEMENTS, position, derniere, deplaces))
             return false;
           // Copied on each run: the notice inserted below would otherwise pile up in the list
           // when the transaction is tried again.
           std::vector<Evenement> tous = evenements;
           if (deplaces > 0) {
             // Placed first, since the line was moved aside before the new events are written.
             tous.insert(tous.begin(),
                         {TypeEvenement::LigneIncompleteDeplacee, CHEMIN_EVENEMENTS,
                          std::to_string(deplaces) + " octets", CHEMIN_EVENEMENTS_PARTIEL});
           }
           std::time_t moment = quand;
           if (position > 0) {
             // As the files' log: the time never goes back.
             std::array<std::string_view, CHAMPS_MAX> c{};
             // A last line that does not divide into fields gives nothing to chain to, and the
             // events are refused.
             if (decouper_evenement(derniere, c) == 0) return false;
             std::time_t dernier = 0;
             // With the last event at 10:05 and a clock showing 10:00, the new events are dated
             // 10:05; a clock outside the accepted range gives way to the last date too.
             if (lire_date_iso(c[1], dernier) && (moment < dernier || !date_acceptee(moment))) {
               moment = dernier;
             }
           }
           // Still outside the range, as with an empty journal and a wrong clock: the earliest
           // accepted moment is used.
           if (!date_acceptee(moment)) moment = PREMIER_INSTANT_ACCEPTE;
           // Reads the complete event lines again in order, for preparer_evenements to check; a
           // failed reading and an altered line both give false.
           const auto relire = [&](VerificationEvenements& verification) {
             bool sain = true;
             std::string erreur;
             const std::string requete =
                 std::string("COPY (SELECT ligne FROM drive.journaux WHERE journal = '") +
                 postgresql::JOURNAL_EVENEMENTS + "' AND complete ORDER BY position) TO STDOUT";
             const bool lu =
                 lireCopie(connexion_, requete.c_str(), {true}, erreur, [&](const std::string* c) {
                   EnregistrementEvenement e;
                   sain = sain && verification.lire(c[0], e) == Alteration::Aucune;
                 });
             return lu && sain;
           };
           AjoutEvenements ajout;
           if (!preparer_evenements(derniere, moment, tous, cleEvenements_, relire, ajout)) {
             return false;
           }
           // A view into `ajout`, which therefore has to live until the last statement below.
           std::string_view ligne;
           for (const std::string_view vue : ajout.vues()) {
             ligne = vue;
             const std::string p = std::to_string(++position);
             if (!etape(connexion_.executer("INSERT INTO drive.journaux (journal, position, ligne, "
                                            "complete) VALUES ($1, $2, $3, true)",
                                            {postgresql::JOURNAL_EVENEMENTS, p.c_str()}, ligne))) {
               return false;
             }
           }
           const std::string p = std::to_string(position);
           // The head takes the last line's position and bytes, which the next append will chain
           // to; it is written after the rows and in their transaction, so that the two agree.
           return etape(connexion_.executer(
               "UPDATE drive.tetes SET position = $2, derniere = $3, complete = true WHERE journal = $1",
               {postgresql::JOURNAL_EVENEMENTS, p.c_str()}, ligne));
         })
      .ok();
}
