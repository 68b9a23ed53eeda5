// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-Z at the hidden password prompt, under job control on a
// pseudo-terminal: the echo comes back for the stop, goes again once the
// program is continued in front, and a program continued or killed in the
// background never touches the terminal nor stops on it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): pseudo-terminals are POSIX
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

// A shell in miniature on a pseudo-terminal: it leads the terminal's session
// and runs the program as a job of its own, in front; it reports each stop
// and the end of the job, and carries out the test's orders (f: continue in
// front, b: continue behind, k: SIGTERM and continue, the job behind).
class Coquille {
 public:
  explicit Coquille(const fs::path& dossier) {
    maitre_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (maitre_ < 0 || ::grantpt(maitre_) != 0 || ::unlockpt(maitre_) != 0) return;
    const std::string esclave = ::ptsname(maitre_);
    int ordres[2];
    int etats[2];
    if (::pipe(ordres) != 0 || ::pipe(etats) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ordres[1]);
      ::close(etats[0]);
      ::close(maitre_);
      coquille(esclave, dossier, ordres[0], etats[1]);
    }
    ::close(ordres[0]);
    ::close(etats[1]);
    ordres_ = ordres[1];
    etats_ = etats[0];
  }

  ~Coquille() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {maitre_, ordres_, etats_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  bool sansTerminal() const { return maitre_ < 0; }

  bool attendre(std::string_view texte) {
    while (true) {
      const auto trouve = ecran.find(texte, vu_);
      if (trouve != std::string::npos) {
        vu_ = trouve + texte.size();
        return true;
      }
      if (!lirePlus(10000)) return false;
    }
  }

  void taper(std::string_view texte) const {
    if (::write(maitre_, texte.data(), texte.size()) != static_cast<ssize_t>(texte.size())) {
      ADD_FAILURE() << "typing failed";
    }
  }

  void ordonner(char ordre) const {
    if (::write(ordres_, &ordre, 1) != 1) ADD_FAILURE() << "order lost";
  }

  // The shell's next report: "S<signal>" for a stop, "T<signal>" for an end
  // by a signal, "E<status>" for an exit; empty after ten quiet seconds.
  std::string etat() {
    for (int i = 0; i < 1000; ++i) {
      pollfd p{etats_, POLLIN, 0};
      if (::poll(&p, 1, 10) == 1) {
        char r[2];
        if (::read(etats_, r, 2) != 2) return "";
        return std::string(1, r[0]) + std::to_string(static_cast<unsigned char>(r[1]));
      }
      lirePlus(0);  // the screen keeps draining meanwhile
    }
    return "";
  }

  bool echo() const {
    termios t{};
    return ::tcgetattr(maitre_, &t) == 0 && (t.c_lflag & ECHO) != 0;
  }

  // Waits (ten seconds at most) for the echo to be `voulu`.
  bool echoDevient(bool voulu) {
    for (int i = 0; i < 1000; ++i) {
      if (echo() == voulu) return true;
      lirePlus(10);
    }
    return false;
  }

  void arretSurEcriture() const {
    termios t{};
    ::tcgetattr(maitre_, &t);
    t.c_lflag |= TOSTOP;
    ::tcsetattr(maitre_, TCSANOW, &t);
  }

  std::string ecran;

 private:
  [[noreturn]] static void coquille(const std::string& esclave, const fs::path& dossier, int ordres,
                                    int etats) {
    ::setsid();
    const int fd = ::open(esclave.c_str(), O_RDWR);  // the controlling terminal
    if (fd < 0) ::_exit(127);
    ::signal(SIGTTOU, SIG_IGN);  // a shell takes the terminal back from behind
    const pid_t travail = ::fork();
    if (travail == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(fd, ::getpgrp());
      ::signal(SIGTTOU, SIG_DFL);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (fd > 2) ::close(fd);
      if (::chdir(dossier.c_str()) != 0) ::_exit(127);
      ::execl(DRIVE_BINAIRE, DRIVE_BINAIRE, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(travail, travail);
    ::tcsetpgrp(fd, travail);
    while (true) {
      int statut = 0;
      if (::waitpid(travail, &statut, WUNTRACED) != travail) ::_exit(1);
      char rapport[2];
      if (WIFSTOPPED(statut)) {
        ::tcsetpgrp(fd, ::getpgrp());  // the shell in front again
        rapport[0] = 'S';
        rapport[1] = static_cast<char>(WSTOPSIG(statut));
      } else {
        rapport[0] = WIFSIGNALED(statut) ? 'T' : 'E';
        rapport[1] =
            static_cast<char>(WIFSIGNALED(statut) ? WTERMSIG(statut) : WEXITSTATUS(statut));
      }
      if (::write(etats, rapport, 2) != 2 || rapport[0] != 'S') ::_exit(0);
      char ordre = 0;
      if (::read(ordres, &ordre, 1) != 1) ::_exit(1);
      if (ordre == 'f') ::tcsetpgrp(fd, travail);
      if (ordre == 'k') ::kill(travail, SIGTERM);
      ::kill(-travail, SIGCONT);
    }
  }

  bool lirePlus(int attente) {
    pollfd p{maitre_, POLLIN, 0};
    if (::poll(&p, 1, attente) <= 0) return false;
    char tampon[4096];
    const ssize_t n = ::read(maitre_, tampon, sizeof tampon);
    if (n <= 0) return false;
    ecran.append(tampon, static_cast<std::size_t>(n));
    return true;
  }

  int maitre_ = -1;
  int ordres_ = -1;
  int etats_ = -1;
  pid_t pid_ = -1;
  std::size_t vu_ = 0;
};

struct Boutique : essai::DossierDonnees {
  Boutique() {
    ecrire("donnee/mdp.txt", "Klerx 3");  // "Hibou"
    ecrire("donnee/articles.txt", "");
    ecrire("donnee/client.txt", "");
  }
};

// Up to the hidden prompt, then Ctrl-Z: stopped, the echo back.
void jusquAuMotDePasseSuspendu(Coquille& c) {
  ASSERT_TRUE(c.attendre("Vous choisissez l'interface n°: ")) << c.ecran;
  c.taper("1\n");
  ASSERT_TRUE(c.attendre("Entrer le mot de passe responsable : ")) << c.ecran;
  ASSERT_TRUE(c.echoDevient(false));
  c.taper("\x1a");
  ASSERT_EQ(c.etat(), "S" + std::to_string(SIGTSTP)) << c.ecran;
  EXPECT_TRUE(c.echo());
}

// fg, or bg (the program then stops on reading the terminal, and leaves the
// echo alone) and then fg: the password typed is not shown.
TEST(TerminalSuspension, ReprisAuPremierPlanLeMotDePasseResteCache) {
  for (const bool parDerriere : {false, true}) {
    SCOPED_TRACE(parDerriere ? "bg, then fg" : "fg");
    Boutique d;
    Coquille c(d.racine());
    if (c.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    jusquAuMotDePasseSuspendu(c);
    if (parDerriere) {
      c.ordonner('b');
      ASSERT_EQ(c.etat(), "S" + std::to_string(SIGTTIN)) << c.ecran;
      EXPECT_TRUE(c.echo());
    }
    c.ordonner('f');
    ASSERT_TRUE(c.echoDevient(false)) << c.ecran;
    c.taper("Hibou\n");
    ASSERT_TRUE(c.attendre("bienvenue patron")) << c.ecran;
    ASSERT_TRUE(c.attendre("Vous choisissez: ")) << c.ecran;
    c.taper("12\n");
    EXPECT_EQ(c.etat(), "E0") << c.ecran;
    EXPECT_EQ(c.ecran.find("Hibou"), std::string::npos) << c.ecran;
    EXPECT_TRUE(c.echo());
  }
}

// Stopped, then SIGTERM and continued in the background (as `kill %1` does):
// the program ends by SIGTERM at once, without touching the terminal, even
// when writing from the background would stop it (TOSTOP).
TEST(TerminalSuspension, TueEnArrierePlanFinitSansBloquer) {
  for (const bool tostop : {false, true}) {
    SCOPED_TRACE(tostop ? "TOSTOP" : "no TOSTOP");
    Boutique d;
    Coquille c(d.racine());
    if (c.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    jusquAuMotDePasseSuspendu(c);
    if (tostop) c.arretSurEcriture();
    c.ordonner('k');
    EXPECT_EQ(c.etat(), "T" + std::to_string(SIGTERM)) << c.ecran;
    EXPECT_TRUE(c.attendre("Interruption : le programme s'arrête sans enregistrer.")) << c.ecran;
    EXPECT_TRUE(c.echo());
    EXPECT_EQ(d.lire("donnee/mdp.txt"), "Klerx 3");
  }
}

}  // namespace
