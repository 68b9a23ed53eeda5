// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/processus.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp and pseudo-terminals are POSIX
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace essai {

namespace {

namespace fs = std::filesystem;

// Starts programs as child processes for the tests, feeds them input and collects what they print
// and how they ended. Processus works over pipes, Terminal over a pseudo-terminal; both build the
// arguments and environment before the fork and keep a process id of -1 when the start failed.
// lancerProgramme drives a Processus to its end with three threads: the caller reads, one types,
// one watches the time. Output must be read until the pipes close before the child is reaped, as a
// child blocked on a full pipe would not end.
constexpr uid_t PERSONNE = 65534;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by a macro, Clang through __has_feature. That test stands in an
// #if of its own because a preprocessor without __has_feature could not parse it.
constexpr bool SOUS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SOUS_SANITIZER = true;
#else
constexpr bool SOUS_SANITIZER = false;
#endif
#else
constexpr bool SOUS_SANITIZER = false;
#endif

// Goes on after a partial write or an interrupted one. With SIGPIPE ignored, writing to a program
// that has gone gives false here instead of ending the tests.
bool toutEcrire(int fd, std::string_view texte) {
  while (!texte.empty()) {
    const ssize_t n = ::write(fd, texte.data(), texte.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    texte.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// False when the directory could not be handed over whole.
bool confier(const fs::path& dossier) {
  // lchown changes a symbolic link itself and not its target, so nothing outside the directory
  // changes owner through a link.
  bool fait = ::lchown(dossier.c_str(), PERSONNE, PERSONNE) == 0;
  std::error_code ec;
  for (const auto& entree : fs::recursive_directory_iterator(dossier, ec)) {
    // The call stands before `&& fait` so that one failure does not keep the remaining entries
    // from being tried.
    fait = ::lchown(entree.path().c_str(), PERSONNE, PERSONNE) == 0 && fait;
  }
  return fait && !ec;
}

// A copy of the program in a fresh directory that every user may enter: the
// build tree may lie below one that only its owner may (a checkout in
// /root). Empty when it could not be made.
fs::path copieAccessible(const std::string& binaire) {
  std::string modele = (fs::temp_directory_path() / "drive-programme-XXXXXX").string();
  if (::mkdtemp(modele.data()) == nullptr) return {};
  fs::path dossier = modele;
  std::error_code ec;
  fs::copy_file(binaire, dossier / "drive", ec);
  const auto lisible = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec;
  // mkdtemp makes a directory that only its owner may enter, so it has to be opened to the other
  // users as well as the copy.
  fs::permissions(dossier, lisible, ec);
  fs::permissions(dossier / "drive", lisible, ec);
  return dossier;
}

// The inherited environment but colours and the database, which each test
// asks for, then the test's own.
std::vector<std::string> environnementDe(const Lancement& l) {
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string_view variable = *v;
    if (variable.starts_with("NO_COLOR=") || variable.starts_with("DRIVE_BASE=")) continue;
    // A leak check cannot run under a tracer.
    if (!l.devant.empty() && variable.starts_with("ASAN_OPTIONS=")) continue;
    variables.emplace_back(variable);
  }
  if (!l.devant.empty()) variables.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  variables.insert(variables.end(), l.environnement.begin(), l.environnement.end());
  return variables;
}

// The array exec expects, ended by a null pointer. It points into the strings of `mots`, which
// must outlive it and stay unchanged.
std::vector<char*> pointeurs(std::vector<std::string>& mots) {
  std::vector<char*> r;
  r.reserve(mots.size() + 1);
  for (std::string& mot : mots) r.push_back(mot.data());
  r.push_back(nullptr);
  return r;
}

// The -1 left behind makes a second call harmless, and is how the other methods know that a
// descriptor is closed.
void fermer(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Processus::Processus(const Lancement& l) : fluxSepares_(l.fluxSepares) {
  ::signal(SIGPIPE, SIG_IGN);  // the program may stop before reading all we type
  // Only root can change user; for anyone else `commeAutre` has no effect.
  const bool changerUtilisateur = l.commeAutre && ::geteuid() == 0;
  if (changerUtilisateur && !confier(l.dossier)) return;
  if (changerUtilisateur) {
    copie_ = copieAccessible(l.binaire);
    if (copie_.empty()) return;
  }
  // Everything the child needs is built before the fork. Every pipe closes on
  // exec, so that a program started beside this one holds none of its ends.
  std::vector<std::string> mots = l.devant;
  mots.push_back(changerUtilisateur ? (copie_ / "drive").string() : l.binaire);
  mots.insert(mots.end(), l.arguments.begin(), l.arguments.end());
  std::vector<std::string> variables = environnementDe(l);
  std::vector<char*> argv = pointeurs(mots);
  std::vector<char*> envp = pointeurs(variables);
  int entree[2];
  int sortie[2];
  int erreur[2];
  if (::pipe2(entree, O_CLOEXEC) != 0) return;
  if (::pipe2(sortie, O_CLOEXEC) != 0) {
    ::close(entree[0]);
    ::close(entree[1]);
    return;
  }
  if (::pipe2(erreur, O_CLOEXEC) != 0) {
    // The members do not hold these descriptors yet, so the destructor would not close them.
    for (int fd : {entree[0], entree[1], sortie[0], sortie[1]}) ::close(fd);
    return;
  }
  pid_ = ::fork();
  // The copies dup2 makes on 0, 1 and 2 do not inherit close-on-exec: they survive the exec while
  // the original pipe ends close.
  if (pid_ == 0) {
    ::dup2(entree[0], 0);
    ::dup2(sortie[1], 1);
    ::dup2(l.fluxSepares ? erreur[1] : sortie[1], 2);
    // Opened before the change of directory and of user, so a relative path starts from the tests'
    // own directory and the tests' rights apply. Standard error has already been placed and stays
    // on its pipe.
    if (!l.sortieVers.empty()) {
      const int fd = ::open(l.sortieVers.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::dup2(fd, 1) != 1) ::_exit(127);
    }
    ::signal(SIGPIPE, SIG_DFL);
    rlimit pasDeCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &pasDeCore);
    if (l.limiteFichier != 0) {
      rlimit limite{l.limiteFichier, l.limiteFichier};
      ::setrlimit(RLIMIT_FSIZE, &limite);
    }
    // Done while still root, since the other user may be unable to cross the directories above
    // this one.
    if (::chdir(l.dossier.c_str()) != 0) ::_exit(127);
    // The user goes last: once it is given up, the process may no longer change its groups.
    if (changerUtilisateur &&
        (::setgroups(0, nullptr) != 0 || ::setgid(PERSONNE) != 0 || ::setuid(PERSONNE) != 0)) {
      ::_exit(126);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent must drop the child's ends: while it held a writing end, reading would never meet
  // the end of the output.
  for (int fd : {entree[0], sortie[1], erreur[1]}) ::close(fd);
  entree_ = entree[1];
  tubes_[0] = sortie[0];
  tubes_[1] = erreur[0];
  if (pid_ < 0) {
    fermer(entree_);
    fermer(tubes_[0]);
    fermer(tubes_[1]);
    return;
  }
  if (l.sortieFermee) {
    fermer(tubes_[0]);
    fermer(tubes_[1]);
  }
}

// finir() sets `pid_` to -1, so a program already waited for is not waited for again. The copy
// goes only after the program has ended.
Processus::~Processus() {
  if (pid_ > 0) finir();
  std::error_code ec;
  if (!copie_.empty()) fs::remove_all(copie_, ec);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it acts on the program
void Processus::interrompre(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it types into the program
void Processus::taper(const std::string& texte) {
  if (entree_ >= 0) toutEcrire(entree_, texte);
}

void Processus::fermerEntree() { fermer(entree_); }

// poll skips negative descriptors, so a closed pipe needs no special case. True means only that
// calling again makes sense: it is also the answer after a timeout, an interruption, or the read
// that closed the last pipe.
bool Processus::lirePlus(int attenteMs) {
  pollfd p[2] = {{tubes_[0], POLLIN, 0}, {tubes_[1], POLLIN, 0}};
  if (p[0].fd < 0 && p[1].fd < 0) return false;
  const int prets = ::poll(p, 2, attenteMs);
  if (prets < 0) return errno == EINTR;
  std::string* destinations[2] = {fluxSepares_ ? &r_.sortie : &r_.combine, &r_.erreur};
  for (int i = 0; i < 2; ++i) {
    if (p[i].fd < 0 || p[i].revents == 0) continue;
    char tampon[4096];
    const ssize_t n = ::read(p[i].fd, tampon, sizeof tampon);
    if (n > 0) {
      destinations[i]->append(tampon, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // A hang-up also sets `revents`; the read then gives 0 and the pipe is closed here.
      fermer(tubes_[i]);
    }
  }
  return true;
}

bool Processus::attendre(const std::string& texte) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  const std::string& recu = fluxSepares_ ? r_.sortie : r_.combine;
  while (true) {
    // Searches again from the end of the previous match, not from the newest bytes, so a text cut
    // in two by separate reads is still found.
    const std::size_t trouve = recu.find(texte, vu_);
    if (trouve != std::string::npos) {
      vu_ = trouve + texte.size();
      return true;
    }
    // Recomputed at each turn, so that a program that keeps printing cannot stretch the minute.
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    if (reste.count() <= 0 || tubes_[0] < 0) return false;
    const std::size_t avant = recu.size();
    if (!lirePlus(static_cast<int>(reste.count()))) return false;
    if (recu.size() == avant && tubes_[0] < 0) return false;
  }
}

Issue Processus::finir() {
  // A program that reads its input to the end would otherwise never stop, and the loop below would
  // wait forever.
  fermerEntree();
  while (lirePlus(-1)) {
  }
  if (pid_ > 0) {
    int statut = 0;
    rusage usage{};
    // wait4 rather than waitpid, because it also gives the resource usage of this one child.
    while (::wait4(pid_, &statut, 0, &usage) < 0 && errno == EINTR) {
    }
    r_.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    r_.signal = WIFSIGNALED(statut) ? WTERMSIG(statut) : 0;
    r_.memoireMaxKo = usage.ru_maxrss;
  }
  pid_ = -1;
  return r_;
}

Issue lancerProgramme(const Lancement& l) {
  Processus p(l);
  if (p.pid_ <= 0) return p.r_;
  // Kills the program when it outlives its bound; woken once it has ended,
  // before it is reaped, so that no other process can be hit.
  std::mutex garde;
  std::condition_variable fini;
  bool termine = false;
  bool depasse = false;
  std::thread veille([&] {
    if (l.delaiMaxSecondes == 0) return;
    std::unique_lock verrou(garde);
    // False only when the time passes with `termine` still unset; an early wake-up does not count
    // as the end.
    if (!fini.wait_for(verrou, std::chrono::seconds(l.delaiMaxSecondes), [&] { return termine; })) {
      depasse = true;
      ::kill(p.pid_, SIGKILL);
    }
  });
  // Until it is joined, this thread alone uses `entree_`. The first failed write stops the typing,
  // which is how a very large `repetitions` ends when the program quits early.
  std::thread frappe([&] {
    bool ok = true;
    if (l.lenteurUs == 0) {
      ok = toutEcrire(p.entree_, l.saisie);
    } else {
      std::mt19937 alea(l.graine);
      std::uniform_int_distribution<unsigned> pause(0, l.lenteurUs);
      std::size_t debut = 0;
      while (ok && debut < l.saisie.size()) {
        std::size_t fin = l.saisie.find('\n', debut);
        // The newline goes with its line: "ab\ncd" is typed as "ab\n", then "cd".
        fin = fin == std::string::npos ? l.saisie.size() : fin + 1;
        std::this_thread::sleep_for(std::chrono::microseconds(pause(alea)));
        ok = toutEcrire(p.entree_, std::string_view(l.saisie).substr(debut, fin - debut));
        debut = fin;
      }
    }
    for (std::size_t i = 0; ok && i < l.repetitions; ++i) ok = toutEcrire(p.entree_, l.motif);
    if (ok) toutEcrire(p.entree_, l.fin);
    p.fermerEntree();
  });
  while (p.lirePlus(-1)) {
  }
  siginfo_t info{};
  // WNOWAIT leaves the ended program unreaped, so its process id cannot be reused while the
  // watching thread may still kill it. The reaping is left to finir(), after both joins.
  while (::waitid(P_PID, static_cast<id_t>(p.pid_), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  {
    const std::lock_guard verrou(garde);
    termine = true;
  }
  fini.notify_one();
  veille.join();
  frappe.join();
  Issue r = p.finir();
  r.depasse = depasse;
  return r;
}

Terminal::Terminal(const Lancement& l) {
  maitre_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (maitre_ < 0) return;
  if (::grantpt(maitre_) != 0 || ::unlockpt(maitre_) != 0) {
    fermer(maitre_);
    return;
  }
  // Copied at once, as ptsname returns a buffer that a later call may overwrite.
  const std::string esclave = ::ptsname(maitre_);
  int tube[2] = {-1, -1};
  if (l.fluxSepares && ::pipe(tube) != 0) return;
  std::vector<std::string> mots = {l.binaire};
  mots.insert(mots.end(), l.arguments.begin(), l.arguments.end());
  std::vector<std::string> variables = environnementDe(l);
  std::vector<char*> argv = pointeurs(mots);
  std::vector<char*> envp = pointeurs(variables);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setsid();
    const int fd = ::open(esclave.c_str(), O_RDWR);  // becomes the controlling terminal
    const int sortie = l.fluxSepares ? tube[1] : fd;
    if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(sortie, 1) < 0 || ::dup2(sortie, 2) < 0) {
      ::_exit(127);
    }
    // Kept when it already is one of the three standard descriptors, which closing would take away
    // from the program.
    if (fd > 2) ::close(fd);
    if (tube[1] > 2) ::close(tube[1]);
    if (tube[0] >= 0) ::close(tube[0]);
    ::close(maitre_);
    rlimit pasDeCore{0, 0};  // a stop by Ctrl-\ leaves no core file
    ::setrlimit(RLIMIT_CORE, &pasDeCore);
    if (::chdir(l.dossier.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Without this the parent itself would keep the pipe open and never see its end.
  fermer(tube[1]);
  sortie_ = l.fluxSepares ? tube[0] : maitre_;
}

Terminal::~Terminal() {
  if (pid_ > 0 && !fini_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // `sortie_` may be the same descriptor as `maitre_`, which must be closed only once.
  if (sortie_ != maitre_) fermer(sortie_);
  fermer(maitre_);
}

bool Terminal::attendre(std::string_view texte) {
  while (true) {
    const auto trouve = ecran.find(texte, vu_);
    if (trouve != std::string::npos) {
      vu_ = trouve + texte.size();
      return true;
    }
    if (lirePlus() <= 0) return false;
  }
}

void Terminal::taper(std::string_view texte) const {
  if (!toutEcrire(maitre_, texte)) ADD_FAILURE() << "typing failed";
}

void Terminal::envoyer(int signal) const { ::kill(pid_, signal); }

bool Terminal::echo() const {
  termios t{};
  return ::tcgetattr(maitre_, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

int Terminal::finir() {
  if (pid_ <= 0) return -1;
  int lu = 1;
  while (lu > 0) lu = lirePlus();
  // Without the kill, the waitpid below could block forever.
  if (lu < 0) ::kill(pid_, SIGKILL);  // it hangs
  int statut = 0;
  ::waitpid(pid_, &statut, 0);
  fini_ = true;
  signalDeFin = WIFSIGNALED(statut) ? WTERMSIG(statut) : 0;
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

int Terminal::lirePlus() {
  if (sortie_ < 0) return 0;
  pollfd p{sortie_, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return -1;
  char tampon[4096];
  const ssize_t n = ::read(sortie_, tampon, sizeof tampon);
  if (n <= 0) return 0;  // EIO once the last slave descriptor is closed
  ecran.append(tampon, static_cast<std::size_t>(n));
  return 1;
}

void verifierMemoire(const Issue& r) {
  if (SOUS_SANITIZER) return;
  EXPECT_LT(r.memoireMaxKo, LIMITE_MEMOIRE_KO);
}

bool straceDisponible() {
  static const bool disponible = [] {
    // Traces `true`, whose status 0 comes back only if strace could be started and could trace;
    // the static keeps the answer for later calls.
    return lancerProgramme({.arguments = {"-qq", "-o", "/dev/null", "true"},
                            .fluxSepares = true,
                            .binaire = "strace"})
               .statut == 0;
  }();
  return disponible;
}

}  // namespace essai
