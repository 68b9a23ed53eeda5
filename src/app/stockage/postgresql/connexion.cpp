// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/connexion.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace postgresql {

namespace {

// Replaces every occurrence of `secret` in `texte`.
void masquer(std::string& texte, std::string_view secret) {
  // An empty secret would match at every position, and the loop would insert stars without end.
  if (secret.empty()) return;
  // The search resumes three characters on, just past the stars written, so a secret that is
  // itself made of stars cannot loop.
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
    // The last '@' before fin is taken, so a password that itself holds an '@' is masked whole.
    const std::size_t arobase = texte.rfind('@', fin == 0 ? 0 : fin - 1);
    if (arobase == std::string::npos || arobase < debut) continue;
    const std::size_t deuxPoints = texte.find(':', debut);
    // In ana@hote:5432 the ':' comes after the '@' and introduces a port: nothing is masked.
    if (deuxPoints == std::string::npos || deuxPoints > arobase) continue;
    texte.replace(deuxPoints + 1, arobase - deuxPoints - 1, "***");
  }
  for (std::size_t i = texte.find("password"); i != std::string::npos;
       i = texte.find("password", i + 8)) {
    std::size_t j = i + 8;
    while (j < texte.size() && texte[j] == ' ') ++j;
    // The bare word, as in "password authentication failed", is ordinary text and stays readable.
    if (j >= texte.size() || texte[j] != '=') continue;
    ++j;
    while (j < texte.size() && texte[j] == ' ') ++j;
    std::size_t fin = j;
    // In a quoted value a backslash carries the next character with it, so an escaped quote does
    // not end the value. That step of two can pass the end of the text, hence the bound on fin.
    if (fin < texte.size() && texte[fin] == '\'') {
      ++fin;
      while (fin < texte.size() && texte[fin] != '\'') fin += texte[fin] == '\\' ? 2 : 1;
      fin = std::min(fin + 1, texte.size());
    } else {
      // An '&' ends the value too: it separates the parameters of a URI's query.
      while (fin < texte.size() && texte[fin] != ' ' && texte[fin] != '"' && texte[fin] != '&') {
        ++fin;
      }
    }
    if (fin > j) texte.replace(j, fin - j, "***");
  }
}

}  // namespace

// The message is cut first, then masked twice: by value for the passwords that are known, then by
// shape for those that are not.
std::string premiereLigneMasquee(std::string_view message, const char* uri) {
  std::string texte(message.substr(0, message.find('\n')));
  while (!texte.empty() && (texte.back() == '\r' || texte.back() == ' ')) texte.pop_back();
  if (uri != nullptr) {
    char* erreur = nullptr;
    // A string libpq cannot parse gives null and an allocated message in `erreur`; its password is
    // then caught by masquerFormes() alone. Both allocations are libpq's and go back through its
    // own functions.
    PQconninfoOption* options = PQconninfoParse(uri, &erreur);
    if (options != nullptr) {
      for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val != nullptr && std::strcmp(o->keyword, "password") == 0) masquer(texte, o->val);
      }
      // This frees the option values too, so the masking has to come before it.
      PQconninfoFree(options);
    }
    if (erreur != nullptr) PQfreemem(erreur);
  }
  if (const char* motDePasse = std::getenv("PGPASSWORD")) masquer(texte, motDePasse);
  masquerFormes(texte);
  return texte;
}

// A bare tab ends a field and a bare newline ends a row in COPY's text format, so both are written
// as a backslash and a letter. The backslash is doubled, or a text reading \N would arrive as
// NULL.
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

// COPY removes one level of escaping before bytea reads the value, hence two backslashes before
// the x. The bytes 'A' and newline are appended as \\x410a.
void echapperOctetsCopie(std::string& copie, std::string_view octets) {
  static constexpr char HEX[] = "0123456789abcdef";
  copie += "\\\\x";
  for (const char c : octets) {
    // A plain char may be signed: a byte of 0xE9 would give a negative index into HEX. As unsigned
    // it gives 14 and 9, so "e9".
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

// The length must be even, prefix included: \x410a has six characters and gives 6 / 2 - 1 = 2
// bytes, and \x alone gives none and succeeds. A bad digit returns false with the bytes decoded so
// far left in `octets`.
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

// `champs` must have room for as many strings as `octets` has entries. With {true, false}, the row
// \\x4142, tab, t is first unescaped to \x4142 and then decoded to "AB", and the second field is
// "t".
bool lireLigneCopie(std::string_view ligne, std::initializer_list<bool> octets,
                    std::string* champs) {
  std::size_t position = 0;
  std::size_t numero = 0;
  for (const bool enOctets : octets) {
    if (numero > 0) {
      // The row ended before all the expected fields were found.
      if (position >= ligne.size() || ligne[position] != '\t') return false;
      ++position;
    }
    std::string& champ = champs[numero++];
    champ.clear();
    // A tab inside a value arrives escaped, so a bare one is the separator.
    while (position < ligne.size() && ligne[position] != '\t') {
      char c = ligne[position++];
      // A letter without a special meaning stands for itself, which is how a doubled backslash
      // becomes one. A backslash that ends the row is kept as it is.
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
      // Decoded into a second string, because decoderOctets() clears its output while it still
      // reads its input.
      std::string brut;
      if (!decoderOctets(champ, brut)) return false;
      champ = std::move(brut);
    }
  }
  // Anything left over means more fields than expected: the row is refused.
  return position == ligne.size();
}

// ---------------------------------------------------------------- Resultat

Resultat::~Resultat() {
  if (resultat_ != nullptr) PQclear(resultat_);
}

Resultat& Resultat::operator=(Resultat&& autre) noexcept {
  // Assigning an object to itself would otherwise free the result it is meant to keep.
  if (this != &autre) {
    if (resultat_ != nullptr) PQclear(resultat_);
    resultat_ = autre.resultat_;
    autre.resultat_ = nullptr;
  }
  return *this;
}

bool Resultat::ok() const {
  // No result at all, as when the connection is closed or memory ran out, counts as a failure.
  if (resultat_ == nullptr) return false;
  const ExecStatusType s = PQresultStatus(resultat_);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN ||
         s == PGRES_COPY_OUT || s == PGRES_SINGLE_TUPLE;
}

int Resultat::lignes() const { return resultat_ == nullptr ? 0 : PQntuples(resultat_); }

long long Resultat::modifiees() const {
  // libpq gives the count as text, empty for a statement that has none, which reads as 0.
  return resultat_ == nullptr ? 0 : std::strtoll(PQcmdTuples(resultat_), nullptr, 10);
}

// Needs a result and indexes within it: callers check ok() and lignes() first.
std::string_view Resultat::valeur(int ligne, int colonne) const {
  return {PQgetvalue(resultat_, ligne, colonne),
          static_cast<std::size_t>(PQgetlength(resultat_, ligne, colonne))};
}

bool Resultat::nul(int ligne, int colonne) const {
  return PQgetisnull(resultat_, ligne, colonne) != 0;
}

std::string_view Resultat::etat() const {
  // A failure found by libpq itself, such as a lost connection, carries no SQLSTATE and gives an
  // empty view. The view points into the result, so a caller that keeps the code must copy it.
  const char* etat =
      resultat_ == nullptr ? nullptr : PQresultErrorField(resultat_, PG_DIAG_SQLSTATE);
  return etat == nullptr ? std::string_view() : std::string_view(etat);
}

std::string Resultat::message() const {
  // A result does not know the connection's URI, so masking relies here on PGPASSWORD and on the
  // shapes.
  return resultat_ == nullptr ? std::string()
                              : premiereLigneMasquee(PQresultErrorMessage(resultat_), nullptr);
}

// ---------------------------------------------------------------- Connexion

namespace {

// Text parameters, then a last one given as bytes, as libpq takes them.
struct ParametresOctets {
  // The text "5" followed by three bytes gives lengths {0, 3} and formats {0, 1}: format 1 marks
  // the binary parameter, and libpq ignores the length of a text one. The pointers are borrowed
  // and must outlive the call they are passed to.
  ParametresOctets(std::initializer_list<const char*> textes, std::string_view octets)
      : valeurs(textes), longueurs(valeurs.size(), 0), formats(valeurs.size(), 0) {
    valeurs.push_back(octets.data());
    longueurs.push_back(static_cast<int>(octets.size()));
    formats.push_back(1);
  }
  int nombre() const { return static_cast<int>(valeurs.size()); }

  // Declared first because the two other vectors are initialised from its size.
  std::vector<const char*> valeurs;
  std::vector<int> longueurs;
  std::vector<int> formats;
};

}  // namespace

Connexion::~Connexion() { fermer(); }

void Connexion::fermer() {
  if (pg_ != nullptr) PQfinish(pg_);
  pg_ = nullptr;
}

bool Connexion::ouvrir(const char* uri, std::string& erreur) {
  // Any earlier connection is closed first, so opening again after a loss leaks nothing.
  fermer();
  // Kept before connecting, because message() needs it to mask the password when the attempt
  // fails.
  uri_ = uri;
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
  // Matched with `cles` by index, so both arrays must change together. A silent peer is given up
  // after 10 seconds of idleness and 3 probes 5 seconds apart, about 25 seconds; tcp_user_timeout
  // is in milliseconds.
  const char* const valeurs[] = {"1", "10", "5", "3", "30000", "10", "drive", "UTF8", uri, nullptr};
  pg_ = PQconnectdbParams(cles, valeurs, 1);
  if (pg_ != nullptr && PQstatus(pg_) == CONNECTION_OK) {
    // The server's side of the socket too: a till whose machine dies is
    // dropped, and its holds with it, within about 30 seconds (ignored on a
    // Unix socket).
    PQclear(PQexec(pg_,
                   "SET tcp_keepalives_idle = 10; SET tcp_keepalives_interval = 5; "
                   "SET tcp_keepalives_count = 3; SET tcp_user_timeout = 30000"));
    // Checked again because the connection may be lost during the SET; a mere refusal of the
    // settings is not counted as a failure.
    if (PQstatus(pg_) == CONNECTION_OK) return true;
  }
  // Read before fermer(), which drops the connection holding the message. A null pointer means
  // libpq could not even allocate one.
  erreur = pg_ == nullptr ? std::string("out of memory") : message();
  if (erreur.empty()) erreur = "connexion impossible";
  fermer();
  return false;
}

// This is libpq's local view and asks the server nothing: a loss shows once a statement has failed
// on it.
bool Connexion::vivante() const { return pg_ != nullptr && PQstatus(pg_) == CONNECTION_OK; }

std::string Connexion::message() const {
  return pg_ == nullptr ? std::string() : premiereLigneMasquee(PQerrorMessage(pg_), uri_.c_str());
}

Resultat Connexion::executer(const char* sql, std::initializer_list<const char*> parametres) {
  if (pg_ == nullptr) return {};
  const std::vector<const char*> valeurs(parametres);
  // The null types let the server infer those of the parameters, and the final 0 asks for results
  // as text, which is why booleans are compared with "t".
  return Resultat(PQexecParams(pg_, sql, static_cast<int>(valeurs.size()), nullptr, valeurs.data(),
                               nullptr, nullptr, 0));
}

Resultat Connexion::executer(const char* sql, std::initializer_list<const char*> parametres,
                             std::string_view octets) {
  if (pg_ == nullptr) return {};
  const ParametresOctets p(parametres, octets);
  return Resultat(PQexecParams(pg_, sql, p.nombre(), nullptr, p.valeurs.data(), p.longueurs.data(),
                               p.formats.data(), 0));
}

bool Connexion::executerPuisValider(const char* sql, std::initializer_list<const char*> parametres,
                                    std::string_view octets, std::string& etat) {
  // Pipeline mode can be entered only on an idle connection; on a refusal `etat` is left as it
  // was.
  if (pg_ == nullptr || PQenterPipelineMode(pg_) != 1) return false;
  const ParametresOctets p(parametres, octets);
  // When the statement fails, the server skips the COMMIT and resumes at the sync. A good run
  // gives: result, null, result, null, sync.
  bool ok = PQsendQueryParams(pg_, sql, p.nombre(), nullptr, p.valeurs.data(), p.longueurs.data(),
                              p.formats.data(), 0) == 1 &&
            PQsendQueryParams(pg_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
            PQpipelineSync(pg_) == 1;
  // Each statement's results end with a null one; the sync's closes the lot.
  bool fini = !ok;
  int nuls = 0;
  // The bound on nulls ends the wait should the sync not arrive.
  while (!fini && nuls < 8) {
    PGresult* r = PQgetResult(pg_);
    if (r == nullptr) {
      ++nuls;
      if (PQstatus(pg_) != CONNECTION_OK) break;
      continue;
    }
    const Resultat resultat(r);
    const ExecStatusType s = PQresultStatus(r);
    if (s == PGRES_PIPELINE_SYNC) {
      fini = true;
    } else if (!resultat.ok()) {
      // Only the first failure's code is kept: the skipped COMMIT that follows is a mere
      // consequence.
      if (ok && etat.empty()) etat = resultat.etat();
      ok = false;
    }
  }
  // Without the sync nothing tells whether the COMMIT was applied, so false also covers an unknown
  // outcome, which the caller has to settle.
  if (!fini) ok = false;
  // Back to ordinary mode, so that a ROLLBACK or the next transaction can use the connection.
  PQexitPipelineMode(pg_);
  return ok;
}

Resultat Connexion::executerScript(const char* sql) {
  if (pg_ == nullptr) return {};
  // PQexec accepts several statements in one string, stops at the first error and returns the last
  // result.
  return Resultat(PQexec(pg_, sql));
}

bool Connexion::envoyer(std::string_view donnees) {
  // True means the data was queued; the server's refusal of a row may show only in terminer().
  return PQputCopyData(pg_, donnees.data(), static_cast<int>(donnees.size())) == 1;
}

bool Connexion::terminer(std::string& erreur) {
  if (PQputCopyEnd(pg_, nullptr) != 1) {
    erreur = message();
    return false;
  }
  bool ok = true;
  // Results are read up to the null one, or the connection would refuse the next statement.
  while (PGresult* r = PQgetResult(pg_)) {
    Resultat resultat(r);
    if (!resultat.ok()) {
      ok = false;
      erreur = resultat.message();
    }
  }
  return ok;
}

int Connexion::recevoir(std::string& ligne, std::string& erreur) {
  char* tampon = nullptr;
  const int n = PQgetCopyData(pg_, &tampon, 0);
  // The row's buffer belongs to libpq: it is copied, then given back.
  if (n >= 0) {
    ligne.assign(tampon, static_cast<std::size_t>(n));
    PQfreemem(tampon);
    if (!ligne.empty() && ligne.back() == '\n') ligne.pop_back();
    return 1;
  }
  // -1 is the normal end of the rows, -2 a failure. The final results are read in both cases,
  // since the server may still report an error after the last row.
  bool ok = n == -1;
  if (!ok) erreur = message();
  while (PGresult* r = PQgetResult(pg_)) {
    Resultat resultat(r);
    if (!resultat.ok()) {
      ok = false;
      erreur = resultat.message();
    }
  }
  return ok ? 0 : -1;
}

// ---------------------------------------------------------------- Copie

bool Copie::ligneFinie() {
  tampon_ += '\n';
  // Blocks are cut after a finished row, once they reach 1,048,576 bytes, which saves a call to
  // libpq for each row.
  if (tampon_.size() < (1U << 20)) return true;
  const bool ok = connexion_.envoyer(tampon_);
  tampon_.clear();
  return ok;
}

bool Copie::terminer(std::string& erreur) {
  // Ended even when the last block was refused, so the connection leaves
  // the COPY; the first failure is the one told.
  const bool envoye = tampon_.empty() || connexion_.envoyer(tampon_);
  if (!envoye) erreur = connexion_.message();
  std::string fin;
  // Its message goes to a separate string, so it cannot overwrite that of the refused block.
  const bool termine = connexion_.terminer(fin);
  if (envoye && !termine) erreur = fin;
  return envoye && termine;
}

}  // namespace postgresql
