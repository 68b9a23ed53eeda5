// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `drive -j --graphique`: the revenue of the period as horizontal bars drawn
// with Unicode's eighth blocks, one line per day (or per hour of the day),
// each with its amount, within 80 columns. The bars are green, as the
// program's other lines of good news; the console leaves colours out when
// NO_COLOR asks it to.

#include <string>

#include "app/core_logic/apercu.h"

inline constexpr int COLONNES_GRAPHIQUE = 80;

// The chart's text: a title, one line per day (hour), the period's total.
std::string graphique_terminal(const ApercuVentes& apercu, const EnTeteApercu& tete, bool parHeure);

// Columns a UTF-8 text takes on a terminal (one per character: the chart
// writes no wide one).
int colonnes(std::string_view texte);
