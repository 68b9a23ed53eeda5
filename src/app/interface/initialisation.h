// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// drive --initialiser: a new shop, made through its storage.

class Console;
class NouvelleBoutique;
class Stockage;

// Makes `nouvelle` (stockage/nouvelle_boutique.h) a shop with an empty
// catalogue and register and the manager's password, asked with the
// password change screen's questions and stored through `stockage`. Refuses
// a place that holds a shop already; leaves nothing behind when it fails.
// The exit status: 0 once all is written, else 1.
int initialiser(Console& console, Stockage& stockage, NouvelleBoutique& nouvelle);

// Its questions about the shop, asked after the password: the name, the
// address line by line until an empty answer, the SIRET, the VAT number,
// the default rate and the pot's treatment. An empty answer leaves a field
// empty (the rate 5.5, the pot a reduction); the end of the input leaves
// the rest so.
struct Boutique;
void demanderBoutique(Console& console, Boutique& boutique);
