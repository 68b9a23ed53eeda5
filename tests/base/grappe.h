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

  // Stops the server at once, as a crash would; then starts it again.
  bool arreter();
  bool demarrer();

 private:
  bool executer(const std::string& programme, const std::string& arguments) const;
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
