// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receipt and a shop for the tests of the layouts and of `drive --ticket`:
// a long name with a ligature, three rates, the pot spent and credited, a
// rounding gap.

#include "app/core_logic/libelles.h"
#include "app/core_logic/recu.h"

namespace essai {

Boutique boutique_essai();
// Sale 42 of till 2: four lines over 5.5 %, 10 % and 20 %, a cent of
// rounding gap on 20 %, 5.00 of pot spent as a price reduction.
Recu recu_essai();
// The same sale with the pot read as a means of payment.
Recu recu_essai_paiement();
// Sale 43, correcting sale 42: two of its lines taken back.
Recu recu_essai_correction();

}  // namespace essai
