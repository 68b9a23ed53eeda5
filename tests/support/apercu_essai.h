// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small sales journal whose figures are known, for the page and the chart
// of `drive -j`, and the means to read the page's tables and bars back.

#include <string>
#include <vector>

namespace essai {

// In the working directory's donnee/journal.txt, Paris time (FuseauParis):
//   2026-12-20 10:15  customer 1 pays    20.00, cart 7*2 3*1, pot +2.00
//   2026-12-20 17:40  customer 2 pays    30.50, cart 7*1, pot +3.05 -5.00
//   2026-12-20 17:55  customer 3 refused 99.00, cart 5*10
//   (2026-12-21: nothing)
//   (the closure of 2026-12-20)
//   2026-12-22 09:05  customer 1 pays  1234.50, cart 9*50 3*4, pot +123.45 -10.00
// Five records; for the period: 3 payments, 1 refusal, revenue 1285.00, pot
// credited 128.50, spent 15.00.
void ecrireVentesConnues();

// The rows of the page's table whose caption is `legende` (the total row
// last), each cell's text with its entities read back.
std::vector<std::vector<std::string>> tableauDeLaPage(const std::string& page,
                                                      const std::string& legende);

// The SVG elements of the page, whole.
std::vector<std::string> svgDeLaPage(const std::string& page);

// The values of attribute `attribut` of the elements <rect> whose class
// contains `classe`, in order.
std::vector<double> attributsDesBarres(const std::string& svg, const std::string& classe,
                                       const std::string& attribut);

}  // namespace essai
