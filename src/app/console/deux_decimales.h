// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where an amount, a volume or a load becomes its two-decimal
// text. The screens print through it and the money rules decide on what it
// shows, so a decision can never differ from what the customer sees.

#include <cstddef>

// Large enough for every float: sign, 39 digits, the point and two decimals.
inline constexpr std::size_t TAILLE_DEUX_DECIMALES = 48;
// Large enough for every double: sign, 309 digits, the point and two decimals.
inline constexpr std::size_t TAILLE_DEUX_DECIMALES_DOUBLE = 320;

// Writes `valeur` exactly as printf's "%.2f" writes it (C locale), without a
// terminator, into `tampon` (at least TAILLE_DEUX_DECIMALES bytes); returns
// the number of bytes written. The value is rounded once, from its exact
// binary value, halves to even.
std::size_t ecrireDeuxDecimales(char* tampon, float valeur);
// The same for a double, into at least TAILLE_DEUX_DECIMALES_DOUBLE bytes.
std::size_t ecrireDeuxDecimales(char* tampon, double valeur);
