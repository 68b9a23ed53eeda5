// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/rapport_html.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// Text as HTML: the five special characters escaped, control characters
// (none belongs on a page) left out.
std::string echapper(std::string_view texte) {
  // The size is only a first guess: escaping makes the text longer, and the string then grows by
  // itself.
  std::string r;
  r.reserve(texte.size());
  for (char c : texte) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      default:
        // The cast matters where char is signed: the bytes of an accented UTF-8 letter would be
        // negative there, fall under 0x20 and vanish. Tabs and newlines are dropped as well.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) r += c;
        break;
    }
  }
  return r;
}

// Used for the SVG coordinates, which need a point as decimal separator; snprintf takes that
// separator from the C locale in force.
std::string nombre(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.2f", v);
  return t;
}

// "22/12" for "2026-12-22".
std::string jour_court(std::string_view jour) {
  // Takes the day at position 8 and the month at position 5, so the text must be laid out as
  // year-month-day; substr throws on one shorter than eight characters.
  return std::string(jour.substr(8, 2)) + "/" + std::string(jour.substr(5, 2));
}

std::string heure_texte(int h) { return std::to_string(h) + " h"; }

// One series of a chart: its values (cents or counts) and how each is said.
struct Serie {
  std::string nom;
  // Goes into the markup without being escaped, so it must stay a plain class name that STYLE
  // defines.
  std::string classe;  // the bars' class, which gives their colour
  // `valeurs` and `textes` run parallel to the chart's labels: the drawing functions index them by
  // label without checking their lengths.
  std::vector<long double> valeurs;
  std::vector<std::string> textes;
};

// Vertical bars, one group per label, one bar per series in each group; the
// heights in proportion to the values, the tallest at full height. A zero
// value is a bar of no height, with a mark on the axis when `marquerVides`.
std::string barres_verticales(std::string_view titre, const std::vector<std::string>& etiquettes,
                              const std::vector<Serie>& series, bool marquerVides) {
  // In SVG units: 20 above the bars for the scale's text, 180 for the tallest bar, 34 below the
  // axis for the labels, and a margin of 8 on each side.
  constexpr double HAUT = 20;
  constexpr double HAUTEUR = 180;
  constexpr double BAS = 34;
  constexpr double GAUCHE = 8;
  const std::size_t n = etiquettes.size();
  const std::size_t k = series.size();
  // The groups share a phone's width; many of them make it wider, and the
  // page scales it down.
  const double largeur = std::max(480.0, GAUCHE * 2 + 4.0 * static_cast<double>(n));
  // With 31 days the width stays 480 and a group gets 464 / 31 = 14.97 units. Beyond 116 groups
  // the width grows instead and a group stays at 4. The 40 avoids dividing by zero when there are
  // no labels.
  const double groupe = n == 0 ? 40 : (largeur - GAUCHE * 2) / static_cast<double>(n);
  // The bars fill 80 % of their group, shared between the series, but none is wider than 48, so a
  // single day doesn't become a slab.
  const double barre = std::min(groupe * 0.8 / static_cast<double>(k), 48.0);
  // One maximum for all the series, so that bars standing side by side are on the same scale.
  // Starting at 0 keeps negative values from setting it.
  long double max = 0;
  for (const Serie& s : series) {
    for (long double v : s.valeurs) max = std::max(max, v);
  }
  std::string r = R"(<svg class="graphique" viewBox="0 0 )" + nombre(largeur) + " " +
                  nombre(HAUT + HAUTEUR + BAS) + "\" width=\"" + nombre(largeur) + "\" height=\"" +
                  nombre(HAUT + HAUTEUR + BAS) + R"(" role="img" aria-label=")" + echapper(titre) +
                  "\">\n";
  // One label in so many, so that they never overlap (about 40 units each).
  const std::size_t pas = std::max<std::size_t>(1, static_cast<std::size_t>(40.0 / groupe + 0.999));
  for (std::size_t i = 0; i < n; ++i) {
    // Centres the group's bars in their slot: with 31 days and one series, the first bar is 11.97
    // wide and starts at 8 + (14.97 - 11.97) / 2 = 9.5.
    const double x0 =
        GAUCHE + groupe * static_cast<double>(i) + (groupe - barre * static_cast<double>(k)) / 2;
    bool vide = true;
    for (std::size_t s = 0; s < k; ++s) {
      const long double v = series[s].valeurs[i];
      if (v > 0) vide = false;
      // A maximum of 20000 and a value of 5000 give 180 * 5000 / 20000 = 45 units. The test on
      // `max` avoids 0 / 0 when all values are zero, and a negative value gets no height.
      const double h = max > 0 && v > 0 ? static_cast<double>(HAUTEUR * v / max) : 0.0;
      // SVG's y axis points down, so a bar starts at the axis minus its height: 200 - 45 = 155 for
      // a height of 45. The title element inside is what browsers show as a tooltip.
      r += "<rect class=\"barre " + series[s].classe + "\" x=\"" +
           nombre(x0 + barre * static_cast<double>(s)) + "\" y=\"" + nombre(HAUT + HAUTEUR - h) +
           "\" width=\"" + nombre(barre) + "\" height=\"" + nombre(h) + "\"><title>" +
           echapper(etiquettes[i]) + " : " + echapper(series[s].textes[i]) +
           (k > 1 ? " (" + echapper(series[s].nom) + ")" : "") + "</title></rect>\n";
    }
    // The mark is two units high, sits on the axis and spans the whole group; a single positive
    // value in any series is enough to leave it out.
    if (vide && marquerVides) {
      r += R"(<rect class="sans-vente" x=")" + nombre(x0) + "\" y=\"" + nombre(HAUT + HAUTEUR - 2) +
           "\" width=\"" + nombre(barre * static_cast<double>(k)) + R"(" height="2"><title>)" +
           echapper(etiquettes[i]) + " : aucune vente</title></rect>\n";
    }
    // 31 days give 40 / 14.97 + 0.999 = 3.67, cut to 3: the labels of days 0, 3, 6 and so on are
    // written. Adding 0.999 before the cut rounds up.
    if (i % pas == 0) {
      r += R"(<text class="etiquette" x=")" + nombre(x0 + barre * static_cast<double>(k) / 2) +
           "\" y=\"" + nombre(HAUT + HAUTEUR + 14) + R"(" text-anchor="middle">)" +
           echapper(etiquettes[i]) + "</text>\n";
    }
  }
  r += R"(<line class="axe" x1=")" + nombre(GAUCHE) + "\" y1=\"" + nombre(HAUT + HAUTEUR) +
       "\" x2=\"" + nombre(largeur - GAUCHE) + "\" y2=\"" + nombre(HAUT + HAUTEUR) + "\"/>\n";
  // The scale: the tallest bar's value.
  for (const Serie& s : series) {
    // The maximum was copied from these same values, so the exact comparison finds it. Going
    // through the position gives the text already formatted for that value, in euros or as a
    // count.
    const auto it = std::max_element(s.valeurs.begin(), s.valeurs.end());
    if (it != s.valeurs.end() && *it == max && max > 0) {
      r += R"(<text class="echelle" x=")" + nombre(GAUCHE) + "\" y=\"" + nombre(HAUT - 6) +
           "\">maximum : " + echapper(s.textes[static_cast<std::size_t>(it - s.valeurs.begin())]) +
           "</text>\n";
      // When two series reach the same maximum, only the first writes the scale; the texts would
      // otherwise land on top of each other.
      break;
    }
  }
  r += "</svg>\n";
  return r;
}

// Horizontal bars, one row per label, for the lists.
std::string barres_horizontales(std::string_view titre, const std::vector<std::string>& etiquettes,
                                const Serie& serie) {
  // The total width is 70 + 300 + 110 = 480: the labels on the left, the longest bar, then room
  // for the value written after it.
  constexpr double LIGNE = 22;
  constexpr double GAUCHE = 70;
  constexpr double LONGUEUR = 300;
  constexpr double LARGEUR = GAUCHE + LONGUEUR + 110;
  // Grows with the rows: three of them give 3 * 22 + 8 = 74, the 8 being shared between top and
  // bottom.
  const double hauteur = LIGNE * static_cast<double>(etiquettes.size()) + 8;
  long double max = 0;
  for (long double v : serie.valeurs) max = std::max(max, v);
  std::string r = R"(<svg class="graphique" viewBox="0 0 )" + nombre(LARGEUR) + " " +
                  nombre(hauteur) + "\" width=\"" + nombre(LARGEUR) + "\" height=\"" +
                  nombre(hauteur) + R"(" role="img" aria-label=")" + echapper(titre) + "\">\n";
  for (std::size_t i = 0; i < etiquettes.size(); ++i) {
    const long double v = serie.valeurs[i];
    // Same rule as for the vertical bars, along the width: the largest value takes all 300 units,
    // and zero or negative ones take none.
    const double l = max > 0 && v > 0 ? static_cast<double>(LONGUEUR * v / max) : 0.0;
    const double y = 4 + LIGNE * static_cast<double>(i);
    r += R"(<text class="etiquette" x=")" + nombre(GAUCHE - 6) + "\" y=\"" + nombre(y + 15) +
         R"(" text-anchor="end">)" + echapper(etiquettes[i]) + "</text>\n";
    r += "<rect class=\"barre " + serie.classe + "\" x=\"" + nombre(GAUCHE) + "\" y=\"" +
         nombre(y + 3) + "\" width=\"" + nombre(l) + "\" height=\"" + nombre(LIGNE - 6) +
         "\"><title>" + echapper(etiquettes[i]) + " : " + echapper(serie.textes[i]) +
         "</title></rect>\n";
    // The value follows the end of its bar by 6 units: at x = 376 for the longest one, at 76 for
    // an empty one.
    r += R"(<text class="valeur" x=")" + nombre(GAUCHE + l + 6) + "\" y=\"" + nombre(y + 15) +
         "\">" + echapper(serie.textes[i]) + "</text>\n";
  }
  r += "</svg>\n";
  return r;
}

// A table: its caption, the columns' headers (a leading '#' marks a column
// of numbers, right-aligned), the rows, then an optional total row.
struct Tableau {
  // Legend, headers and cells are plain text that tableau() escapes; markup put in them would show
  // as written.
  std::string legende;
  std::vector<std::string> colonnes;
  std::vector<std::vector<std::string>> lignes;
  // Matched with `lignes` by position; a missing or empty entry gives a row without a class. The
  // names are not escaped.
  std::vector<std::string> classesLignes;  // per row, may be empty
  std::vector<std::string> total;
};

std::string tableau(const Tableau& t) {
  // Filled while the headers are written and read by `rangee` afterwards, so the headers have to
  // come first.
  std::vector<bool> nombres;
  std::string r =
      "<div class=\"tableau\"><table>\n<caption>" + echapper(t.legende) + "</caption>\n<thead><tr>";
  for (const std::string& c : t.colonnes) {
    // "#HT" becomes a right-aligned column headed "HT"; the mark itself isn't shown. An empty
    // header is allowed and counts as text.
    const bool n = !c.empty() && c[0] == '#';
    nombres.push_back(n);
    r += n ? R"(<th scope="col" class="n">)" : "<th scope=\"col\">";
    r += echapper(n ? std::string_view(c).substr(1) : std::string_view(c));
    r += "</th>";
  }
  r += "</tr></thead>\n<tbody>\n";
  // The first cell of a row heads it.
  const auto rangee = [&](const std::vector<std::string>& cellules) {
    for (std::size_t i = 0; i < cellules.size(); ++i) {
      // A cell beyond the declared columns is treated as text rather than read out of range.
      const bool n = i < nombres.size() && nombres[i];
      r += i == 0 ? "<th scope=\"row\"" : "<td";
      r += n ? " class=\"n\">" : ">";
      r += echapper(cellules[i]);
      r += i == 0 ? "</th>" : "</td>";
    }
  };
  for (std::size_t i = 0; i < t.lignes.size(); ++i) {
    const bool classe = i < t.classesLignes.size() && !t.classesLignes[i].empty();
    r += classe ? "<tr class=\"" + t.classesLignes[i] + "\">" : "<tr>";
    rangee(t.lignes[i]);
    r += "</tr>\n";
  }
  r += "</tbody>\n";
  // An empty `total` means no footer at all, not an empty row.
  if (!t.total.empty()) {
    r += "<tfoot><tr>";
    rangee(t.total);
    r += "</tr></tfoot>\n";
  }
  r += "</table></div>\n";
  return r;
}

// Only `texte` is escaped; `classe` comes from literals in this code and goes in as it is.
std::string paragraphe(std::string_view classe, std::string_view texte) {
  return "<p class=\"" + std::string(classe) + "\">" + echapper(texte) + "</p>\n";
}

// Placed inside the page itself, so the page needs no separate style sheet. The class names are
// shared with the code below: renaming ventes, refus, credit, depense, sans-vente, integre or
// altere here means renaming them there too. The raw string ends at the first closing parenthesis
// followed by a double quote, so the rules can't contain that pair. In print, each section starts
// a new page.
constexpr std::string_view STYLE = R"(
:root { color-scheme: light; --encre: #1b1b1b; --trait: #c9c9c9; --fond: #f5f5f2;
  --ventes: #2a6f97; --refus: #c0392b; --credit: #2e8b57; --depense: #d4881c; }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 60rem; padding: 1rem; color: var(--encre); background: #fff;
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
  font-size: 1rem; line-height: 1.45; }
h1 { font-size: 1.6rem; margin: 0 0 .25rem; }
h2 { font-size: 1.25rem; margin: 0 0 .5rem; border-bottom: 2px solid var(--ventes); }
section { margin: 2rem 0; }
.periode { margin: 0 0 .75rem; font-size: 1.05rem; }
.verdict { padding: .6rem .8rem; border-radius: .3rem; font-weight: bold; margin: 0 0 .5rem; }
.verdict.integre { background: #e7f4ea; border-left: .4rem solid #2e8b57; color: #1d5c38; }
.verdict.altere { background: #fdecea; border-left: .4rem solid #b00020; color: #b00020; }
.details { margin: 0 0 1rem; padding-left: 1.2rem; font-size: .95rem; }
.absent { font-style: italic; color: #555; }
figure { margin: 0 0 .75rem; }
svg.graphique { display: block; max-width: 100%; height: auto; background: var(--fond); }
svg .barre.ventes { fill: var(--ventes); }
svg .barre.refus { fill: var(--refus); }
svg .barre.credit { fill: var(--credit); }
svg .barre.depense { fill: var(--depense); }
svg .sans-vente { fill: #9a9a9a; }
svg .axe { stroke: #777; stroke-width: 1; }
svg text { font-size: 12px; fill: var(--encre); font-family: inherit; }
figcaption, .legende { font-size: .9rem; color: #444; }
.pastille { display: inline-block; width: .8em; height: .8em; margin: 0 .25em 0 .6em;
  vertical-align: baseline; }
.pastille.ventes { background: var(--ventes); } .pastille.refus { background: var(--refus); }
.pastille.credit { background: var(--credit); } .pastille.depense { background: var(--depense); }
.tableau { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; font-size: .95rem; margin: .5rem 0 1rem; }
caption { text-align: left; font-weight: bold; padding: .25rem 0; }
th, td { padding: .25rem .5rem; border-bottom: 1px solid var(--trait); text-align: left;
  white-space: nowrap; }
th.n, td.n { text-align: right; font-variant-numeric: tabular-nums; }
thead th { border-bottom: 2px solid #888; }
tfoot th, tfoot td { font-weight: bold; border-top: 2px solid #888; }
tr.sans-vente th, tr.sans-vente td { color: #777; font-style: italic; }
footer { font-size: .85rem; color: #555; margin-top: 2rem; }
@media (max-width: 30rem) { body { padding: .5rem; } th, td { padding: .2rem .3rem; } }
@page { size: A4; margin: 14mm 12mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  section { break-before: page; margin: 0; }
  figure, table { break-inside: avoid; }
  .tableau { overflow: visible; }
  svg.graphique { max-height: 120mm; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// The swatches take the same class as the bars, so both get their colour from the same variables
// in STYLE.
std::string legende(const std::vector<Serie>& series) {
  std::string r = "<p class=\"legende\">";
  for (const Serie& s : series) {
    r += "<span class=\"pastille " + s.classe + "\"></span>" + echapper(s.nom);
  }
  return r + "</p>\n";
}

// Opens the section without closing it: the caller has to append the closing tag on every path,
// including when there is nothing to show.
std::string section(std::string_view id, std::string_view titre) {
  return "<section id=\"" + std::string(id) + "\">\n<h2>" + echapper(titre) + "</h2>\n";
}

// `svg` is markup already built by one of the barres functions and goes in unescaped; only the
// caption is text.
std::string figure(const std::string& svg, std::string_view legendeTexte) {
  return "<figure>\n" + svg + "<figcaption>" + echapper(legendeTexte) +
         "</figcaption>\n</figure>\n";
}

// A total flagged horsLimites is drawn as a bar of no height, so its `centimes` never set the
// scale. The text beside it is built separately by texte_euros.
long double valeur(const Total& t) {
  return t.horsLimites ? 0.0L : static_cast<long double>(t.centimes);
}

// The bounds in the header win, both or only one; the list of days serves only when neither is
// given. Its first and last entries are then taken as the period, hence the test for an empty list
// before front() and back().
std::string periode_en_mots(const EnTeteApercu& tete, const std::vector<std::string>& jours) {
  if (!tete.depuis.empty() && !tete.jusqua.empty()) {
    return "Du " + date_en_toutes_lettres(tete.depuis) + " au " +
           date_en_toutes_lettres(tete.jusqua);
  }
  if (!tete.depuis.empty()) return "Depuis le " + date_en_toutes_lettres(tete.depuis);
  if (!tete.jusqua.empty()) return "Jusqu'au " + date_en_toutes_lettres(tete.jusqua);
  if (jours.empty()) return "Tout le journal (aucune vente)";
  return "Tout le journal : du " + date_en_toutes_lettres(jours.front()) + " au " +
         date_en_toutes_lettres(jours.back());
}

}  // namespace

// Builds the page as one string, from top to bottom: header with verdict and totals, then the
// sections per day, per hour, per rate and per article, and the corrections. Each section follows
// the same path: the figures are copied into a Serie for the chart and a Tableau for the table, in
// the same loop so that they agree, then both are appended. A section without data says so in a
// paragraph instead.
std::string page_html(const ApercuVentes& apercu, const EnTeteApercu& tete,
                      const Libelles& libelles, const Boutique& boutique) {
  // This one list drives the three sections per day, so they share the same days and the same
  // order.
  const std::vector<std::string> jours = jours_affiches(apercu, tete);
  const Sommes& total = apercu.total();
  const std::string nom = tete.boutique.empty() ? "Boutique sans nom" : tete.boutique;
  const std::string periode = periode_en_mots(tete, jours);

  // STYLE is turned into a std::string because a string_view can't be joined to a string with +.
  // `tete.integre` only picks the verdict's class, and so its colours; the words come from
  // `tete.verdict`.
  std::string r =
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Ventes : " +
      echapper(nom) + " — " + echapper(periode) + "</title>\n<style>" + std::string(STYLE) +
      "</style>\n</head>\n<body>\n<header>\n<h1>" + echapper(nom) + "</h1>\n" +
      paragraphe("periode", periode) + "<p class=\"verdict " +
      (tete.integre ? "integre" : "altere") + R"(" role="status">)" + echapper(tete.verdict) +
      "</p>\n";
  if (!tete.details.empty()) {
    r += "<ul class=\"details\">\n";
    for (const std::string& d : tete.details) r += "<li>" + echapper(d) + "</li>\n";
    r += "</ul>\n";
  }
  r += tableau({.legende = "Totaux de la période",
                .colonnes = {"", "#Valeur"},
                .lignes = {{"Paiements", texte_nombre(total.paiements)},
                           {"Refus", texte_nombre(total.refus)},
                           {"Chiffre d'affaires", texte_euros(total.chiffre)},
                           {"Cagnotte créditée", texte_euros(total.credits)},
                           {"Cagnotte dépensée", texte_euros(total.deduit)}},
                .classesLignes = {},
                .total = {}});
  r += "</header>\n<main>\n";

  // ---- revenue per day
  const auto& parJour = apercu.jours();
  // Uses find() because the map is read-only here and a displayed day may have no entry: it then
  // gets zero sums, so it still has its bar and its row.
  const auto sommes_du = [&](const std::string& jour) {
    const auto it = parJour.find(jour);
    return it == parJour.end() ? Sommes{} : it->second;
  };
  // The five series and three tables below are filled in a single pass over the days, which keeps
  // them all as long as `etiquettes`, as barres_verticales requires.
  std::vector<std::string> etiquettes;
  Serie chiffre{.nom = "Chiffre d'affaires", .classe = "ventes", .valeurs = {}, .textes = {}};
  // Same class as the revenue, hence the same colour; the two are never drawn in one chart.
  Serie paiements{.nom = "Paiements", .classe = "ventes", .valeurs = {}, .textes = {}};
  Serie refus{.nom = "Refus", .classe = "refus", .valeurs = {}, .textes = {}};
  Serie credit{.nom = "Cagnotte créditée", .classe = "credit", .valeurs = {}, .textes = {}};
  Serie depense{.nom = "Cagnotte dépensée", .classe = "depense", .valeurs = {}, .textes = {}};
  // The total rows come from the summary's own total rather than from adding up the displayed
  // days.
  Tableau tJours{.legende = "Chiffre d'affaires par jour",
                 .colonnes = {"Jour", "#Paiements", "#Chiffre d'affaires", "Remarque"},
                 .lignes = {},
                 .classesLignes = {},
                 .total = {"Total", texte_nombre(total.paiements), texte_euros(total.chiffre), ""}};
  Tableau tPaiements{.legende = "Paiements et refus par jour",
                     .colonnes = {"Jour", "#Paiements", "#Refus"},
                     .lignes = {},
                     .classesLignes = {},
                     .total = {"Total", texte_nombre(total.paiements), texte_nombre(total.refus)}};
  Tableau tCagnotte{.legende = "Cagnotte créditée et dépensée par jour",
                    .colonnes = {"Jour", "#Créditée", "#Dépensée"},
                    .lignes = {},
                    .classesLignes = {},
                    .total = {"Total", texte_euros(total.credits), texte_euros(total.deduit)}};
  int sansVente = 0;
  for (const std::string& jour : jours) {
    const Sommes s = sommes_du(jour);
    // The chart gets the short form, "22/12", to save width; the tables keep the full date.
    etiquettes.push_back(jour_court(jour));
    chiffre.valeurs.push_back(valeur(s.chiffre));
    chiffre.textes.push_back(texte_euros(s.chiffre));
    paiements.valeurs.push_back(static_cast<long double>(s.paiements));
    paiements.textes.push_back(texte_nombre(s.paiements));
    refus.valeurs.push_back(static_cast<long double>(s.refus));
    refus.textes.push_back(texte_nombre(s.refus));
    credit.valeurs.push_back(valeur(s.credits));
    credit.textes.push_back(texte_euros(s.credits));
    depense.valeurs.push_back(valeur(s.deduit));
    depense.textes.push_back(texte_euros(s.deduit));
    // Only payments count: a day with refusals and no payment is listed as without sales, though
    // its refusals still appear in the second table.
    const bool vide = s.paiements == 0;
    sansVente += vide ? 1 : 0;
    tJours.lignes.push_back(
        {jour, texte_nombre(s.paiements), texte_euros(s.chiffre), vide ? "aucune vente" : ""});
    // One entry per row even when it is empty, so that classes and rows stay aligned.
    tJours.classesLignes.emplace_back(vide ? "sans-vente" : "");
    tPaiements.lignes.push_back({jour, texte_nombre(s.paiements), texte_nombre(s.refus)});
    tCagnotte.lignes.push_back({jour, texte_euros(s.credits), texte_euros(s.deduit)});
  }
  r += section("jours", "Chiffre d'affaires par jour");
  if (jours.empty()) {
    r += paragraphe("absent", "Aucune vente sur la période.");
  } else {
    // The only chart that asks for the grey marks, which its caption explains.
    r +=
        figure(barres_verticales("Chiffre d'affaires par jour", etiquettes, {chiffre}, true),
               std::to_string(jours.size()) + (jours.size() == 1 ? " jour" : " jours") + ", dont " +
                   std::to_string(sansVente) + " sans vente (un trait gris sur l'axe).");
    r += tableau(tJours);
  }
  r += "</section>\n";

  // ---- revenue per hour of the day
  r += section("heures", "Chiffre d'affaires par heure de la journée");
  {
    // Indexed by hour of the day. Hours without sales keep their bar and row, so the axis runs
    // over the whole day.
    const auto& heures = apercu.heures();
    std::vector<std::string> eh;
    Serie sh{.nom = "Chiffre d'affaires", .classe = "ventes", .valeurs = {}, .textes = {}};
    Tableau th{.legende = "Chiffre d'affaires par heure, sur toute la période",
               .colonnes = {"Heure", "#Paiements", "#Chiffre d'affaires"},
               .lignes = {},
               .classesLignes = {},
               .total = {"Total", texte_nombre(total.paiements), texte_euros(total.chiffre)}};
    // -1 stands for no hour yet: hour 0 is a valid answer and couldn't play that part.
    int meilleure = -1;
    int creuse = -1;
    for (int h = 0; h < HEURES_PAR_JOUR; ++h) {
      const SommesHeure& s = heures[static_cast<std::size_t>(h)];
      eh.push_back(std::to_string(h));
      sh.valeurs.push_back(valeur(s.chiffre));
      sh.textes.push_back(texte_euros(s.chiffre));
      // Each row names the hour's two ends, so the last one reads "23 h – 24 h".
      th.lignes.push_back({heure_texte(h) + " – " + heure_texte(h + 1), texte_nombre(s.paiements),
                           texte_euros(s.chiffre)});
      th.classesLignes.emplace_back(s.paiements == 0 ? "sans-vente" : "");
      // Hours without a payment are already in the chart and the table; skipping them here keeps
      // the quietest hour among those that sold.
      if (s.paiements == 0) continue;
      const auto v = valeur(s.chiffre);
      // Strict comparisons, so the earliest hour wins a tie: with 50 € at 9 h, 80 € at 14 h and 50
      // € at 17 h, the best is 14 and the quietest 9.
      if (meilleure < 0 || v > valeur(heures[static_cast<std::size_t>(meilleure)].chiffre)) {
        meilleure = h;
      }
      if (creuse < 0 || v < valeur(heures[static_cast<std::size_t>(creuse)].chiffre)) creuse = h;
    }
    // The first hour with a payment sets both `meilleure` and `creuse`, so this one test covers
    // the two indexes used below.
    if (meilleure < 0) {
      r += paragraphe("absent", "Aucun paiement sur la période.");
    } else {
      r += figure(barres_verticales("Chiffre d'affaires par heure", eh, {sh}, false),
                  "Heure de la journée (de 0 à 23 h), à l'heure écrite dans le journal.");
      r += paragraphe(
          "legende",
          "Meilleure heure : " + heure_texte(meilleure) + " – " + heure_texte(meilleure + 1) +
              " (" + texte_euros(heures[static_cast<std::size_t>(meilleure)].chiffre) +
              ") ; heure la plus creuse parmi celles qui ont vendu : " + heure_texte(creuse) +
              " – " + heure_texte(creuse + 1) + " (" +
              texte_euros(heures[static_cast<std::size_t>(creuse)].chiffre) + ").");
      r += tableau(th);
    }
  }
  r += "</section>\n";

  // ---- payments and refusals per day
  r += section("paiements", "Paiements et refus par jour");
  if (jours.empty()) {
    r += paragraphe("absent", "Aucune vente sur la période.");
  } else {
    // Same series in the same order as the chart below, so the legend reads like the bars of a
    // group from left to right.
    r += legende({paiements, refus});
    r += figure(
        barres_verticales("Paiements et refus par jour", etiquettes, {paiements, refus}, false),
        "Nombre de paiements et de refus de chaque jour.");
    r += tableau(tPaiements);
  }
  r += "</section>\n";

  // ---- VAT per rate
  r += section("tva", "TVA par taux");
  // Tested on its own rather than through `jours`: there may be sales in the period without any
  // rate recorded for them.
  if (apercu.parTaux().empty()) {
    r += paragraphe("absent",
                    "Pas dans ce journal : ses ventes ne portent pas le taux de TVA de chaque "
                    "article.");
  } else {
    std::vector<std::string> et;
    Serie st{.nom = "TTC", .classe = "ventes", .valeurs = {}, .textes = {}};
    Tableau tt{.legende = "TVA par taux",
               .colonnes = {"Taux", "#HT", "#TVA", "#TTC"},
               .lignes = {},
               .classesLignes = {},
               .total = {}};
    // Here the total row is added up from the rows themselves, so it is the sum of the lines above
    // it.
    Centimes ht = 0;
    Centimes tva = 0;
    Centimes ttc = 0;
    for (const auto& [taux, t] : apercu.parTaux()) {
      // The key is in hundredths of a percent: 550 gives "5.5 %", both as the bar's label and as
      // the row's heading.
      const std::string nomTaux = texte_taux(taux) + " %";
      et.push_back(nomTaux);
      st.valeurs.push_back(static_cast<long double>(t.ttc));
      st.textes.push_back(texte_euros(t.ttc));
      tt.lignes.push_back({nomTaux, texte_euros(t.ht), texte_euros(t.tva), texte_euros(t.ttc)});
      ht += t.ht;
      tva += t.tva;
      ttc += t.ttc;
    }
    // Set only after the loop, once the three sums are complete.
    tt.total = {"Total", texte_euros(ht), texte_euros(tva), texte_euros(ttc)};
    r += figure(barres_horizontales("TTC par taux de TVA", et, st), "Montant TTC de chaque taux.");
    r += tableau(tt);
  }
  r += "</section>\n";

  // ---- pot credited and spent per day
  r += section("cagnotte", "Cagnotte créditée et dépensée par jour");
  if (jours.empty()) {
    r += paragraphe("absent", "Aucune vente sur la période.");
  } else {
    // Each section is given its own pair of colours through the classes of its series; here credit
    // and depense.
    r += legende({credit, depense});
    r += figure(barres_verticales("Cagnotte créditée et dépensée par jour", etiquettes,
                                  {credit, depense}, false),
                "Ce que les ventes ont crédité sur les cagnottes, et ce qui en a été dépensé.");
    r += tableau(tCagnotte);
  }
  r += "</section>\n";

  // ---- best-selling articles
  r += section("articles", "Les articles les plus vendus");
  // Two rankings in one section, by amount and then by quantity. The `continue`s below skip only
  // the current ranking, and the section is closed after the loop in all cases.
  for (const bool parMontant : {true, false}) {
    const std::vector<VentesArticle> liste = apercu.meilleurs(parMontant);
    const std::string titre =
        parMontant ? "Les dix premiers par chiffre d'affaires" : "Les dix premiers par quantité";
    r += "<h3>" + echapper(titre) + "</h3>\n";
    // Amounts per article need the price of each line, quantities don't: without prices the first
    // ranking gives way to a note and the second is still shown.
    if (parMontant && !apercu.lignesDetaillees()) {
      r += paragraphe("absent",
                      "Pas dans ce journal : ses ventes ne donnent que le total de chaque panier, "
                      "pas le prix de chaque article.");
      continue;
    }
    if (liste.empty()) {
      r += paragraphe("absent", "Aucun article vendu sur la période.");
      continue;
    }
    std::vector<std::string> ea;
    Serie sa{.nom = titre, .classe = "ventes", .valeurs = {}, .textes = {}};
    Tableau ta{.legende = titre,
               .colonnes = {"Rang", "#Référence", "Article", "#Quantité"},
               .lignes = {},
               .classesLignes = {},
               .total = {}};
    // The extra header goes with the extra cell added to each row below, under the same condition;
    // one without the other would misalign the table.
    if (parMontant) ta.colonnes.emplace_back("#Chiffre d'affaires");
    int rang = 0;
    for (const VentesArticle& a : liste) {
      // The rank is the position in the list, counted from 1: articles that tie still get
      // different ranks.
      ++rang;
      // The bar carries the reference alone, as the space left of the bars is only 70 units; the
      // table gives the name.
      ea.push_back("n° " + std::to_string(a.reference));
      // Value and text follow the ranking's measure together, so a bar's length and the words
      // after it speak of the same thing.
      sa.valeurs.push_back(static_cast<long double>(parMontant ? a.montant : a.quantite));
      sa.textes.push_back(parMontant ? texte_euros(a.montant) : texte_nombre(a.quantite));
      std::vector<std::string> ligne = {std::to_string(rang), std::to_string(a.reference),
                                        nom_article(a, libelles, boutique),
                                        texte_nombre(a.quantite)};
      if (parMontant) ligne.push_back(texte_euros(a.montant));
      // The row is built afresh on each turn, so it can be moved rather than copied; `ligne` must
      // not be used after this.
      ta.lignes.push_back(std::move(ligne));
    }
    r += figure(barres_horizontales(titre, ea, sa),
                parMontant ? "Chiffre d'affaires de chaque article (référence)."
                           : "Quantité vendue de chaque article (référence).");
    r += tableau(ta);
  }
  r += "</section>\n";

  // ---- corrections
  const Corrections& c = apercu.corrections();
  // Unlike the other sections, this one is left out altogether when there is nothing to report.
  if (c.nombre > 0) {
    r += section("corrections", "Corrections");
    r += tableau({.legende = "Corrections de la période",
                  .colonnes = {"", "#Valeur"},
                  .lignes = {{"Corrections", texte_nombre(c.nombre)},
                             {"Montant corrigé", texte_euros(c.montant)}},
                  .classesLignes = {},
                  .total = {}});
    r += "</section>\n";
  }

  r += "</main>\n<footer>\n" +
       paragraphe("",
                  "Établi par drive à partir du journal des ventes, vérifié enregistrement "
                  "par enregistrement. Les montants sont en euros, les heures celles écrites "
                  "dans le journal.") +
       "</footer>\n</body>\n</html>\n";
  return r;
}
