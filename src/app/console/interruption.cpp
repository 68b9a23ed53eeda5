// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/interruption.h"

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int SIGNAUX_ARRET[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr char MESSAGE[] = "\nInterruption : le programme s'arrête sans enregistrer.\n";

// A signal handler sees only process-wide state, and may only read it: the
// settings to put back, their terminal, and the cleanup to run. Written
// before `terminalModifie` is set, read only when it is.
termios reglagesTerminal;
volatile sig_atomic_t fdTerminal = -1;
volatile sig_atomic_t terminalModifie = 0;
void (*volatile nettoyageInterruption)() = nullptr;

sigset_t signauxArret() {
  sigset_t ensemble;
  ::sigemptyset(&ensemble);
  for (int s : SIGNAUX_ARRET) ::sigaddset(&ensemble, s);
  return ensemble;
}

extern "C" void surInterruption(int signal) {
  if (terminalModifie != 0) ::tcsetattr(fdTerminal, TCSANOW, &reglagesTerminal);
  if (void (*nettoyage)() = nettoyageInterruption) nettoyage();
  ssize_t ecrit = ::write(2, MESSAGE, sizeof MESSAGE - 1);
  (void)ecrit;  // nowhere left to report it
  // SA_RESETHAND put the default action back; the signal stays blocked until
  // the handler returns, and then ends the process as the shell expects.
  ::raise(signal);
}

}  // namespace

void installerInterruptions(void (*nettoyage)()) {
  nettoyageInterruption = nettoyage;
  struct sigaction action {};
  action.sa_handler = surInterruption;
  action.sa_mask = signauxArret();  // one stop at a time
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int s : SIGNAUX_ARRET) ::sigaction(s, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void retenirReglagesTerminal(int fd, const termios& reglages) {
  BlocageInterruptions blocage;
  reglagesTerminal = reglages;
  fdTerminal = fd;
  terminalModifie = 1;
}

void oublierReglagesTerminal() { terminalModifie = 0; }

BlocageInterruptions::BlocageInterruptions() {
  const sigset_t ensemble = signauxArret();
  ::sigprocmask(SIG_BLOCK, &ensemble, &ancien_);
}

BlocageInterruptions::~BlocageInterruptions() { ::sigprocmask(SIG_SETMASK, &ancien_, nullptr); }
