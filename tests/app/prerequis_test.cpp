// SPDX-License-Identifier: GPL-3.0-or-later
// outils/prerequis.sh, the Debian packages a make target installs, run over
// stand-ins for dpkg-query, apt-get, apt-cache, id and sudo: the list before
// any password, one installation for every target, apt's output out of
// sight, and the apt-get line to run as root whenever it cannot install.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

// The stand-ins: dpkg-query knows the packages of FAUX_INSTALLES as
// installed; apt-get notes each call in `appels` and, with FAUX_APT=echec,
// fails to install; id -u prints FAUX_UID; sudo, as FAUX_SUDO says, runs
// without a password (sans-mot), takes one (accepte) or refuses (refuse).
// Only they and the few tools the script uses are on PATH.
void faux(const essai::DossierDonnees& d) {
  fs::create_directory(d.racine() / "faux");
  d.ecrire("faux/dpkg-query",
           "#!/bin/sh\n"
           "statut=0\n"
           "for p in \"$@\"; do\n"
           "  case $p in -*) continue ;; esac\n"
           "  case \" $FAUX_INSTALLES \" in\n"
           "    *\" $p \"*) echo \"$p installed\" ;;\n"
           "    *) echo \"dpkg-query: no packages found matching $p\" >&2; statut=1 ;;\n"
           "  esac\n"
           "done\n"
           "exit $statut\n");
  d.ecrire(
      "faux/apt-get",
      "#!/bin/sh\n"
      "echo \"apt-get $*\" >>\"$FAUX_APPELS\"\n"
      "echo 'Reading package lists... Done'\n"
      "[ \"$1 ${FAUX_APT:-}\" = 'install echec' ] && { echo 'E: Unable to locate package' >&2; "
      "exit 100; }\n"
      "exit 0\n");
  d.ecrire("faux/apt-cache", "#!/bin/sh\nexit 0\n");
  d.ecrire("faux/id", "#!/bin/sh\necho \"$FAUX_UID\"\n");
  d.ecrire("faux/sudo",
           "#!/bin/sh\n"
           "case $1 in\n"
           "  -n) [ \"$FAUX_SUDO\" = sans-mot ] || { echo 'sudo: a password is required' >&2; "
           "exit 1; }; shift; echo \"sudo $*\" >>\"$FAUX_APPELS\"; exec \"$@\" ;;\n"
           "  -v) echo '[sudo] password for bob:' >&2\n"
           "      [ \"$FAUX_SUDO\" = accepte ] || { echo 'bob is not in the sudoers file.' >&2; "
           "exit 1; }; exit 0 ;;\n"
           "  *) echo \"sudo $*\" >>\"$FAUX_APPELS\"; exec \"$@\" ;;\n"
           "esac\n");
  for (const char* nom : {"dpkg-query", "apt-get", "apt-cache", "id", "sudo"}) {
    fs::permissions(d.racine() / "faux" / nom, fs::perms::owner_all);
  }
  for (const char* outil : {"sed", "grep", "tr", "mktemp", "date", "rm", "cat", "env", "true"}) {
    for (const char* dossier : {"/usr/bin/", "/bin/"}) {
      if (fs::exists(std::string(dossier) + outil)) {
        fs::create_symlink(std::string(dossier) + outil, d.racine() / "faux" / outil);
        break;
      }
    }
  }
}

struct Resultat {
  int statut = -1;
  std::string sortie;  // standard output and error
  std::string appels;  // apt-get's and sudo's calls, in order
};

// Runs the script for `cibles` in a session of its own: without a
// controlling terminal, or with one (a pseudo-terminal, through script(1))
// where sudo may ask for a password.
Resultat prerequis(const essai::DossierDonnees& d, const std::string& variables,
                   const std::string& cibles, bool terminal = false) {
  const std::string racine = d.racine().string();
  const std::string script = "/bin/sh " DRIVE_RACINE "/outils/prerequis.sh " + cibles;
  const std::string commande =
      "env -i PATH=" + racine + "/faux TMPDIR=" + racine + " FAUX_APPELS=" + racine + "/appels " +
      variables + " /usr/bin/setsid -w " +
      (terminal ? "/usr/bin/script -qec '" + script + "' /dev/null" : script) + " >" + racine +
      "/sortie 2>&1 </dev/null";
  const int statut = std::system(commande.c_str());
  Resultat r;
  r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  for (const char c : d.lire("sortie")) {
    if (c != '\r') r.sortie += c;  // a terminal's newlines
  }
  r.appels = d.existe("appels") ? d.lire("appels") : "";
  return r;
}

// run and test together lack g++ and libgtest-dev.
constexpr char INSTALLES[] =
    "FAUX_INSTALLES='cmake make libsodium-dev libssl-dev strace man-db libpq-dev postgresql "
    "chromium fonts-dejavu-core libxml2-utils python3'";
const std::string LISTE =
    "make run test needs Debian packages that are not installed:\n"
    "  g++               the C++ compiler\n"
    "  libgtest-dev      GoogleTest, for the tests\n";
const std::string A_LA_MAIN =
    "; install them as root, then run make again:\n"
    "  apt-get update && apt-get install -y --no-install-recommends g++ libgtest-dev\n";

TEST(Prerequis, RienQuandToutEstLa) {
  essai::DossierDonnees d;
  faux(d);
  const Resultat r = prerequis(
      d, "FAUX_UID=1000 FAUX_INSTALLES='g++ cmake make libsodium-dev clang-format'", "run format");
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.sortie, "");
  EXPECT_EQ(r.appels, "");
}

// As root: the list, then one installation for both targets, quiet.
TEST(Prerequis, CommeRootUneInstallationPourToutesLesCibles) {
  essai::DossierDonnees d;
  faux(d);
  const Resultat r = prerequis(d, std::string("FAUX_UID=0 ") + INSTALLES, "run test run");
  EXPECT_EQ(r.statut, 0) << r.sortie;
  EXPECT_TRUE(r.sortie.starts_with(LISTE + "Installing them with apt-get...\nInstalled in "))
      << r.sortie;
  EXPECT_TRUE(r.sortie.ends_with(" s: g++ libgtest-dev.\n")) << r.sortie;
  EXPECT_EQ(r.sortie.find("Reading package lists"), std::string::npos);
  EXPECT_EQ(r.appels,
            "apt-get update -q\n"
            "apt-get install -y -q --no-install-recommends g++ libgtest-dev\n");
  // No log is left once apt succeeded.
  for (const fs::directory_entry& f : fs::directory_iterator(d.racine())) {
    EXPECT_FALSE(f.path().filename().string().starts_with("drive-prerequis-")) << f.path();
  }
}

// apt's failure names the log that holds its output.
TEST(Prerequis, LEchecDAptNommeSonJournal) {
  essai::DossierDonnees d;
  faux(d);
  const Resultat r =
      prerequis(d, std::string("FAUX_UID=0 FAUX_APT=echec ") + INSTALLES, "run test");
  EXPECT_EQ(r.statut, 1);
  const std::string annonce = "apt-get failed (apt-get install); its output is in ";
  const std::size_t position = r.sortie.find(annonce);
  ASSERT_NE(position, std::string::npos) << r.sortie;
  std::string journal = r.sortie.substr(position + annonce.size());
  journal.pop_back();  // the newline
  EXPECT_EQ(fs::path(journal).parent_path(), d.racine());
  EXPECT_EQ(essai::lireFichier(journal),
            "Reading package lists... Done\n"
            "Reading package lists... Done\n"
            "E: Unable to locate package\n");
}

// Wherever it cannot install, the list, why, and the line to run as root,
// with status 2; a password is asked only after the list.
TEST(Prerequis, SansPouvoirInstallerLaLigneARetaperCommeRoot) {
  const struct {
    const char* cas;
    const char* variables;
    bool terminal;
    std::string attendu;
  } cas[] = {
      {"no sudo", "FAUX_UID=1000", false, LISTE + "Not root, and no sudo" + A_LA_MAIN},
      {"sudo wants a password, no terminal", "FAUX_UID=1000 FAUX_SUDO=accepte", false,
       LISTE + "Not root, and no terminal where sudo could ask for a password" + A_LA_MAIN},
      {"not in sudoers", "FAUX_UID=1000 FAUX_SUDO=refuse", true,
       LISTE + "Installing them with sudo apt-get; sudo asks for your password:\n" +
           "[sudo] password for bob:\nbob is not in the sudoers file.\nsudo refused" + A_LA_MAIN},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.cas);
    essai::DossierDonnees d;
    faux(d);
    if (std::string(c.cas) == "no sudo") fs::remove(d.racine() / "faux/sudo");
    const Resultat r =
        prerequis(d, std::string(c.variables) + " " + INSTALLES, "run test", c.terminal);
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, c.attendu);
    EXPECT_EQ(r.appels, "");
  }
}

// With sudo: no password needed, or one given at the terminal.
TEST(Prerequis, AvecSudo) {
  const struct {
    const char* variables;
    bool terminal;
    std::string annonce;
  } cas[] = {
      {"FAUX_UID=1000 FAUX_SUDO=sans-mot", false, "Installing them with sudo apt-get...\n"},
      {"FAUX_UID=1000 FAUX_SUDO=accepte", true,
       "Installing them with sudo apt-get; sudo asks for your password:\n"
       "[sudo] password for bob:\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.variables);
    essai::DossierDonnees d;
    faux(d);
    const Resultat r =
        prerequis(d, std::string(c.variables) + " " + INSTALLES, "run test", c.terminal);
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_TRUE(r.sortie.starts_with(LISTE + c.annonce + "Installed in ")) << r.sortie;
    EXPECT_NE(r.appels.find("sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "
                            "--no-install-recommends g++ libgtest-dev\n"),
              std::string::npos)
        << r.appels;
  }
}

}  // namespace
