#pragma once
// Program entry: the choice between the two interfaces.

class Console;

// Asks until 1 (manager) or 2 (customer) is chosen, and returns it.
int choixInterface(Console& console);

// The whole program on one console; always returns 0, the exit status.
int demarrer(Console& console);
