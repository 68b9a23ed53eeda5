// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `drive -j --format=html`: the sales of a period as one page that needs
// nothing else (no script, font, picture or style sheet from anywhere: the
// charts are inline SVG, the styles inline CSS), in French, UTF-8, readable on
// a phone and printed on A4 one section a page. Under each chart, a table of
// the same figures, for screen readers and for copying.

#include <string>

#include "app/core_logic/apercu.h"
#include "app/core_logic/libelles.h"

// The whole page, from the sums of the period and the check's verdict; the
// articles' names from the records, else from `libelles`.
std::string page_html(const ApercuVentes& apercu, const EnTeteApercu& tete,
                      const Libelles& libelles, const Boutique& boutique);
