// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program entry: the choice between the two interfaces.

#include "app/core_logic/journal.h"

class Console;

// Asks until 1 (manager) or 2 (customer) is chosen, and returns it.
int choixInterface(Console& console);

// The whole program on one console; always returns 0, the exit status.
// `horloge` dates the sales journal's records.
int demarrer(Console& console, Horloge horloge = horloge_systeme);
