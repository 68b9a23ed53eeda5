// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the process does when it is told to stop (Ctrl-C, Ctrl-\, SIGTERM,
// SIGHUP): put the terminal back as it was, drop the temporary file of a
// save in progress, say so, then end by the same signal. Outputs that close
// and file-size limits never stop the process: their writes just fail.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX

struct termios;

// Installs the handlers. `nettoyage` must be async-signal-safe; it runs in
// the handler after the terminal is restored.
void installerInterruptions(void (*nettoyage)());

// The terminal settings the handler restores: recorded before the console
// changes them, forgotten once they are back.
void retenirReglagesTerminal(int fd, const struct termios& reglages);
void oublierReglagesTerminal();

// Holds the four stop signals back while it lives, so that a step which
// must be recorded for the handler (a temporary file created or renamed)
// and its record happen as one.
class BlocageInterruptions {
 public:
  BlocageInterruptions();
  ~BlocageInterruptions();
  BlocageInterruptions(const BlocageInterruptions&) = delete;
  BlocageInterruptions& operator=(const BlocageInterruptions&) = delete;

 private:
  sigset_t ancien_;  // the mask before
};
