// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the process does when it is told to stop (Ctrl-C, Ctrl-\, SIGTERM,
// SIGHUP): put the terminal back as it was, drop the temporary file of a
// save in progress, say so, then end by the same signal. On Ctrl-Z the
// terminal is put back before the stop, and hidden again once continued. Outputs that close
// and file-size limits never stop the process: their writes just fail.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX

struct termios;

// Installs the handlers. `nettoyage` must be async-signal-safe; it runs in
// the handler after the terminal is restored.
void installerInterruptions(void (*nettoyage)());

// The terminal settings the handlers restore (`reglages`, before a stop, on
// Ctrl-Z) and set again when the program is continued (`masques`, those of a
// hidden prompt): recorded before the console changes them, forgotten before
// they are put back. A handler touches the terminal only from the foreground
// and is never stopped by it.
void retenirReglagesTerminal(int fd, const struct termios& reglages, const struct termios& masques);
void oublierReglagesTerminal();

// Holds the stop signals back while it lives (and Ctrl-Z and the continue),
// so that a step which must be recorded for the handler (a temporary file
// created or renamed, the terminal's settings) and its record happen as one.
class BlocageInterruptions {
 public:
  BlocageInterruptions();
  ~BlocageInterruptions();
  BlocageInterruptions(const BlocageInterruptions&) = delete;
  BlocageInterruptions& operator=(const BlocageInterruptions&) = delete;

 private:
  sigset_t ancien_;  // the mask before
};
