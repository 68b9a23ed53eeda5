// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/connexion.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace postgresql {

namespace {

// Replaces every occurrence of `secret` in `texte`.
void masquer(std::string& texte, std::string_view secret) {
  // An empty secret matches at every position, so the loop below would keep inserting stars
  // without end.
  if (secret.empty()) return;
  // The search resumes after the three stars just written, so a secret that itself contains a star
  // is not found again inside its own replacement.
  for (std::size_t i = texte.find(secret); i != std::string::npos; i = texte.find(secret, i + 3)) {
    texte.replace(i, secret.size(), "***");
  }
}

// A password written into a URI ("://user:password@") or as "password=..."
// where the string could not be parsed, so its value is not known.
void masquerFormes(std::string& texte) {
  for (std::size_t i = texte.find("://"); i != std::string::npos; i = texte.find("://", i + 3)) {
    const std::size_t debut = i + 3;
    std::size_t fin = debut;
    while (fin < texte.size() && texte[fin] != '"' && texte[fin] != ' ' && texte[fin] != '/') ++fin;
    // The last "@" before the end of the host part closes the password, so one holding an "@" is
    // covered whole: "://u:p@q@h/b" becomes "://u:***@h/b". An "@" found before `debut` belongs to
    // earlier text and is refused on the next line.
    const std::size_t arobase = texte.rfind('@', fin == 0 ? 0 : fin - 1);
    if (arobase == std::string::npos || arobase < debut) continue;
    const std::size_t deuxPoints = texte.find(':', debut);
    // A colon after the "@" introduces a port, as in "://u@h:5432", and there is no password to
    // hide.
    if (deuxPoints == std::string::npos || deuxPoints > arobase) continue;
    texte.replace(deuxPoints + 1, arobase - deuxPoints - 1, "***");
  }
  for (std::size_t i = texte.find("password"); i != std::string::npos;
       i = texte.find("password", i + 8)) {
    std::size_t j = i + 8;
    while (j < texte.size() && texte[j] == ' ') ++j;
    // The bare word, as in "password authentication failed", stays readable; only an assignment is
    // masked.
    if (j >= texte.size() || texte[j] != '=') continue;
    ++j;
    while (j < texte.size() && texte[j] == ' ') ++j;
    std::size_t fin = j;
    if (fin < texte.size() && texte[fin] == '\'') {
      // In a quoted value a backslash protects the next character, so both are stepped over. That
      // step can pass the end of the text, which is why `fin` is brought back to the size
      // afterwards.
      ++fin;
      while (fin < texte.size() && texte[fin] != '\'') fin += texte[fin] == '\\' ? 2 : 1;
      fin = std::min(fin + 1, texte.size());
    } else {
      while (fin < texte.size() && texte[fin] != ' ' && texte[fin] != '"' && texte[fin] != '&') {
        ++fin;
      }
    }
    if (fin > j) texte.replace(j, fin - j, "***");
  }
}

}  // namespace

// Keeps the first line of a message and hides passwords in three passes: the one parsed from
// `uri`, the one in PGPASSWORD, then whatever has the shape of a password. `uri` may be null, as
// when a Resultat formats its own error; the first pass is then skipped.
std::string premiereLigneMasquee(std::string_view message, const char* uri) {
  std::string texte(message.substr(0, message.find('\n')));
  while (!texte.empty() && (texte.back() == '\r' || texte.back() == ' ')) texte.pop_back();
  if (uri != nullptr) {
    char* erreur = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri, &erreur);
    if (options != nullptr) {
      for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        // The parsed value is percent-decoded, so this pass catches the password as the server or
        // libpq would quote it; the encoded spelling inside a URI is left to masquerFormes.
        if (o->val != nullptr && std::strcmp(o->keyword, "password") == 0) masquer(texte, o->val);
      }
      PQconninfoFree(options);
    }
    if (erreur != nullptr) PQfreemem(erreur);
  }
  if (const char* motDePasse = std::getenv("PGPASSWORD")) masquer(texte, motDePasse);
  masquerFormes(texte);
  return texte;
}

// Appends one field in COPY's text format. A raw tab would end the field and a raw newline the
// row, so both become a backslash and a letter, and the backslash itself is doubled.
void echapperCopie(std::string& copie, std::string_view texte) {
  for (const char c : texte) {
    switch (c) {
      case '\\': copie += "\\\\"; break;
      case '\n': copie += "\\n"; break;
      case '\r': copie += "\\r"; break;
      case '\t': copie += "\\t"; break;
      default: copie += c;
    }
  }
}

void echapperOctetsCopie(std::string& copie, std::string_view octets) {
  static constexpr char HEX[] = "0123456789abcdef";
  // Two backslashes reach the stream: COPY's own unescaping removes one and leaves the "\x" that
  // starts a hexadecimal bytea value. The byte 74 is then written as "4a" (74 = 4 * 16 + 10).
  copie += "\\\\x";
  for (const char c : octets) {
    // Where char is signed, bytes above 127 are negative; the conversion keeps both table indexes
    // between 0 and 15.
    const auto octet = static_cast<unsigned char>(c);
    copie += HEX[octet >> 4U];
    copie += HEX[octet & 15U];
  }
}

namespace {

int chiffreHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Reverses the hexadecimal form once COPY's escaping is gone. The "\x" prefix counts for two
// characters, so an even total means whole pairs: "\x4a" has four and gives one byte. On a false
// return `octets` may hold the bytes decoded before the bad digit.
bool decoderOctets(std::string_view texte, std::string& octets) {
  if (!texte.starts_with("\\x") || texte.size() % 2 != 0) return false;
  octets.clear();
  octets.reserve(texte.size() / 2 - 1);
  for (std::size_t i = 2; i < texte.size(); i += 2) {
    const int fort = chiffreHex(texte[i]);
    const int faible = chiffreHex(texte[i + 1]);
    if (fort < 0 || faible < 0) return false;
    octets += static_cast<char>(fort * 16 + faible);
  }
  return true;
}

// Splits one COPY row, its newline already removed, into as many fields as `octets` has entries;
// `champs` must have room for that many. A true entry marks a bytea column to decode. Both a
// missing field and text left over after the last one give false.
bool lireLigneCopie(std::string_view ligne, std::initializer_list<bool> octets,
                    std::string* champs) {
  std::size_t position = 0;
  std::size_t numero = 0;
  for (const bool enOctets : octets) {
    if (numero > 0) {
      if (position >= ligne.size() || ligne[position] != '\t') return false;
      ++position;
    }
    std::string& champ = champs[numero++];
    champ.clear();
    // A raw tab can only be a separator here, since a tab within a value arrives as a backslash
    // and "t". An escaped character without a meaning of its own stands for itself, which is how a
    // doubled backslash becomes a single one.
    while (position < ligne.size() && ligne[position] != '\t') {
      char c = ligne[position++];
      if (c == '\\' && position < ligne.size()) {
        const char e = ligne[position++];
        c = e == 'n'   ? '\n'
            : e == 't' ? '\t'
            : e == 'r' ? '\r'
            : e == 'b' ? '\b'
            : e == 'f' ? '\f'
            : e == 'v' ? '\v'
                       : e;
      }
      champ += c;
    }
    if (enOctets) {
      std::string brut;
      if (!decoderOctets(champ, brut)) return false;
      champ = std::move(brut);
    }
  }
  return position == ligne.size();
}

// ---------------------------------------------------------------- Resultat

Resultat::~Resultat() {
  if (resultat_ != nullptr) PQclear(resultat_);
}

// Ownership moves with the pointer: the result held so far is freed first, and the source is
// emptied so that its destructor does not free the same result again.
Resultat& Resultat::operator=(Resultat&& autre) noexcept {
  if (this != &autre) {
    if (resultat_ != nullptr) PQclear(resultat_);
    resultat_ = autre.resultat_;
    autre.resultat_ = nullptr;
  }
  return *this;
}

// The COPY states count as success because the statements that open a COPY also go through
// executer. No result at all, as after a lost connection, counts as failure.
bool Resultat::ok() const {
  if (resultat_ == nullptr) return false;
  const ExecStatusType s = PQresultStatus(resultat_);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN ||
         s == PGRES_COPY_OUT || s == PGRES_SINGLE_TUPLE;
}

int Resultat::lignes() const { return resultat_ == nullptr ? 0 : PQntuples(resultat_); }

// libpq gives the count as text, empty for a statement that has none, and that reads as 0.
long long Resultat::modifiees() const {
  return resultat_ == nullptr ? 0 : std::strtoll(PQcmdTuples(resultat_), nullptr, 10);
}

// The view points into the result's own memory: it must be copied if it is to outlive this
// Resultat or an assignment to it.
std::string_view Resultat::valeur(int ligne, int colonne) const {
  return {PQgetvalue(resultat_, ligne, colonne),
          static_cast<std::size_t>(PQgetlength(resultat_, ligne, colonne))};
}

// Needed beside valeur, where an SQL null and an empty string both have length zero.
bool Resultat::nul(int ligne, int colonne) const {
  return PQgetisnull(resultat_, ligne, colonne) != 0;
}

std::string_view Resultat::etat() const {
  const char* etat =
      resultat_ == nullptr ? nullptr : PQresultErrorField(resultat_, PG_DIAG_SQLSTATE);
  return etat == nullptr ? std::string_view() : std::string_view(etat);
}

std::string Resultat::message() const {
  return resultat_ == nullptr ? std::string()
                              : premiereLigneMasquee(PQresultErrorMessage(resultat_), nullptr);
}

// Only the server's primary message, without the severity that message() puts before it; an error
// that did not come from the server has no such field and falls back to message().
std::string Resultat::raison() const {
  const char* principal =
      resultat_ == nullptr ? nullptr : PQresultErrorField(resultat_, PG_DIAG_MESSAGE_PRIMARY);
  return principal == nullptr ? message() : premiereLigneMasquee(principal, nullptr);
}

// ---------------------------------------------------------------- Connexion

namespace {

// Text parameters, then a last one given as bytes, as libpq takes them.
struct ParametresOctets {
  // The three vectors stay parallel: for two texts and the bytes, the formats are 0, 0, 1 and
  // nombre() is 3. Only pointers are kept, so the arguments must live until the query has been
  // handed to libpq.
  ParametresOctets(std::initializer_list<const char*> textes, std::string_view octets)
      : valeurs(textes), longueurs(valeurs.size(), 0), formats(valeurs.size(), 0) {
    valeurs.push_back(octets.data());
    longueurs.push_back(static_cast<int>(octets.size()));
    formats.push_back(1);
  }
  int nombre() const { return static_cast<int>(valeurs.size()); }

  // Must stay declared before the other two vectors, which are built from its size in declaration
  // order.
  std::vector<const char*> valeurs;
  std::vector<int> longueurs;
  std::vector<int> formats;
};

}  // namespace

Connexion::~Connexion() { fermer(); }

// May be called repeatedly. The reason for a loss is left in place, so message() can still tell it
// once the connection is gone.
void Connexion::fermer() {
  if (pg_ != nullptr) PQfinish(pg_);
  pg_ = nullptr;
}

namespace {

// A server that answered and refused: its own error (FATAL), or a password
// it asked for and was not given.
bool reponduEtRefuse(pg_conn* pg, const std::string& message) {
  return PQconnectionNeedsPassword(pg) != 0 || message.find("FATAL") != std::string::npos;
}

// The line of `message` the server's refusal is on (with several hosts,
// the others' lines say why they were not reached).
std::string_view ligneDuRefus(std::string_view message) {
  std::size_t debut = 0;
  while (debut < message.size()) {
    const std::size_t fin = message.find('\n', debut);
    // On a last line without a newline, `fin` is npos and substr simply stops at the end of the
    // text.
    const std::string_view ligne = message.substr(debut, fin - debut);
    if (ligne.find("FATAL") != std::string_view::npos) return ligne;
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return message;
}

}  // namespace

// Opens in three steps: check that the string parses, connect, then set the server's timeouts. Any
// earlier connection is closed and its loss forgotten. On failure `erreur` is not empty and the
// connection is left closed; `refusee_` is set when the server answered but refused.
bool Connexion::ouvrir(const char* uri, std::string& erreur) {
  fermer();
  uri_ = uri;
  refusee_ = false;
  perte_ = 0;
  raisonPerte_.clear();
  // libpq's own messages about a string it cannot read quote its text.
  {
    char* avis = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri, &avis);
    if (avis != nullptr) PQfreemem(avis);
    if (options == nullptr) {
      erreur = chaineIllisible(uri);
      return false;
    }
    PQconninfoFree(options);
  }
  // Within the deadline: keepalives probe an idle link after a third of it,
  // the TCP user timeout gives up unacknowledged data after two thirds, and
  // each host tried gets a third of it to answer (libpq's least is 2 s).
  const long long ms = delai_.count();
  // With a delay of 15000 ms, for example: first probe after 5 s, then every 2 s, unacknowledged
  // data given up after 10000 ms, and 5 s per host. The user timeout is in milliseconds, the other
  // three in seconds, and the minimums keep a short delay from rounding down to 0, which would
  // mean the system default or no limit.
  const std::string inactif = std::to_string(std::max(1LL, ms / 3000));
  const std::string intervalle = std::to_string(std::max(1LL, ms / 7500));
  const std::string utilisateur = std::to_string(std::max(1LL, ms * 2 / 3));
  const std::string attente = std::to_string(std::max(2LL, ms / 3000));
  // The program's settings come first: the user's string, expanded from
  // dbname, overrides any of them.
  const char* const cles[] = {"keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "connect_timeout",
                              "application_name",
                              "client_encoding",
                              "dbname",
                              nullptr};
  // Read in step with the keys above, up to the null that ends both; an entry added to one array
  // needs its counterpart at the same place in the other.
  const char* const valeurs[] = {"1",
                                 inactif.c_str(),
                                 intervalle.c_str(),
                                 "2",
                                 utilisateur.c_str(),
                                 attente.c_str(),
                                 "drive",
                                 "UTF8",
                                 uri,
                                 nullptr};
  pg_ = PQconnectdbParams(cles, valeurs, 1);
  // Non-blocking mode makes the sending calls return when the socket is full instead of waiting
  // inside libpq; the waiting is then done in attendre, which holds the deadline.
  if (pg_ != nullptr && PQstatus(pg_) == CONNECTION_OK && PQsetnonblocking(pg_, 1) == 0) {
    // The server's side: its end of the socket probed as ours, and a till
    // frozen inside a transaction loses its locks (idle) well before a till
    // waiting on them gives up (lock_timeout), both within the deadline.
    const std::string reglages =
        "SET tcp_keepalives_idle = " + inactif + "; SET tcp_keepalives_interval = " + intervalle +
        "; SET tcp_keepalives_count = 2; SET tcp_user_timeout = " + utilisateur +
        "; SET idle_in_transaction_session_timeout = " + std::to_string(std::max(1LL, ms / 3)) +
        "; SET lock_timeout = " + std::to_string(std::max(1LL, ms * 2 / 3)) +
        "; SET statement_timeout = " + std::to_string(std::max(1LL, ms * 4 / 5));
    // Several statements in one string need the simple protocol, hence executerScript. For a delay
    // of 15000 ms the limits are 5000 idle in a transaction, 10000 on a lock and 12000 for a
    // statement, so the server gives up before this side does.
    const Resultat r = executerScript(reglages.c_str());
    if (r.ok() && vivante()) return true;
    erreur = r.message().empty() ? message() : r.message();
    if (erreur.empty()) erreur = "connexion impossible";
    fermer();
    return false;
  }
  if (pg_ == nullptr) {
    erreur = "out of memory";
  } else {
    // Kept whole at first: the refusal may be on a later line, and premiereLigneMasquee would drop
    // it, so the line is picked out before masking.
    const std::string brut = PQerrorMessage(pg_);
    refusee_ = reponduEtRefuse(pg_, brut);
    erreur = premiereLigneMasquee(refusee_ ? ligneDuRefus(brut) : brut, uri_.c_str());
  }
  if (erreur.empty()) erreur = "connexion impossible";
  fermer();
  return false;
}

bool Connexion::vivante() const { return pg_ != nullptr && PQstatus(pg_) == CONNECTION_OK; }

std::string Connexion::message() const {
  if (pg_ == nullptr) return raisonPerte_;
  return premiereLigneMasquee(PQerrorMessage(pg_), uri_.c_str());
}

// Called when the deadline has passed. The reason is recorded before closing, since libpq has none
// to give: a delay of 15000 reads "15 s", one of 1500 reads "1500 ms".
void Connexion::couper() {
  perte_ = ETIMEDOUT;
  const long long ms = delai_.count();
  raisonPerte_ = ms % 1000 == 0 ? "pas de réponse en " + std::to_string(ms / 1000) + " s"
                                : "pas de réponse en " + std::to_string(ms) + " ms";
  fermer();
}

// Waits until the socket has something to do. True means that libpq should be called again, even
// after a socket error, which it will report itself. False means that the deadline passed and
// couper closed the connection: `pg_` is then null and must not be handed to libpq.
bool Connexion::attendre(bool ecriture, Instant limite) {
  const int fd = PQsocket(pg_);
  if (fd < 0) return true;  // libpq reports the lost socket itself
  pollfd attente{
      .fd = fd, .events = static_cast<short>(POLLIN | (ecriture ? POLLOUT : 0)), .revents = 0};
  while (true) {
    // Computed anew on each turn, so neither an interrupted poll nor the 60000 ms cap on a single
    // one, which keeps the value within an int, lengthens the total wait.
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    if (reste.count() <= 0) {
      couper();
      return false;
    }
    const int n = ::poll(&attente, 1, static_cast<int>(std::min<long long>(reste.count(), 60000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // libpq's next call says why
  }
}

// Pushes out what libpq has buffered. PQflush gives 0 when all is sent, 1 when some remains and -1
// on failure.
bool Connexion::vider(Instant limite) {
  while (pg_ != nullptr) {
    const int r = PQflush(pg_);
    if (r == 0) return true;
    if (r < 0) return false;
    // The server may be waiting for us to read before it reads more.
    if (!attendre(true, limite) || PQconsumeInput(pg_) == 0) return false;
  }
  return false;
}

// Null has two meanings: no more results, or a deadline that closed the connection. Callers tell
// them apart by looking at `pg_` afterwards.
PGresult* Connexion::suivant(Instant limite) {
  while (pg_ != nullptr && PQisBusy(pg_) != 0) {
    if (PQstatus(pg_) == CONNECTION_BAD) break;
    if (!attendre(false, limite)) return nullptr;
    if (PQconsumeInput(pg_) == 0) break;
  }
  return pg_ == nullptr ? nullptr : PQgetResult(pg_);
}

// Reads results to the end, because libpq refuses a new query while some are pending. The first
// failure is kept; without one, the last result is returned, so a script of three statements
// reports the third.
Resultat Connexion::recueillir(Instant limite) {
  Resultat dernier;
  bool echoue = false;
  while (PGresult* r = suivant(limite)) {
    const ExecStatusType s = PQresultStatus(r);
    Resultat resultat(r);
    if (!echoue) {
      echoue = !resultat.ok();
      dernier = std::move(resultat);
    }
    // While a COPY is open libpq would hand back the same state each time it is asked; the rows
    // have to pass first, through envoyer or recevoir.
    if (s == PGRES_COPY_IN || s == PGRES_COPY_OUT || s == PGRES_COPY_BOTH) break;
    if (PQstatus(pg_) == CONNECTION_BAD) break;
  }
  return dernier;
}

// One deadline covers both sending and answering. Parameters travel apart from the SQL text, so
// they need no quoting; this form takes a single statement.
Resultat Connexion::executer(const char* sql, std::initializer_list<const char*> parametres) {
  if (pg_ == nullptr) return {};
  const Instant fin = limite();
  const std::vector<const char*> valeurs(parametres);
  if (PQsendQueryParams(pg_, sql, static_cast<int>(valeurs.size()), nullptr, valeurs.data(),
                        nullptr, nullptr, 0) != 1) {
    return {};
  }
  // The outcome need not be tested: if the wait was cut, `pg_` is null and recueillir returns an
  // empty Resultat, whose ok() is false.
  vider(fin);
  return recueillir(fin);
}

Resultat Connexion::executer(const char* sql, std::initializer_list<const char*> parametres,
                             std::string_view octets) {
  if (pg_ == nullptr) return {};
  const Instant fin = limite();
  const ParametresOctets p(parametres, octets);
  if (PQsendQueryParams(pg_, sql, p.nombre(), nullptr, p.valeurs.data(), p.longueurs.data(),
                        p.formats.data(), 0) != 1) {
    return {};
  }
  vider(fin);
  return recueillir(fin);
}

// Sends the statement and its COMMIT together, saving a round trip inside a transaction already
// open. If the statement fails, the server skips the COMMIT. `etat` receives the first failure's
// SQLSTATE only if it was passed empty, and it stays empty when the connection is lost.
bool Connexion::executerPuisValider(const char* sql, std::initializer_list<const char*> parametres,
                                    std::string_view octets, std::string& etat) {
  if (pg_ == nullptr || PQenterPipelineMode(pg_) != 1) return false;
  const Instant fin = limite();
  const ParametresOctets p(parametres, octets);
  bool ok = PQsendQueryParams(pg_, sql, p.nombre(), nullptr, p.valeurs.data(), p.longueurs.data(),
                              p.formats.data(), 0) == 1 &&
            PQsendQueryParams(pg_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
            PQpipelineSync(pg_) == 1 && vider(fin);
  // Each statement's results end with a null one; the sync's closes the lot.
  bool fini = !ok;
  // The usual sequence is a result, a null, a result, a null, then the sync, which makes two
  // nulls. The bound of 8 ends the loop should the sync not come.
  int nuls = 0;
  while (!fini && nuls < 8 && pg_ != nullptr) {
    PGresult* r = suivant(fin);
    if (r == nullptr) {
      ++nuls;
      if (pg_ == nullptr || PQstatus(pg_) != CONNECTION_OK) break;
      continue;
    }
    const Resultat resultat(r);
    const ExecStatusType s = PQresultStatus(r);
    if (s == PGRES_PIPELINE_SYNC) {
      fini = true;
    } else if (!resultat.ok()) {
      // A COMMIT skipped after a failed statement also comes back as not ok; keeping the first
      // state preserves the real cause.
      if (ok && etat.empty()) etat = resultat.etat();
      ok = false;
    }
  }
  // Without the sync there is no full confirmation of the COMMIT, so the call does not claim
  // success.
  if (!fini) ok = false;
  if (pg_ != nullptr) PQexitPipelineMode(pg_);
  return ok;
}

// The simple protocol accepts several statements separated by semicolons, but no parameters.
Resultat Connexion::executerScript(const char* sql) {
  if (pg_ == nullptr) return {};
  const Instant fin = limite();
  if (PQsendQuery(pg_, sql) != 1) return {};
  vider(fin);
  return recueillir(fin);
}

// Sends a block while the connection is in a COPY FROM STDIN. Each block has its own deadline, so
// a long import is bounded per exchange and not as a whole.
bool Connexion::envoyer(std::string_view donnees) {
  if (pg_ == nullptr) return false;
  const Instant fin = limite();
  while (true) {
    const int r = PQputCopyData(pg_, donnees.data(), static_cast<int>(donnees.size()));
    if (r < 0) return false;
    if (r == 1) return vider(fin);
    // A 0 from PQputCopyData means that nothing was queued, so the same block is offered again
    // whole. Reading meanwhile lets a server that is itself blocked on sending go on.
    if (!attendre(true, fin) || PQconsumeInput(pg_) == 0) return false;
  }
}

// Ends the COPY and reads its verdict: a row refused by the server, for a bad value or a broken
// constraint, is reported here even if each envoyer succeeded.
bool Connexion::terminer(std::string& erreur) {
  if (pg_ == nullptr) {
    erreur = message();
    return false;
  }
  const Instant fin = limite();
  int r = 0;
  while ((r = PQputCopyEnd(pg_, nullptr)) == 0) {
    if (!attendre(true, fin) || PQconsumeInput(pg_) == 0) break;
  }
  if (r != 1 || !vider(fin)) {
    erreur = message();
    return false;
  }
  bool ok = true;
  while (PGresult* p = suivant(fin)) {
    Resultat resultat(p);
    if (!resultat.ok()) {
      ok = false;
      erreur = resultat.message();
    }
  }
  // A deadline that passes in the loop looks like the end of the results, so a closed connection
  // has to be checked before `ok` is believed.
  if (pg_ == nullptr) {
    erreur = message();
    return false;
  }
  return ok;
}

// Returns 1 with a row in `ligne`, 0 once the COPY has ended well, -1 with `erreur` on failure. An
// empty row is still a row: a lone newline gives 1 and an empty `ligne`.
int Connexion::recevoir(std::string& ligne, std::string& erreur) {
  if (pg_ == nullptr) {
    erreur = message();
    return -1;
  }
  const Instant fin = limite();
  char* tampon = nullptr;
  int n = 0;
  // PQgetCopyData gives a length above 0 for a row, 0 when none is complete yet, -1 at the end and
  // -2 on error. Leaving the loop on a failed read keeps `n` at 0, which counts as a failure
  // below.
  while ((n = PQgetCopyData(pg_, &tampon, 1)) == 0) {
    if (!attendre(false, fin)) {
      erreur = message();
      return -1;
    }
    if (PQconsumeInput(pg_) == 0) break;
  }
  if (n > 0) {
    ligne.assign(tampon, static_cast<std::size_t>(n));
    PQfreemem(tampon);
    // The newline is dropped because lireLigneCopie expects the row to end with its last field.
    if (!ligne.empty() && ligne.back() == '\n') ligne.pop_back();
    return 1;
  }
  bool ok = n == -1;
  if (!ok) erreur = message();
  // After the last row the server still sends the command's final status, which may be an error;
  // reading it to the end also frees the connection for the next query.
  while (PGresult* r = suivant(fin)) {
    Resultat resultat(r);
    if (!resultat.ok()) {
      ok = false;
      erreur = resultat.message();
    }
  }
  if (pg_ == nullptr) {
    erreur = message();
    return -1;
  }
  return ok ? 0 : -1;
}

// ---------------------------------------------------------------- Copie

bool Copie::ligneFinie() {
  tampon_ += '\n';
  // Rows gather until the buffer reaches 1048576 bytes, then leave as one block. What remains
  // below that size is sent by terminer, without which the last rows would be lost.
  if (tampon_.size() < (1U << 20)) return true;
  const bool ok = connexion_.envoyer(tampon_);
  tampon_.clear();
  return ok;
}

bool Copie::terminer(std::string& erreur) {
  // Ended even when the last block was refused, so the connection leaves
  // the COPY; the first failure is the one told.
  const bool envoye = tampon_.empty() || connexion_.envoyer(tampon_);
  // Read before the COPY is ended, since ending it can replace the connection's message.
  if (!envoye) erreur = connexion_.message();
  std::string fin;
  const bool termine = connexion_.terminer(fin);
  if (envoye && !termine) erreur = fin;
  return envoye && termine;
}

}  // namespace postgresql

namespace postgresql {

namespace {

bool estHex(char c) { return chiffreHex(c) >= 0; }

// Whether `texte` holds a "%" that is not followed by two hexadecimal digits
// (or that encodes a zero byte, which libpq refuses too).
bool pourcentMalForme(std::string_view texte) {
  for (std::size_t i = texte.find('%'); i != std::string_view::npos; i = texte.find('%', i + 1)) {
    if (i + 2 >= texte.size() || !estHex(texte[i + 1]) || !estHex(texte[i + 2])) return true;
    if (texte[i + 1] == '0' && texte[i + 2] == '0') return true;
  }
  return false;
}

// A keyword libpq knows; only such a name is ever quoted back.
bool motCleConnu(std::string_view cle) {
  PQconninfoOption* options = PQconndefaults();
  bool connu = false;
  for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
    connu = connu || cle == o->keyword;
  }
  PQconninfoFree(options);
  return connu || cle == "ssl";  // the URI's alias of sslmode=require
}

std::string decrireUri(std::string_view uri) {
  const std::string avant = "URI illisible : ";
  std::string_view reste = uri.substr(uri.find("://") + 3);
  const std::size_t finAutorite = reste.find_first_of("/?");
  const std::string_view autorite = reste.substr(0, finAutorite);
  reste = finAutorite == std::string_view::npos ? std::string_view() : reste.substr(finAutorite);
  const std::size_t arobase = autorite.rfind('@');
  if (arobase != std::string_view::npos) {
    const std::string_view info = autorite.substr(0, arobase);
    const std::size_t deuxPoints = info.find(':');
    if (pourcentMalForme(info.substr(0, deuxPoints))) {
      return avant + "encodage « % » invalide dans le nom d'utilisateur";
    }
    if (deuxPoints != std::string_view::npos && pourcentMalForme(info.substr(deuxPoints + 1))) {
      return avant + "encodage « % » invalide dans le mot de passe";
    }
  }
  if (pourcentMalForme(autorite.substr(arobase == std::string_view::npos ? 0 : arobase + 1))) {
    return avant + "encodage « % » invalide dans l'hôte";
  }
  const std::size_t question = reste.find('?');
  // What follows the authority still begins with "/" or "?", so the part before the question mark
  // is the path, empty when there is no database name.
  if (pourcentMalForme(reste.substr(0, question))) {
    return avant + "encodage « % » invalide dans le nom de la base";
  }
  std::string_view requete =
      question == std::string_view::npos ? std::string_view() : reste.substr(question + 1);
  while (!requete.empty()) {
    const std::size_t et = requete.find('&');
    const std::string_view paire = requete.substr(0, et);
    requete = et == std::string_view::npos ? std::string_view() : requete.substr(et + 1);
    const std::size_t egal = paire.find('=');
    const std::string_view cle = paire.substr(0, egal);
    // In "sslmode=require&abc" the first pair passes and the second, having no "=", gives this
    // answer.
    if (egal == std::string_view::npos || !motCleConnu(cle)) {
      return avant + "un paramètre de la requête n'est pas de la forme mot-clé=valeur connue";
    }
    if (pourcentMalForme(paire.substr(egal + 1))) {
      return avant + "encodage « % » invalide dans la valeur du paramètre « " + std::string(cle) +
             " »";
    }
  }
  return avant + "forme inattendue";
}

// Walks a "keyword=value" string in a single pass, `i` being shared with the `blancs` lambda, and
// stops at the first fault. Spaces are allowed on both sides of the "=".
std::string decrireMotsCles(std::string_view chaine) {
  const std::string avant = "chaîne de connexion illisible : ";
  std::size_t i = 0;
  const auto blancs = [&] {
    while (i < chaine.size() && std::isspace(static_cast<unsigned char>(chaine[i])) != 0) ++i;
  };
  while (true) {
    blancs();
    if (i >= chaine.size()) break;
    const std::size_t debut = i;
    while (i < chaine.size() && chaine[i] != '=' &&
           std::isspace(static_cast<unsigned char>(chaine[i])) == 0) {
      ++i;
    }
    const std::string_view cle = chaine.substr(debut, i - debut);
    blancs();
    if (i >= chaine.size() || chaine[i] != '=') {
      return avant + "un mot sans « = » (mot-clé=valeur attendu)";
    }
    if (!motCleConnu(cle)) return avant + "un mot-clé inconnu";
    ++i;
    blancs();
    if (i < chaine.size() && chaine[i] == '\'') {
      ++i;
      while (i < chaine.size() && chaine[i] != '\'') i += chaine[i] == '\\' ? 2 : 1;
      // A final backslash can carry `i` one past the end, hence a comparison with >= and not
      // equality. "host='a" ends up here, its quote never closed.
      if (i >= chaine.size()) {
        return avant + "la valeur de « " + std::string(cle) + " » a une apostrophe non fermée";
      }
      ++i;
    } else {
      while (i < chaine.size() && std::isspace(static_cast<unsigned char>(chaine[i])) == 0) {
        i += chaine[i] == '\\' ? 2 : 1;
      }
    }
  }
  // Each word was well formed with a known keyword, so the cause lies elsewhere and only a general
  // answer is given.
  return avant + "forme inattendue";
}

}  // namespace

// The two prefixes are those libpq takes for a URI; any other string is read as keywords and
// values.
std::string chaineIllisible(std::string_view uri) {
  if (uri.starts_with("postgresql://") || uri.starts_with("postgres://")) return decrireUri(uri);
  return decrireMotsCles(uri);
}

}  // namespace postgresql
