// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program entry: the choice between the two interfaces.

class Console;
class Stockage;

// Asks until 1 (manager) or 2 (customer) is chosen, and returns it.
int choixInterface(Console& console);

// The whole session on one console and one storage; always returns 0, the
// exit status.
int demarrer(Console& console, Stockage& stockage);
