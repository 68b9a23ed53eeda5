// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/processus.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace essai {

namespace {

constexpr uid_t PERSONNE = 65534;

#if defined(__SANITIZE_ADDRESS__)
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

bool toutEcrire(int fd, const std::string& texte) {
  std::size_t fait = 0;
  while (fait < texte.size()) {
    const ssize_t n = ::write(fd, texte.data() + fait, texte.size() - fait);
    if (n <= 0) return false;
    fait += static_cast<std::size_t>(n);
  }
  return true;
}

// False when the directory could not be handed over whole.
bool confier(const std::filesystem::path& dossier) {
  bool fait = ::lchown(dossier.c_str(), PERSONNE, PERSONNE) == 0;
  std::error_code ec;
  for (const auto& entree : std::filesystem::recursive_directory_iterator(dossier, ec)) {
    fait = ::lchown(entree.path().c_str(), PERSONNE, PERSONNE) == 0 && fait;
  }
  return fait && !ec;
}

// A copy of the program in a fresh directory that every user may enter: the
// build tree may lie below one that only its owner may (a checkout in
// /root). Removed with the object.
class CopieAccessible {
 public:
  CopieAccessible() {
    namespace fs = std::filesystem;
    std::string modele = (fs::temp_directory_path() / "drive-programme-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) return;
    dossier_ = modele;
    std::error_code ec;
    fs::copy_file(DRIVE_BINAIRE, dossier_ / "drive", ec);
    const auto lisible = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dossier_, lisible, ec);
    fs::permissions(dossier_ / "drive", lisible, ec);
  }
  ~CopieAccessible() {
    std::error_code ec;
    if (!dossier_.empty()) std::filesystem::remove_all(dossier_, ec);
  }
  CopieAccessible(const CopieAccessible&) = delete;
  CopieAccessible& operator=(const CopieAccessible&) = delete;
  std::string chemin() const { return (dossier_ / "drive").string(); }

 private:
  std::filesystem::path dossier_;
};

}  // namespace

Issue lancerProgramme(const std::filesystem::path& dossier, const Lancement& lancement) {
  Issue r;
  ::signal(SIGPIPE, SIG_IGN);
  const bool changerUtilisateur = lancement.commeAutre && ::geteuid() == 0;
  if (changerUtilisateur && !confier(dossier)) return r;
  int entree[2], sortie[2];
  if (::pipe(entree) != 0 || ::pipe(sortie) != 0) return r;
  if (lancement.sortieFermee) {
    ::close(sortie[0]);
    sortie[0] = -1;
  }
  std::optional<CopieAccessible> copie;
  if (changerUtilisateur) copie.emplace();
  std::vector<std::string> arguments = lancement.devant;
  arguments.push_back(copie ? copie->chemin() : std::string(DRIVE_BINAIRE));
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(entree[0], 0);
    ::dup2(sortie[1], 1);
    ::dup2(sortie[1], 2);
    ::close(entree[0]);
    ::close(entree[1]);
    if (sortie[0] >= 0) ::close(sortie[0]);
    ::close(sortie[1]);
    ::signal(SIGPIPE, SIG_DFL);
    rlimit pasDeCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &pasDeCore);
    if (lancement.limiteFichier != 0) {
      rlimit limite{lancement.limiteFichier, lancement.limiteFichier};
      ::setrlimit(RLIMIT_FSIZE, &limite);
    }
    // A leak check cannot run under a tracer.
    if (!lancement.devant.empty()) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (::chdir(dossier.c_str()) != 0) ::_exit(127);
    if (changerUtilisateur &&
        (::setgroups(0, nullptr) != 0 || ::setgid(PERSONNE) != 0 || ::setuid(PERSONNE) != 0)) {
      ::_exit(126);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(entree[0]);
  ::close(sortie[1]);
  // Kills the program when it outlives its bound; woken at its end.
  std::mutex garde;
  std::condition_variable fini;
  bool termine = false;
  std::thread veille([&] {
    if (lancement.delaiMaxSecondes == 0) return;
    std::unique_lock verrou(garde);
    if (!fini.wait_for(verrou, std::chrono::seconds(lancement.delaiMaxSecondes),
                       [&] { return termine; })) {
      r.depasse = true;
      ::kill(pid, SIGKILL);
    }
  });
  std::thread frappe([&] {
    bool ok = true;
    if (lancement.lenteurUs == 0) {
      ok = toutEcrire(entree[1], lancement.saisie);
    } else {
      std::mt19937 alea(lancement.graine);
      std::uniform_int_distribution<unsigned> pause(0, lancement.lenteurUs);
      std::size_t debut = 0;
      while (ok && debut < lancement.saisie.size()) {
        std::size_t fin = lancement.saisie.find('\n', debut);
        fin = fin == std::string::npos ? lancement.saisie.size() : fin + 1;
        std::this_thread::sleep_for(std::chrono::microseconds(pause(alea)));
        ok = toutEcrire(entree[1], lancement.saisie.substr(debut, fin - debut));
        debut = fin;
      }
    }
    for (std::size_t i = 0; ok && i < lancement.repetitions; ++i)
      ok = toutEcrire(entree[1], lancement.motif);
    if (ok) toutEcrire(entree[1], lancement.fin);
    ::close(entree[1]);
  });
  if (sortie[0] >= 0) {
    char tampon[4096];
    ssize_t n;
    while ((n = ::read(sortie[0], tampon, sizeof tampon)) > 0) {
      r.combine.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(sortie[0]);
  }
  int statut = 0;
  rusage usage{};
  ::wait4(pid, &statut, 0, &usage);
  {
    const std::lock_guard verrou(garde);
    termine = true;
  }
  fini.notify_one();
  veille.join();
  frappe.join();
  r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  r.signal = WIFSIGNALED(statut) ? WTERMSIG(statut) : 0;
  r.memoireMaxKo = usage.ru_maxrss;
  return r;
}

SessionEnCours::SessionEnCours(const std::filesystem::path& dossier,
                               const std::vector<std::string>& arguments, const char* binaire) {
  const char* programme = binaire != nullptr ? binaire : DRIVE_BINAIRE;
  std::vector<std::string> mots = {programme};
  mots.insert(mots.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& m : mots) argv.push_back(m.data());
  argv.push_back(nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  int entree[2], sortie[2];
  if (::pipe2(entree, O_CLOEXEC) != 0 || ::pipe2(sortie, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(entree[0], 0);
    ::dup2(sortie[1], 1);
    ::dup2(sortie[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(dossier.c_str()) != 0) ::_exit(127);
    ::execv(programme, argv.data());
    ::_exit(127);
  }
  ::close(entree[0]);
  ::close(sortie[1]);
  entree_ = entree[1];
  sortie_ = sortie[0];
}

SessionEnCours::~SessionEnCours() {
  if (pid_ > 0) finir();
}

void SessionEnCours::interrompre(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

void SessionEnCours::taper(const std::string& texte) {
  if (entree_ >= 0) toutEcrire(entree_, texte);
}

bool SessionEnCours::attendre(const std::string& texte) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (true) {
    const std::size_t trouve = recu_.find(texte, vu_);
    if (trouve != std::string::npos) {
      vu_ = trouve + texte.size();
      return true;
    }
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        limite - std::chrono::steady_clock::now());
    pollfd p{.fd = sortie_, .events = POLLIN, .revents = 0};
    if (reste.count() <= 0 || ::poll(&p, 1, static_cast<int>(reste.count())) <= 0) return false;
    char tampon[4096];
    const ssize_t n = ::read(sortie_, tampon, sizeof tampon);
    if (n <= 0) return false;
    recu_.append(tampon, static_cast<std::size_t>(n));
  }
}

Issue SessionEnCours::finir() {
  Issue r;
  if (entree_ >= 0) ::close(entree_);
  entree_ = -1;
  char tampon[4096];
  ssize_t n;
  while (sortie_ >= 0 && (n = ::read(sortie_, tampon, sizeof tampon)) > 0) {
    recu_.append(tampon, static_cast<std::size_t>(n));
  }
  if (sortie_ >= 0) ::close(sortie_);
  sortie_ = -1;
  int statut = 0;
  if (pid_ > 0) ::waitpid(pid_, &statut, 0);
  pid_ = -1;
  r.combine = recu_;
  r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  r.signal = WIFSIGNALED(statut) ? WTERMSIG(statut) : 0;
  return r;
}

void verifierMemoire(const Issue& r) {
  if (SOUS_SANITIZER) return;
  EXPECT_LT(r.memoireMaxKo, LIMITE_MEMOIRE_KO);
}

bool straceDisponible() {
  static const bool disponible = [] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int nul = ::open("/dev/null", O_RDWR);
      ::dup2(nul, 1);
      ::dup2(nul, 2);
      ::execlp("strace", "strace", "-qq", "-o", "/dev/null", "true", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
  }();
  return disponible;
}

}  // namespace essai
