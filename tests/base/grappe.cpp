// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/grappe.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace essai {

namespace {

namespace fs = std::filesystem;

// The server's programs: DRIVE_PG_BINAIRES, else the newest Debian
// installation, else the PATH.
std::string trouverBinaires() {
  // Taken as it is, with no look for the programs in it; an empty value counts as unset.
  if (const char* d = std::getenv("DRIVE_PG_BINAIRES"); d != nullptr && *d != '\0') return d;
  std::string meilleur;
  int version = 0;
  std::error_code ec;
  // With the error code, a missing directory gives an empty loop instead of an exception.
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    // Compared as numbers, so 16 beats 9; a name that does not start with a digit gives 0 and is
    // never chosen.
    const int v = std::atoi(e.path().filename().c_str());
    if (v > version && fs::exists(e.path() / "bin" / "initdb")) {
      version = v;
      meilleur = (e.path() / "bin").string();
    }
  }
  if (!meilleur.empty()) return meilleur;
  const char* chemin = std::getenv("PATH");
  std::string reste = chemin == nullptr ? "" : chemin;
  // Takes the first PATH entry holding both programs. For "/a:/b", fin is 2: "/a" is tried and
  // "/b" remains; without a colon the remainder is emptied, which ends the loop.
  while (!reste.empty()) {
    const std::size_t fin = reste.find(':');
    std::string d = reste.substr(0, fin);
    if (!d.empty() && ::access((d + "/initdb").c_str(), X_OK) == 0 &&
        ::access((d + "/pg_ctl").c_str(), X_OK) == 0) {
      return d;
    }
    reste = fin == std::string::npos ? "" : reste.substr(fin + 1);
  }
  return "";
}

// initdb refuses root: the server then runs as postgres, or nobody.
const passwd* utilisateurServeur() {
  // Null means that the programs run as the current user.
  if (::geteuid() != 0) return nullptr;
  const passwd* p = ::getpwnam("postgres");
  return p != nullptr ? p : ::getpwnam("nobody");
}

}  // namespace

// A failure throws nothing: it fills raison_, which makes prete() false, and the destructor still
// removes whatever directory was made.
Grappe::Grappe() {
  binaires_ = trouverBinaires();
  if (binaires_.empty()) {
    raison_ = "no PostgreSQL server programs (initdb, pg_ctl) installed";
    return;
  }
  if (!preparerDossier()) return;
  // The superuser's name must match the one in uri(), and trust lets those strings go without a
  // password.
  if (!executer("initdb",
                "-D " + dossier_ + "/data -U drive -A trust --no-sync -E UTF8 --locale=C")) {
    raison_ = "initdb failed (see " + dossier_ + "/journal)";
    return;
  }
  if (!demarrer()) raison_ = "the server did not start (see " + dossier_ + "/journal)";
}

// The unnamed flag is never read; it only sets this constructor apart from the deleted copy. The
// primary must be running, as the copy is made over a connection to it.
Grappe::Grappe(const Grappe& primaire, bool /*secours*/) {
  binaires_ = primaire.binaires_;
  if (!primaire.prete()) {
    raison_ = primaire.raison();
    return;
  }
  if (!preparerDossier()) return;
  // -R writes the standby's settings into the copy, so demarrer() starts it following the primary
  // with no option of its own.
  if (!executer("pg_basebackup", "-D " + dossier_ + "/data -R -X stream -h " + primaire.dossier_ +
                                     " -p 5432 -U drive --no-sync -c fast")) {
    raison_ = "pg_basebackup failed (see " + dossier_ + "/journal)";
    return;
  }
  if (!demarrer()) raison_ = "the standby did not start (see " + dossier_ + "/journal)";
}

bool Grappe::preparerDossier() {
  // A short path: a Unix socket's name has a small bound.
  char modele[] = "/tmp/drive-pg-XXXXXX";
  // mkdtemp replaces the X's in place, hence a writable array, and opens the directory to its
  // owner alone, hence the chown below.
  if (::mkdtemp(modele) == nullptr) {
    raison_ = "no temporary directory";
    return false;
  }
  dossier_ = modele;
  if (const passwd* p = utilisateurServeur()) {
    if (::chown(dossier_.c_str(), p->pw_uid, p->pw_gid) != 0) {
      raison_ = "the temporary directory cannot be handed to " + std::string(p->pw_name);
      return false;
    }
  }
  return true;
}

// -w waits for the promotion to finish before returning.
bool Grappe::promouvoir() { return executer("pg_ctl", "-D " + dossier_ + "/data -w -s promote"); }

Grappe::~Grappe() {
  if (dossier_.empty()) return;
  // Waits for the server to end before its files are removed. After arreter() this finds nothing
  // to stop, and its failure is ignored.
  if (prete()) executer("pg_ctl", "-D " + dossier_ + "/data -m immediate -w -s stop");
  std::error_code ec;
  fs::remove_all(dossier_, ec);
}

// The command goes through a shell, so callers quote their own arguments. Its output is added to
// the journal file that raison() points to; only exit status 0 gives true.
bool Grappe::executer(const std::string& programme, const std::string& arguments) const {
  const std::string commande =
      binaires_ + "/" + programme + " " + arguments + " >>" + dossier_ + "/journal 2>&1 </dev/null";
  const passwd* p = utilisateurServeur();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The group goes first: once the user is dropped, the process may no longer change it.
    if (p != nullptr && (::setgid(p->pw_gid) != 0 || ::setuid(p->pw_uid) != 0)) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", commande.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int statut = 0;
  while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

bool Grappe::exigerMotDePasse(const std::string& role) {
  const std::string chemin = dossier_ + "/data/pg_hba.conf";
  std::ifstream lu(chemin);
  const std::string avant((std::istreambuf_iterator<char>(lu)), std::istreambuf_iterator<char>());
  lu.close();
  // The server applies the first line that matches, so the role's line must precede the trust
  // lines. The old content is read before the file is truncated, and the temporary stream closes,
  // written out, before the reload.
  std::ofstream(chemin, std::ios::trunc) << "local all " << role << " scram-sha-256\n" << avant;
  if (!executer("pg_ctl", "-D " + dossier_ + "/data -s reload")) return false;
  // The server reads the file again in its own time: wait until it asks.
  const std::string essai = "host=" + dossier_ + " port=5432 dbname=postgres passfile=" + dossier_ +
                            "/aucun user=" + role;
  // Up to 500 tries, 10 ms apart. The passfile that does not exist keeps a password stored by the
  // user from answering for the role.
  for (int i = 0; i < 500; ++i) {
    PGconn* c = PQconnectdb(essai.c_str());
    const bool demande = PQstatus(c) != CONNECTION_OK && PQconnectionNeedsPassword(c) != 0;
    PQfinish(c);
    if (demande) return true;
    ::usleep(10000);
  }
  return false;
}

// With no row, or an error text, atoi gives 0.
int Grappe::processusServeur(const std::string& uri, const std::string& application) const {
  return std::atoi(sql(uri,
                       "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                       "application_name = '" +
                           application + "' AND pid <> pg_backend_pid() LIMIT 1")
                       .c_str());
}

// An immediate stop writes no checkpoint, so the next demarrer() goes through crash recovery.
bool Grappe::arreter() {
  return executer("pg_ctl", "-D " + dossier_ + "/data -m immediate -w -s stop");
}

bool Grappe::demarrer() {
  // The tests spare the disk; the benchmarks ask for real commits.
  const char* fsync = std::getenv("DRIVE_GRAPPE_FSYNC");
  const std::string synchro = fsync != nullptr && std::string(fsync) == "on" ? "on" : "off";
  // Every cluster can use port 5432, as the socket lies in its own directory and TCP is off.
  return executer("pg_ctl",
                  "-D " + dossier_ + "/data -w -s -l " + dossier_ +
                      "/serveur.log -o \"-c listen_addresses='' -c unix_socket_directories=" +
                      dossier_ + " -c fsync=" + synchro + " -c max_connections=200\" start");
}

std::string Grappe::uri(const std::string& nom) const {
  return "host=" + dossier_ + " port=5432 user=drive dbname=" + nom;
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a query of this server
std::string Grappe::sql(const std::string& uri, const std::string& requete) const {
  PGconn* c = PQconnectdb(uri.c_str());
  std::string r;
  if (PQstatus(c) != CONNECTION_OK) {
    r = std::string("ERREUR: ") + PQerrorMessage(c);
  } else {
    // Several statements in one string give only the last one's result; a NULL reads as "", like
    // no row at all.
    PGresult* res = PQexec(c, requete.c_str());
    const ExecStatusType s = PQresultStatus(res);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      r = std::string("ERREUR: ") + PQresultErrorMessage(res);
    } else if (s == PGRES_TUPLES_OK && PQntuples(res) > 0) {
      r = PQgetvalue(res, 0, 0);
    }
    PQclear(res);
  }
  PQfinish(c);
  return r;
}

std::string Grappe::nouvelleBase() {
  // For process 4242 the first name is essai_4242_1; the counter is raised before use, so no name
  // returns.
  const std::string nom = "essai_" + std::to_string(::getpid()) + "_" + std::to_string(++bases_);
  sql(uri("postgres"), "CREATE DATABASE " + nom);
  return uri(nom);
}

Grappe& grappe() {
  // Built at the first call and destroyed at the process's normal exit, which stops the server.
  static Grappe g;
  return g;
}

}  // namespace essai
