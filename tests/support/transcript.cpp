// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/transcript.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "app/stockage/texte/stockage_texte.h"

// Runs the program either inside the test process, on a console in memory, or as a separate
// process over pipes, and collects what it prints. For the runs in memory, the journal keeps each
// stream whole and also the order in which the streams alternated. Expected output is joined from
// segments by the same merging rule, so the two can be compared directly. A guard object lowers
// the file-size limit of the whole test process and restores it when destroyed.
extern char** environ;  // the inherited environment, handed on to the program

namespace essai {

void Journal::ajouter(Flux flux, std::string_view texte) {
  if (texte.empty()) return;
  (flux == Flux::Sortie ? sortie : erreur).append(texte);
  // Neighbouring texts on one stream merge, so the number of writes does not matter: "a" then "b"
  // gives the single segment "ab".
  if (!ordre.empty() && ordre.back().flux == flux) {
    ordre.back().texte.append(texte);
  } else {
    ordre.push_back({flux, std::string(texte)});
  }
}

std::size_t EntreeMemoire::lire(char* tampon, std::size_t taille) {
  ++lectures;
  // Gives at most morceau_ bytes a call, however large the buffer. With 5 bytes left, a morceau_
  // of 3 and a taille of 4096, the calls return 3, 2, then 0 for the end of input.
  std::size_t n = std::min({taille, morceau_, texte_.size() - position_});
  texte_.copy(tampon, n, position_);
  position_ += n;
  return n;
}

Attendu Attendu::operator+(const Attendu& suite) const {
  Attendu r = *this;
  r += suite;
  return r;
}

Attendu& Attendu::operator+=(const Attendu& suite) {
  for (const Segment& s : suite.segments) {
    // An empty segment would keep its neighbours from merging, and ajouter records none either.
    if (s.texte.empty()) continue;
    if (!segments.empty() && segments.back().flux == s.flux) {
      segments.back().texte += s.texte;
    } else {
      segments.push_back(s);
    }
  }
  return *this;
}

Attendu o(std::string_view texte) { return Attendu{{{Flux::Sortie, std::string(texte)}}}; }
Attendu e(std::string_view texte) { return Attendu{{{Flux::Erreur, std::string(texte)}}}; }

namespace {

std::string visible(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      // The newline is shown and also kept, so that a failed comparison still reads line by line.
      case '\n': r += "\\n\n"; break;
      case '\t': r += "\\t"; break;
      case '\033': r += "\\033"; break;
      default: r += c;
    }
  }
  return r;
}

std::string decrire(const std::vector<Segment>& segments) {
  std::string r;
  for (const Segment& s : segments) {
    r += s.flux == Flux::Sortie ? "--- sortie ---\n" : "--- erreur ---\n";
    r += visible(s.texte);
    r += "\n";
  }
  return r;
}

}  // namespace

void verifier(const Journal& obtenu, const Attendu& attendu) {
  std::string sortie, erreur;
  for (const Segment& s : attendu.segments) (s.flux == Flux::Sortie ? sortie : erreur) += s.texte;
  EXPECT_EQ(visible(obtenu.sortie), visible(sortie)) << "standard output differs";
  EXPECT_EQ(visible(obtenu.erreur), visible(erreur)) << "standard error differs";
  // The order is compared only when both contents match; otherwise the same difference would be
  // reported twice.
  if (obtenu.sortie == sortie && obtenu.erreur == erreur) {
    EXPECT_EQ(decrire(obtenu.ordre), decrire(attendu.segments)) << "order of the streams differs";
  }
}

int demarrerTexte(Console& console, Horloge* horloge) {
  // Stands in when no clock is given. Declared before stockage, it is destroyed after it.
  HorlogeSansAttente sansAttente;
  StockageTexte stockage(console, horloge != nullptr ? *horloge : sansAttente);
  return demarrer(console, stockage);
}

Journal lancer(std::string saisie) {
  ConsoleMemoire cm(std::move(saisie));
  EXPECT_EQ(demarrerTexte(cm.console), 0);
  return cm.resultat();
}

LimiteTailleFichiers::LimiteTailleFichiers(unsigned long octets) {
  rlimit limite{};
  ::getrlimit(RLIMIT_FSIZE, &limite);
  avant_ = limite.rlim_cur;
  // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it leaves the
  // write to fail with an error that the code under test can handle.
  gestionnaire_ = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit moves: an unprivileged process could not raise a lowered hard limit again.
  limite.rlim_cur = octets;
  ::setrlimit(RLIMIT_FSIZE, &limite);
}

LimiteTailleFichiers::~LimiteTailleFichiers() {
  rlimit limite{};
  ::getrlimit(RLIMIT_FSIZE, &limite);
  limite.rlim_cur = avant_;
  ::setrlimit(RLIMIT_FSIZE, &limite);
  ::signal(SIGXFSZ, gestionnaire_);
}

ExecutionBinaire executerBinaire(const std::filesystem::path& dossier, const std::string& saisie,
                                 const OptionsBinaire& options) {
  ExecutionBinaire r;
  ::signal(SIGPIPE, SIG_IGN);  // the program may stop before reading all we type
  // Everything the child needs is built before the fork.
  std::vector<std::string> mots{options.binaire};
  mots.insert(mots.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  // Taken once mots is complete, since a growing vector would move its strings and leave these
  // pointers dangling. The same holds for variables and envp below.
  for (std::string& mot : mots) argv.push_back(mot.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    // Colours and the database are what each test asks for.
    const std::string_view variable = *v;
    // Dropped before the test's own variables are added, so an inherited value neither leaks in
    // nor stands beside the one the test sets.
    if (variable.starts_with("NO_COLOR=") || variable.starts_with("DRIVE_BASE=")) continue;
    variables.emplace_back(*v);
  }
  variables.insert(variables.end(), options.environnement.begin(), options.environnement.end());
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int entree[2], sortie[2], erreur[2];
  if (::pipe(entree) != 0 || ::pipe(sortie) != 0 || ::pipe(erreur) != 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(entree[0], 0);
    ::dup2(sortie[1], 1);
    ::dup2(options.fluxSepares ? erreur[1] : sortie[1], 2);
    for (int fd : {entree[0], entree[1], sortie[0], sortie[1], erreur[0], erreur[1]}) ::close(fd);
    // Opened before chdir, so a relative path counts from the test's current directory, not from
    // dossier. Only standard output is redirected; errors stay on the pipe chosen above.
    if (!options.sortieVers.empty()) {
      const int fd = ::open(options.sortieVers.c_str(), O_WRONLY);
      if (fd < 0 || ::dup2(fd, 1) != 1) ::_exit(127);
      ::close(fd);
    }
    if (::chdir(dossier.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent must give up its copies of the writing ends, or the reads below would never see the
  // end of output.
  for (int fd : {entree[0], sortie[1], erreur[1]}) ::close(fd);
  // Typing goes on beside the reading, so neither pipe can fill up and stall.
  std::thread frappe([&] {
    std::size_t fait = 0;
    while (fait < saisie.size()) {
      ssize_t n = ::write(entree[1], saisie.data() + fait, saisie.size() - fait);
      if (n <= 0) break;
      fait += static_cast<std::size_t>(n);
    }
    ::close(entree[1]);
  });
  pollfd tubes[2] = {{sortie[0], POLLIN, 0}, {erreur[0], POLLIN, 0}};
  // Without fluxSepares nothing is written to the error pipe. It is polled all the same and simply
  // reaches its end, so the loop needs no special case.
  std::string* destinations[2] = {options.fluxSepares ? &r.sortie : &r.combine, &r.erreur};
  int ouverts = 2;
  while (ouverts > 0 && ::poll(tubes, 2, -1) >= 0) {
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a pipe closed by its writer may report only
      // POLLHUP, and the read then returns 0.
      if (tubes[i].fd < 0 || tubes[i].revents == 0) continue;
      char tampon[4096];
      const ssize_t n = ::read(tubes[i].fd, tampon, sizeof tampon);
      if (n > 0) {
        destinations[i]->append(tampon, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(tubes[i].fd);
        // poll skips negative descriptors and clears their revents, so a finished pipe is not read
        // again.
        tubes[i].fd = -1;
        --ouverts;
      }
    }
  }
  // A std::thread destroyed without a join would terminate the test process.
  frappe.join();
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  return r;
}

}  // namespace essai
