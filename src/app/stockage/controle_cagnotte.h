// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// At a customer's session start, once what was unfinished is completed: a
// pot stored other than the one the journal left is logged in the events
// log as CAGNOTTE_MODIFIEE_HORS_CAISSE (core_logic/cagnotte_hors_caisse.h),
// once for that record and that pot. It prints nothing: the session looks
// the same whatever it finds, and a log that cannot be read or written
// leaves the pot unjudged.

#include "app/core_logic/enregistrement.h"

class Stockage;

// Customer `numero` is held; `cagnotte` is its pot as stored now. True when
// the event was written.
bool controler_cagnotte(Stockage& stockage, int numero, float cagnotte);
