// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/interruption.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int SIGNAUX_ARRET[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr char MESSAGE[] = "\nInterruption : le programme s'arrête sans enregistrer.\n";

// A signal handler sees only process-wide state, and may only read it: the
// settings to put back, those of the hidden prompt, their terminal, and the
// cleanup to run. Written before `terminalModifie` is set, read only when it is.
termios reglagesTerminal;
termios reglagesMasques;
volatile sig_atomic_t fdTerminal = -1;
volatile sig_atomic_t terminalModifie = 0;
void (*volatile nettoyageInterruption)() = nullptr;

// Everything a handler may be cut by or that changes the terminal's state;
// SIGTTOU too, so that no handler is ever stopped by the terminal.
sigset_t signauxGeres() {
  sigset_t ensemble;
  ::sigemptyset(&ensemble);
  for (int s : SIGNAUX_ARRET) ::sigaddset(&ensemble, s);
  ::sigaddset(&ensemble, SIGTSTP);
  ::sigaddset(&ensemble, SIGCONT);
  ::sigaddset(&ensemble, SIGTTOU);
  return ensemble;
}

// Only a process of the terminal's foreground group touches its settings: from
// the background they belong to whatever runs in front (a shell, say).
void regler(const termios& reglages) {
  if (terminalModifie != 0 && ::tcgetpgrp(fdTerminal) == ::getpgrp()) {
    ::tcsetattr(fdTerminal, TCSANOW, &reglages);
  }
}

extern "C" void surInterruption(int signal) {
  regler(reglagesTerminal);
  if (void (*nettoyage)() = nettoyageInterruption) nettoyage();
  ssize_t ecrit = ::write(2, MESSAGE, sizeof MESSAGE - 1);
  (void)ecrit;  // nowhere left to report it
  // SA_RESETHAND put the default action back; the signal stays blocked until
  // the handler returns, and then ends the process as the shell expects.
  ::raise(signal);
}

// Ctrl-Z: the terminal as it was before the hidden prompt, then the stop
// itself, by the default action; the program goes on here once continued.
extern "C" void surSuspension(int /*signal*/) {
  const int erreur = errno;
  regler(reglagesTerminal);
  struct sigaction defaut {};
  defaut.sa_handler = SIG_DFL;
  struct sigaction gestionnaire {};
  ::sigaction(SIGTSTP, &defaut, &gestionnaire);
  sigset_t suspension;
  ::sigemptyset(&suspension);
  ::sigaddset(&suspension, SIGTSTP);
  sigset_t avant;
  ::sigprocmask(SIG_UNBLOCK, &suspension, &avant);
  ::raise(SIGTSTP);  // returns once the program is continued
  // cppcheck-suppress unreachableCode
  ::sigprocmask(SIG_SETMASK, &avant, nullptr);
  ::sigaction(SIGTSTP, &gestionnaire, nullptr);
  // Continued, or never stopped (a group with no shell to continue it
  // discards the stop): the prompt is hidden again either way.
  regler(reglagesMasques);
  errno = erreur;
}

// Continued (fg): the prompt hides what is typed again.
extern "C" void surReprise(int /*signal*/) {
  const int erreur = errno;
  regler(reglagesMasques);
  errno = erreur;
}

void installer(int signal, void (*gestionnaire)(int), int options) {
  struct sigaction action {};
  action.sa_handler = gestionnaire;
  action.sa_mask = signauxGeres();  // one at a time
  action.sa_flags = options;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void installerInterruptions(void (*nettoyage)()) {
  nettoyageInterruption = nettoyage;
  for (int s : SIGNAUX_ARRET) installer(s, surInterruption, SA_RESETHAND | SA_RESTART);
  // Ctrl-Z ignored from the start (no job control there) stays ignored.
  struct sigaction avant {};
  ::sigaction(SIGTSTP, nullptr, &avant);
  if (avant.sa_handler != SIG_IGN) installer(SIGTSTP, surSuspension, SA_RESTART);
  installer(SIGCONT, surReprise, SA_RESTART);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void retenirReglagesTerminal(int fd, const termios& reglages, const termios& masques) {
  BlocageInterruptions blocage;
  reglagesTerminal = reglages;
  reglagesMasques = masques;
  fdTerminal = fd;
  terminalModifie = 1;
}

void oublierReglagesTerminal() { terminalModifie = 0; }

BlocageInterruptions::BlocageInterruptions() {
  const sigset_t ensemble = signauxGeres();
  ::sigprocmask(SIG_BLOCK, &ensemble, &ancien_);
}

BlocageInterruptions::~BlocageInterruptions() { ::sigprocmask(SIG_SETMASK, &ancien_, nullptr); }
