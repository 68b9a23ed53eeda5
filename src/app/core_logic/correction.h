// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A counter-entry's amounts: what a correction takes back of a sale's lines
// and how it moves the customer's pot.
//
// The pot spent at a sale, and the pot it credited, are shared over the
// sale's lines in proportion to the lines' amounts, each line's share
// rounded down to the cent and the cents left over given to the largest line
// (the first of equal ones). A line corrected in part gives back its share in
// proportion to the quantity, cumulated over the line's corrections and
// rounded down: once a line is corrected whole, every cent of its share has
// come back, never more.

#include <vector>

#include "app/core_logic/enregistrement.h"  // Centimes

// Each line's share of `somme` cents, in proportion to `montants` (the
// lines' amounts, none negative), the last cents to the largest.
std::vector<Centimes> repartir(const std::vector<Centimes>& montants, Centimes somme);

// A line's share taken back when `corrigee` more units are corrected of the
// `vendue` it sold, `dejaCorrigee` of them corrected before.
Centimes part_reprise(Centimes part, int vendue, int dejaCorrigee, int corrigee);
