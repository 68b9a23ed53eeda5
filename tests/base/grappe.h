// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A throwaway PostgreSQL cluster for the tests: initdb and pg_ctl in a
// temporary directory, listening on a Unix socket only, run as an
// unprivileged user when the tests run as root, stopped and removed at the end.
// Commits skip the disk unless DRIVE_GRAPPE_FSYNC=on (the benchmarks).

#include <memory>
#include <string>

namespace essai {

class Grappe {
 public:
  // Creates and starts the cluster; raison() says why when it cannot.
  Grappe();
  // A standby of the cluster listening in `primaire` (its socket's
  // directory), copied by pg_basebackup and kept by streaming replication.
  explicit Grappe(const Grappe& primaire, bool secours);
  ~Grappe();
  Grappe(const Grappe&) = delete;
  Grappe& operator=(const Grappe&) = delete;

  bool prete() const { return raison_.empty(); }
  const std::string& raison() const { return raison_; }

  // A new, empty database; gives its connection string.
  std::string nouvelleBase();
  // The connection string of the database `nom`.
  std::string uri(const std::string& nom) const;
  // Runs one SQL statement (or several, without parameters) on the database
  // named by `uri`; the first row's first column, or "ERREUR: ..." text.
  std::string sql(const std::string& uri, const std::string& requete) const;

  // From now on the role `role` logs in only with its password (which the
  // caller sets with ALTER ROLE).
  bool exigerMotDePasse(const std::string& role);
  // The server process serving the connection whose application_name is
  // `application` on the database of `uri`; 0 when none.
  int processusServeur(const std::string& uri, const std::string& application) const;

  // Stops the server at once, as a crash would; then starts it again.
  bool arreter();
  bool demarrer();
  // A standby becomes a primary.
  bool promouvoir();
  // The directory of the server's socket (its host in connection strings).
  const std::string& dossier() const { return dossier_; }

 private:
  bool executer(const std::string& programme, const std::string& arguments) const;
  // A temporary directory for the cluster, handed to the server's user.
  bool preparerDossier();
  std::string dossier_;
  std::string binaires_;
  std::string raison_;
  int bases_ = 0;
};

// The one cluster of this process, started at its first use (the test
// program starts it before its first test: environnement.cpp) and shared by
// every test, each on databases of its own.
Grappe& grappe();

}  // namespace essai

// Skips the test, saying why, when no cluster can run here.
#define EXIGER_GRAPPE()                                                         \
  do {                                                                          \
    if (!::essai::grappe().prete()) GTEST_SKIP() << ::essai::grappe().raison(); \
  } while (false)
