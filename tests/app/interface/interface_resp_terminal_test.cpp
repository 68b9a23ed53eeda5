// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a pseudo-terminal: typed passwords are never shown.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): pseudo-terminals are POSIX
#include <sys/resource.h>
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

// The program with a pseudo-terminal as its standard input, output and error.
// The screen is what the terminal shows: the program's output and the echo
// of what is typed, newlines shown as "\r\n".
class Terminal {
 public:
  explicit Terminal(const fs::path& dossier) {
    maitre_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (maitre_ < 0 || ::grantpt(maitre_) != 0 || ::unlockpt(maitre_) != 0) return;
    const std::string esclave = ::ptsname(maitre_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      int fd = ::open(esclave.c_str(), O_RDWR);  // becomes the controlling terminal
      if (fd < 0) ::_exit(127);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (fd > 2) ::close(fd);
      ::close(maitre_);
      rlimit pasDeCore{0, 0};  // a stop by Ctrl-\ leaves no core file
      ::setrlimit(RLIMIT_CORE, &pasDeCore);
      if (::chdir(dossier.c_str()) != 0) ::_exit(127);
      ::execl(DRIVE_BINAIRE, DRIVE_BINAIRE, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  ~Terminal() {
    if (pid_ > 0 && !fini_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (maitre_ >= 0) ::close(maitre_);
  }

  bool pret() const { return maitre_ >= 0 && pid_ > 0; }
  // A machine without pseudo-terminals cannot run these tests at all.
  bool sansTerminal() const { return maitre_ < 0; }

  // Reads until `texte` shows after what was already waited for.
  bool attendre(std::string_view texte) {
    while (true) {
      const auto trouve = ecran.find(texte, vu_);
      if (trouve != std::string::npos) {
        vu_ = trouve + texte.size();
        return true;
      }
      if (!lirePlus()) return false;
    }
  }

  // NOLINTNEXTLINE(readability-make-member-function-const): it types into the program
  void taper(std::string_view texte) {
    while (!texte.empty()) {
      ssize_t n = ::write(maitre_, texte.data(), texte.size());
      if (n <= 0) return;
      texte.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads the screen to the program's end; gives its exit status.
  int finir() {
    while (lirePlus()) {
    }
    int statut = 0;
    ::waitpid(pid_, &statut, 0);
    fini_ = true;
    signalDeFin = WIFSIGNALED(statut) ? WTERMSIG(statut) : 0;
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  }

  void envoyer(int signal) const { ::kill(pid_, signal); }

  // Whether the terminal echoes what is typed right now.
  bool echo() const {
    termios t{};
    return ::tcgetattr(maitre_, &t) == 0 && (t.c_lflag & ECHO) != 0;
  }

  std::string ecran;
  int signalDeFin = 0;  // the signal that ended the program, after finir()

 private:
  // False once the program has closed the terminal or after ten quiet seconds.
  bool lirePlus() {
    pollfd p{maitre_, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    char tampon[4096];
    ssize_t n = ::read(maitre_, tampon, sizeof tampon);
    if (n <= 0) return false;  // EIO once the last slave descriptor is closed
    ecran.append(tampon, static_cast<std::size_t>(n));
    return true;
  }

  int maitre_ = -1;
  pid_t pid_ = -1;
  bool fini_ = false;
  std::size_t vu_ = 0;
};

TEST(TerminalResp, LesMotsDePasseNeSAffichentJamais) {
  essai::DossierDonnees d;
  d.ecrire("donnee/mdp.txt", "Klerx 3");  // "Hibou"
  d.ecrire("donnee/articles.txt", "");
  d.ecrire("donnee/client.txt", "");
  Terminal t(d.racine());
  if (t.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.pret());
  ASSERT_TRUE(t.attendre("Vous choisissez l'interface n°: "));
  t.taper("1\n");
  ASSERT_TRUE(t.attendre("Entrer le mot de passe responsable : "));
  t.taper("Hibou\n");
  ASSERT_TRUE(t.attendre("Vous choisissez: "));
  t.taper("11\n");
  ASSERT_TRUE(t.attendre("sinon entrez 1"));
  t.taper("0\n");
  ASSERT_TRUE(t.attendre("SEULEMENT DES LETTRES\r\n\t"));
  t.taper("Chouette\n");
  ASSERT_TRUE(t.attendre("Veuillez entrer à nouveau le mot de passe.\r\n\t"));
  t.taper("Chouette\n");
  ASSERT_TRUE(t.attendre("décalage\r\n"));
  t.taper("2\n");
  ASSERT_TRUE(t.attendre("Vous choisissez: "));
  t.taper("12\n");
  EXPECT_EQ(t.finir(), 0);

  EXPECT_EQ(t.ecran.find("Hibou"), std::string::npos) << t.ecran;
  EXPECT_EQ(t.ecran.find("Chouette"), std::string::npos) << t.ecran;
  // The rest of the dialogue is echoed; after each hidden word the program
  // itself starts a new line.
  EXPECT_NE(t.ecran.find("n°: 1\r\nVous avez choisi"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("responsable : \r\n+----"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("Vous choisissez: 11\r\n"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("entrez 1\r\n0\r\n"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("LETTRES\r\n\t\r\nVeuillez entrer à nouveau"), std::string::npos)
      << t.ecran;
  EXPECT_NE(t.ecran.find("passe.\r\n\t\r\n\t Veuillez entrer le nouveau décalage\r\n2\r\n"),
            std::string::npos)
      << t.ecran;
  EXPECT_NE(t.ecran.find("\t Mot de passe modifié !\r\n"), std::string::npos) << t.ecran;
  EXPECT_NE(t.ecran.find("Vous choisissez: 12\r\nSauvegarde des articles"), std::string::npos)
      << t.ecran;
  EXPECT_EQ(d.lire("donnee/mdp.txt"), "Ejqwgvvg 2");
}

TEST(TerminalResp, EchoRevientQuandLaSaisieFinitSurLeMotDePasse) {
  essai::DossierDonnees d;
  d.ecrire("donnee/mdp.txt", "Klerx 3");
  Terminal t(d.racine());
  if (t.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t.pret());
  ASSERT_TRUE(t.attendre("Vous choisissez l'interface n°: "));
  t.taper("1\n");
  ASSERT_TRUE(t.attendre("Entrer le mot de passe responsable : "));
  EXPECT_FALSE(t.echo());
  t.taper("\x04");  // end of input at the start of a line
  ASSERT_TRUE(t.attendre("Fin de la saisie, le programme s'arrête sans enregistrer.\r\n"));
  EXPECT_TRUE(t.echo());
  EXPECT_EQ(t.finir(), 0);
}

// A stop signal at a hidden prompt: the terminal echoes again, the program
// says it stops and ends by that very signal, and no file has changed.
TEST(TerminalResp, SignalDArretRendLEchoEtFinitParCeSignal) {
  const struct {
    const char* nom;
    int signal;
    const char* touche;  // typed, or nothing when the signal is sent
  } cas[] = {
      {"Ctrl-C", SIGINT, "\x03"},
      {"Ctrl-\\", SIGQUIT, "\x1c"},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::DossierDonnees d;
    d.ecrire("donnee/mdp.txt", "Klerx 3");
    d.ecrire("donnee/client.txt", "1 0.00 0\n");
    Terminal t(d.racine());
    if (t.sansTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    ASSERT_TRUE(t.pret());
    ASSERT_TRUE(t.attendre("Vous choisissez l'interface n°: "));
    t.taper("1\n");
    ASSERT_TRUE(t.attendre("Entrer le mot de passe responsable : "));
    ASSERT_FALSE(t.echo());
    if (c.touche != nullptr) {
      t.taper(c.touche);
    } else {
      t.envoyer(c.signal);
    }
    EXPECT_TRUE(t.attendre("\r\nInterruption : le programme s'arrête sans enregistrer.\r\n"))
        << t.ecran;
    EXPECT_EQ(t.finir(), -1);
    EXPECT_EQ(t.signalDeFin, c.signal);
    EXPECT_TRUE(t.echo());
    EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
    EXPECT_EQ(d.lire("donnee/mdp.txt"), "Klerx 3");
  }
}

}  // namespace
