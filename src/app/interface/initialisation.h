// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// drive --initialiser: a new shop's donnee/ in the working directory.

class Console;
class Stockage;

// Creates donnee/ with an empty catalogue and register and the manager's
// password, asked with the password change screen's questions and stored
// through `stockage`. Refuses a
// donnee/ that holds anything already; leaves nothing behind when it fails.
// The exit status: 0 once all is written, else 1.
int initialiser(Console& console, Stockage& stockage);
