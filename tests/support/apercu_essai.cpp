// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/apercu_essai.h"

#include <ctime>
#include <string_view>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "support/transcript.h"

namespace essai {

namespace {

// Fills the basket from (reference, quantity) pairs in the order given. nbLignes is both the count
// and the next free slot, so {{7, 2}, {3, 1}} puts 7 and 2 in slot 0, 3 and 1 in slot 1, and
// leaves nbLignes at 2. The list must fit in the basket's arrays.
Panier panierDe(std::initializer_list<std::pair<int, int>> lignes) {
  Panier p;
  for (auto [reference, quantite] : lignes) {
    p.reference[static_cast<std::size_t>(p.nbLignes)] = reference;
    p.quantite[static_cast<std::size_t>(p.nbLignes)] = quantite;
    ++p.nbLignes;
  }
  return p;
}

// Decodes in one pass from left to right and never reads its own output again, so "&amp;lt;"
// becomes "&lt;" and not "<". An ampersand that starts none of the known entities is copied as it
// stands.
std::string entites(std::string_view t) {
  static constexpr std::pair<std::string_view, char> ENTITES[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  // A browser writes the no-break space back as an entity.
  constexpr std::string_view INSECABLE = "&nbsp;";
  std::string r;
  for (std::size_t i = 0; i < t.size();) {
    // Handled apart from ENTITES because that table maps a name to one char, and U+00A0 takes two
    // bytes in UTF-8.
    if (t.substr(i).starts_with(INSECABLE)) {
      r += "\u00A0";
      i += INSECABLE.size();
      continue;
    }
    bool vue = false;
    for (const auto& [nom, c] : ENTITES) {
      if (t.substr(i).starts_with(nom)) {
        r += c;
        i += nom.size();
        vue = true;
        break;
      }
    }
    if (!vue) r += t[i++];
  }
  return r;
}

}  // namespace

// The instants are absolute: 1797758100 is 09:15 UTC, hence 10:15 only under FuseauParis. Just
// four sales are appended here; the closure among the five records comes from ajouter_vente, so
// the sales must stay in time order. Each pot adds up, as 10.00 + 3.05 - 5.00 = 8.05, and customer
// 1's second sale starts from the 2.00 the first one left. Changing a figure changes the totals
// given in the header.
void ecrireVentesConnues() {
  struct Cas {
    std::time_t quand;
    Vente vente;
    Panier panier;
  };
  const Cas cas[] = {
      {1797758100,
       {.type = TypeVente::Paiement,
        .numeroClient = 1,
        .prix = 20.0f,
        .volume = 4.0f,
        .poids = 3.0f,
        .cagnotteInitiale = 0.0f,
        .credits = 2.0f,
        .cagnotteFinale = 2.0f},
       panierDe({{7, 2}, {3, 1}})},
      {1797784800,
       {.type = TypeVente::Paiement,
        .numeroClient = 2,
        .prix = 30.5f,
        .volume = 2.0f,
        .poids = 1.0f,
        .cagnotteInitiale = 10.0f,
        .credits = 3.05f,
        .deduit = 5.0f,
        .cagnotteFinale = 8.05f},
       panierDe({{7, 1}})},
      {1797785700,
       {.type = TypeVente::Refus,
        .numeroClient = 3,
        .prix = 99.0f,
        .volume = 300.0f,
        .poids = 200.0f},
       panierDe({{5, 10}})},
      {1797926700,
       {.type = TypeVente::Paiement,
        .numeroClient = 1,
        .prix = 1234.5f,
        .volume = 80.0f,
        .poids = 60.0f,
        .cagnotteInitiale = 2.0f,
        .credits = 123.45f,
        .deduit = 10.0f,
        .cagnotteFinale = 115.45f},
       panierDe({{9, 50}, {3, 4}})},
  };
  ConsoleMemoire cm("");
  // A failed ASSERT_TRUE returns from this function only: the remaining sales are not written, but
  // the calling test goes on.
  for (const Cas& c : cas) ASSERT_TRUE(ajouter_vente(cm.console, c.vente, c.panier, c.quand));
  verifier(cm.resultat(), {});
}

std::vector<std::vector<std::string>> tableauDeLaPage(const std::string& page,
                                                      const std::string& legende) {
  std::vector<std::vector<std::string>> lignes;
  std::string echappee;
  // The page writes an apostrophe as an entity, so the caption is searched in that form: "l'an" is
  // looked for as "l&#39;an". Other characters are not converted, and a caption that is not found
  // gives no rows.
  for (char c : legende) echappee += c == '\'' ? std::string("&#39;") : std::string(1, c);
  const std::size_t debut = page.find("<caption>" + echappee + "</caption>");
  if (debut == std::string::npos) return lignes;
  const std::size_t fin = page.find("</table>", debut);
  // Cut at this table's end so that the rows of a later table are not read as its own.
  const std::string_view table = std::string_view(page).substr(debut, fin - debut);
  std::size_t tr = table.find("<tr", 0);
  // The header row is left out: the first <tr> is in <thead>.
  tr = table.find("<tr", tr + 1);
  while (tr != std::string_view::npos) {
    const std::size_t finTr = table.find("</tr>", tr);
    const std::string_view rangee = table.substr(tr, finTr - tr);
    std::vector<std::string> cellules;
    // Starts after the row's own "<tr", which would otherwise match "<t". The short prefix takes
    // both <th> and <td> cells.
    std::size_t c = rangee.find("<t", 3);
    while (c != std::string_view::npos) {
      const std::size_t ouvre = rangee.find('>', c) + 1;
      const std::size_t ferme = rangee.find("</t", ouvre);
      // Entities are decoded only once the cell is cut out; decoded earlier, a "&lt;" in its text
      // could pass for a tag.
      cellules.push_back(entites(rangee.substr(ouvre, ferme - ouvre)));
      c = rangee.find("<t", ferme + 4);
    }
    lignes.push_back(cellules);
    tr = table.find("<tr", finTr);
  }
  return lignes;
}

std::vector<std::string> svgDeLaPage(const std::string& page) {
  std::vector<std::string> r;
  for (std::size_t p = page.find("<svg"); p != std::string::npos; p = page.find("<svg", p + 1)) {
    const std::size_t fin = page.find("</svg>", p);
    // The 6 is the length of "</svg>", kept so that the element is whole.
    r.push_back(page.substr(p, fin + 6 - p));
  }
  return r;
}

// A bar lacking the class or the attribute is skipped, so the result can be shorter than the
// number of <rect> elements and its indexes count matching bars only.
std::vector<double> attributsDesBarres(const std::string& svg, const std::string& classe,
                                       const std::string& attribut) {
  std::vector<double> r;
  for (std::size_t p = svg.find("<rect "); p != std::string::npos; p = svg.find("<rect ", p + 1)) {
    const std::string element = svg.substr(p, svg.find('>', p) - p);
    const std::size_t c = element.find("class=\"");
    if (c == std::string::npos) continue;
    const std::string classes = element.substr(c + 7, element.find('"', c + 7) - c - 7);
    // The spaces on both sides make this a whole-word match: "barre" is found in "barre haute" but
    // not in "barres".
    if ((" " + classes + " ").find(" " + classe + " ") == std::string::npos) continue;
    // The leading space keeps "x" from matching the end of "rx".
    const std::size_t a = element.find(" " + attribut + "=\"");
    if (a == std::string::npos) continue;
    // The 3 counts the space, the equals sign and the opening quote around the name. stod stops at
    // the closing quote, and throws if the value does not start with a number.
    r.push_back(std::stod(element.substr(a + attribut.size() + 3)));
  }
  return r;
}

}  // namespace essai
