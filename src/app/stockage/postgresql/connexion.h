// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the PostgreSQL server through libpq, and its results.

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

struct pg_conn;
struct pg_result;

namespace postgresql {

// The SQLSTATE codes the program acts upon.
inline constexpr std::string_view ECHEC_SERIALISATION = "40001";
inline constexpr std::string_view INTERBLOCAGE = "40P01";

// One statement's result, freed with the object.
class Resultat {
 public:
  Resultat() = default;
  explicit Resultat(pg_result* resultat) : resultat_(resultat) {}
  ~Resultat();
  Resultat(Resultat&& autre) noexcept : resultat_(autre.resultat_) { autre.resultat_ = nullptr; }
  Resultat& operator=(Resultat&& autre) noexcept;
  Resultat(const Resultat&) = delete;
  Resultat& operator=(const Resultat&) = delete;

  // The statement ran (commands and queries alike, COPY started included).
  bool ok() const;
  int lignes() const;
  // The rows a command changed.
  long long modifiees() const;
  // The text of a column (empty for NULL); valid while the result lives.
  std::string_view valeur(int ligne, int colonne) const;
  bool nul(int ligne, int colonne) const;
  // The SQLSTATE of a failure, empty when there is none.
  std::string_view etat() const;
  // The first line of the server's or libpq's message.
  std::string message() const;
  // The server's primary message alone, without its severity (the message
  // when there is none).
  std::string raison() const;

 private:
  pg_result* resultat_ = nullptr;
};

// How long the till waits for the server in one exchange (a statement, a
// block of a COPY, the connection itself) before it drops the connection: a
// server process that stops answering enforces no timeout of its own.
inline constexpr std::chrono::milliseconds DELAI_REPONSE{15000};

// A libpq connection, closed with the object. Every exchange is bounded by
// the connection's deadline (non-blocking libpq, poll on its socket); past
// it the connection is dropped, as a lost one. Both ends keep TCP
// keepalives and a user timeout within that bound, and the server's session
// gives up a lock wait, a statement and a transaction left idle within it
// too, so a till frozen inside a transaction lets its locks go and the other
// tills go on.
class Connexion {
 public:
  Connexion() = default;
  explicit Connexion(std::chrono::milliseconds delai) : delai_(delai) {}
  ~Connexion();
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;

  // Connects to the database named by `uri` (a libpq connection string or
  // URI; the PG* variables and ~/.pgpass apply). False with the first line of
  // libpq's message in `erreur`, any password in it masked; refusee() then
  // tells whether the server answered and refused (authentication, a
  // database or role missing) rather than gave no answer. A string libpq
  // cannot read is described by the part that is malformed, never its text.
  bool ouvrir(const char* uri, std::string& erreur);
  void fermer();
  bool ouverte() const { return pg_ != nullptr; }
  // The connection is still usable (not lost to the server).
  bool vivante() const;
  bool refusee() const { return refusee_; }
  // Why the connection was lost: ETIMEDOUT when the deadline dropped it,
  // ECONNRESET otherwise.
  int perte() const { return perte_; }
  std::chrono::milliseconds delai() const { return delai_; }
  void delai(std::chrono::milliseconds delai) { delai_ = delai; }
  pg_conn* pg() const { return pg_; }

  // Runs one statement with text parameters (null for SQL NULL).
  Resultat executer(const char* sql, std::initializer_list<const char*> parametres = {});
  // The same with one more parameter, last, given as bytes (for bytea).
  Resultat executer(const char* sql, std::initializer_list<const char*> parametres,
                    std::string_view octets);
  // Runs the statement (its last parameter as bytes) and then COMMIT, sent
  // together in one round trip, so that the locks it holds are let go as
  // soon as the server has run it. False with the first failure's SQLSTATE.
  bool executerPuisValider(const char* sql, std::initializer_list<const char*> parametres,
                           std::string_view octets, std::string& etat);
  // Runs statements separated by semicolons, without parameters.
  Resultat executerScript(const char* sql);
  // The first line of the connection's last error message, masked.
  std::string message() const;

  // COPY ... FROM STDIN: started by executer(); then envoyer() the data in
  // COPY's text format, then terminer(). False when the server refused.
  bool envoyer(std::string_view donnees);
  bool terminer(std::string& erreur);
  // COPY ... TO STDOUT: started by executer(); each call gives one row in
  // `ligne`, newline removed: 1, then 0 at the end, -1 on a failure.
  int recevoir(std::string& ligne, std::string& erreur);

 private:
  using Instant = std::chrono::steady_clock::time_point;
  Instant limite() const { return std::chrono::steady_clock::now() + delai_; }
  // Waits until the socket can be read (or written too); false once the
  // deadline dropped the connection.
  bool attendre(bool ecriture, Instant limite);
  // Sends what libpq holds; false when the connection failed or was dropped.
  bool vider(Instant limite);
  // The next result once it is whole (null at the end of a statement's, or
  // when the connection was dropped).
  pg_result* suivant(Instant limite);
  // The statement's results gathered as PQexec does: the first failure, else
  // the last one; a COPY's start ends them.
  Resultat recueillir(Instant limite);
  // Drops the connection because the deadline passed.
  void couper();

  pg_conn* pg_ = nullptr;
  std::string uri_;
  std::chrono::milliseconds delai_ = DELAI_REPONSE;
  bool refusee_ = false;
  int perte_ = 0;
  std::string raisonPerte_;  // the message once the deadline dropped it
};

// What is wrong with a connection string libpq cannot read, naming its
// malformed part ("mot de passe", "hôte", ...) and never its text.
std::string chaineIllisible(std::string_view uri);

// The data of a COPY ... FROM STDIN started on `connexion`, sent in blocks
// of about a megabyte: each row written into tampon(), then ligneFinie().
class Copie {
 public:
  explicit Copie(Connexion& connexion) : connexion_(connexion) {}
  std::string& tampon() { return tampon_; }
  // False when the server refused a block: the rows stop there.
  bool ligneFinie();
  // Sends the rest and ends the COPY; false with `erreur` on a failure.
  bool terminer(std::string& erreur);

 private:
  Connexion& connexion_;
  std::string tampon_;
};

// Runs `COPY (query) TO STDOUT` on `connexion` (started with `requete`) and
// hands each row's fields to `ranger(const std::string*)`; `octets` marks the
// bytea columns, at most 4. False with `erreur` on a failure or a malformed row.
template <class Ranger>
bool lireCopie(Connexion& connexion, const char* requete, std::initializer_list<bool> octets,
               std::string& erreur, Ranger ranger);

// `message` cut at its first line, any password of `uri` or PGPASSWORD and
// any password in a URI or a key=value pair replaced with "***".
std::string premiereLigneMasquee(std::string_view message, const char* uri);

// Appends `texte` to `copie` escaped for COPY's text format.
void echapperCopie(std::string& copie, std::string_view texte);
// Appends `octets` to `copie` as a bytea value in COPY's text format.
void echapperOctetsCopie(std::string& copie, std::string_view octets);
// A bytea value as the server writes it in text ("\\x" and hexadecimal
// digits) turned back into its bytes; false when it is not one.
bool decoderOctets(std::string_view texte, std::string& octets);
// Splits a row of COPY's text format into its fields, unescaped; a bytea
// field (hexadecimal) is turned back into its bytes when `octets` marks it.
// False when the row is malformed.
bool lireLigneCopie(std::string_view ligne, std::initializer_list<bool> octets,
                    std::string* champs);

template <class Ranger>
bool lireCopie(Connexion& connexion, const char* requete, std::initializer_list<bool> octets,
               std::string& erreur, Ranger ranger) {
  const Resultat debut = connexion.executer(requete);
  if (!debut.ok()) {
    erreur = debut.message().empty() ? connexion.message() : debut.message();
    return false;
  }
  std::string ligne;
  std::string champs[4];
  bool bien = true;
  while (true) {
    const int r = connexion.recevoir(ligne, erreur);
    if (r < 0) return false;
    if (r == 0) break;
    if (bien && !lireLigneCopie(ligne, octets, champs)) {
      erreur = "ligne illisible";
      bien = false;
    }
    if (bien) ranger(champs);
  }
  return bien;
}

}  // namespace postgresql
