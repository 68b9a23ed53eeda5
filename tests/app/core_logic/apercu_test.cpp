// SPDX-License-Identifier: GPL-3.0-or-later
// The shop at a glance: the sums of the period, the page's tables and bars,
// and the terminal chart, over a journal whose figures are known.

#include "app/core_logic/apercu.h"
#include "app/core_logic/graphique.h"
#include "app/core_logic/rapport_html.h"
#include "app/rapports/rapports.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/apercu_essai.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;
using Lignes = std::vector<std::vector<std::string>>;

// U+202F between thousands, U+00A0 before the sign.
const std::string F = "\u202F";
// In UTF-8 F takes three bytes and E five, so code that walks a formatted amount has to step by
// their size() and not by one character.
const std::string E = "\u00A0€";

// Options for the HTML page. An empty bound leaves that side of the period to the records. The
// shop's name holds an ampersand so that the page's escaping shows in its title.
OptionsJournal page(std::string depuis = "", std::string jusqua = "") {
  OptionsJournal o;
  o.depuis = std::move(depuis);
  o.jusqua = std::move(jusqua);
  o.html = true;
  o.boutique.nom = "Drive des Lilas & fils";
  return o;
}

// Amounts are whole centimes, so these cases need no rounding; what is at stake is the sign, the
// two decimals and the grouping by thousands.
TEST(Apercu, MontantsALaFrancaise) {
  struct Cas {
    Centimes centimes;
    std::string texte;
  };
  // -40 is the case where the sign is easily lost: -40 / 100 is 0 in integers, and 0 has no sign.
  // 99999 is the last amount without a separator, and -123456789 needs two of them.
  const Cas cas[] = {
      {0, "0,00" + E},
      {5, "0,05" + E},
      {-40, "-0,40" + E},
      {99999, "999,99" + E},
      {123450, "1" + F + "234,50" + E},
      {-123456789, "-1" + F + "234" + F + "567,89" + E},
  };
  for (const Cas& c : cas) EXPECT_EQ(texte_euros(c.centimes), c.texte);
  // A total flagged out of bounds prints words even though its centimes field holds 0, so the flag
  // has to be looked at before the amount.
  EXPECT_EQ(texte_euros(Total{.centimes = 0, .horsLimites = true}), "hors limites");
  EXPECT_EQ(texte_nombre(1234567), "1" + F + "234" + F + "567");
  EXPECT_EQ(texte_nombre(999), "999");
  // The three dates cover a plain day, the first of a month, written "1er" where other days keep a
  // bare number, and 29 February of a leap year.
  EXPECT_EQ(date_en_toutes_lettres("2026-12-22"), "mardi 22 décembre 2026");
  EXPECT_EQ(date_en_toutes_lettres("2027-03-01"), "lundi 1er mars 2027");
  EXPECT_EQ(date_en_toutes_lettres("2028-02-29"), "mardi 29 février 2028");
}

TEST(Apercu, JoursDeLaPeriodeSansTrou) {
  // The zone and the folder come before the records are written: ecrireVentesConnues is given no
  // path, yet its journal is read back through d.
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  ApercuVentes a;
  const auto rapport = [&](const std::string& depuis, const std::string& jusqua) {
    EnTeteApercu t;
    t.depuis = depuis;
    t.jusqua = jusqua;
    return t;
  };
  // Fed as the command feeds it: the three days' sums come from the records.
  std::string contenu = d.lire("donnee/journal.txt");
  // Both are filled by verifier_journal. The test has no use for their values, as it asserts the
  // verdict and takes the days from what the callback added.
  int nombre = 0;
  int ligne = 0;
  ASSERT_EQ(
      verifier_journal(contenu, nombre, ligne, [&](const Enregistrement& e) { a.ajouter(e); }),
      Alteration::Aucune);
  using V = std::vector<std::string>;
  // Without bounds the days run from the first record to the last, and the 21st is listed although
  // it sold nothing.
  EXPECT_EQ(jours_affiches(a, rapport("", "")), (V{"2026-12-20", "2026-12-21", "2026-12-22"}));
  // One bound is enough to widen the period: the 19th comes before the first record and is still
  // listed, while the end stays on the last record's day.
  EXPECT_EQ(jours_affiches(a, rapport("2026-12-19", "")),
            (V{"2026-12-19", "2026-12-20", "2026-12-21", "2026-12-22"}));
  // With both bounds given, days beyond the last record are listed too, here across a change of
  // year.
  EXPECT_EQ(jours_affiches(a, rapport("2026-12-31", "2027-01-01")),
            (V{"2026-12-31", "2027-01-01"}));
  // Bounds in reverse order give an empty list, not an error.
  EXPECT_EQ(jours_affiches(a, rapport("2026-12-22", "2026-12-21")), V{});
  // Bounds ten years and more apart are narrowed to the records' days.
  EXPECT_EQ(jours_affiches(a, rapport("1990-01-01", "2090-01-01")).size(), 3U);
  // With neither records nor bounds there is no day to start from, so the list is empty.
  EXPECT_EQ(jours_affiches(ApercuVentes{}, rapport("", "")), V{});
}

TEST(Apercu, LesTablesDeLaPagePortentLesChiffresDuJournal) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  const essai::Rapport r = essai::rapport(page());
  ASSERT_EQ(r.statut, 0);
  const std::string html = r.journal.sortie;
  EXPECT_EQ(r.journal.erreur, "");
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"fr\">\n"));
  EXPECT_NE(html.find("<h1>Drive des Lilas &amp; fils</h1>"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"verdict integre\" role=\"status\">Journal intègre : 5 "
                      "enregistrements, chaîne vérifiée.</p>"),
            std::string::npos);
  EXPECT_NE(html.find("Tout le journal : du dimanche 20 décembre 2026 au mardi 22 décembre 2026"),
            std::string::npos);
  // Index 3 is record n° 4, the closing of 20 December. The page shows the first 16 characters of
  // its digest, and the number printed beside it counts from 1.
  const std::string ancre =
      essai::empreinte(essai::champsDuJournal(d.lire("donnee/journal.txt"))[3]);
  EXPECT_NE(html.find("<li>Dernière ancre : " + ancre.substr(0, 16) +
                      ", clôture du jour 2026-12-20 (n° 4).</li>"),
            std::string::npos);

  // Revenue is 20.00 + 30.50 + 1234.50 = 1285.00 over the three payments. The refusal has its own
  // row and adds nothing to it.
  EXPECT_EQ(essai::tableauDeLaPage(html, "Totaux de la période"),
            (Lignes{{"Paiements", "3"},
                    {"Refus", "1"},
                    {"Chiffre d'affaires", "1" + F + "285,00" + E},
                    {"Cagnotte créditée", "128,50" + E},
                    {"Cagnotte dépensée", "15,00" + E}}));
  // The 21st keeps a row with zeros and a remark, so a day without sales can be told from a day
  // left out. The 20th is 20.00 + 30.50 = 50.50.
  EXPECT_EQ(essai::tableauDeLaPage(html, "Chiffre d'affaires par jour"),
            (Lignes{{"2026-12-20", "2", "50,50" + E, ""},
                    {"2026-12-21", "0", "0,00" + E, "aucune vente"},
                    {"2026-12-22", "1", "1" + F + "234,50" + E, ""},
                    {"Total", "3", "1" + F + "285,00" + E, ""}}));
  EXPECT_EQ(essai::tableauDeLaPage(html, "Paiements et refus par jour"),
            (Lignes{{"2026-12-20", "2", "1"},
                    {"2026-12-21", "0", "0"},
                    {"2026-12-22", "1", "0"},
                    {"Total", "3", "1"}}));
  EXPECT_EQ(essai::tableauDeLaPage(html, "Cagnotte créditée et dépensée par jour"),
            (Lignes{{"2026-12-20", "5,05" + E, "5,00" + E},
                    {"2026-12-21", "0,00" + E, "0,00" + E},
                    {"2026-12-22", "123,45" + E, "10,00" + E},
                    {"Total", "128,50" + E, "15,00" + E}}));
  const Lignes heures =
      essai::tableauDeLaPage(html, "Chiffre d'affaires par heure, sur toute la période");
  // 24 hours and a total row. The size is asserted before the loop because the loop indexes the
  // rows; the total row is not compared there.
  ASSERT_EQ(heures.size(), 25U);
  for (int h = 0; h < 24; ++h) {
    // Hours are summed over the whole period, whatever the day: 10 h and 17 h come from the 20th,
    // 9 h from the 22nd.
    const std::string montant = h == 9    ? "1" + F + "234,50"
                                : h == 10 ? "20,00"
                                : h == 17 ? "30,50"
                                          : "0,00";
    const std::string n = h == 17 ? "1" : (h == 9 || h == 10) ? "1" : "0";
    EXPECT_EQ(heures[static_cast<std::size_t>(h)],
              (std::vector<std::string>{std::to_string(h) + " h – " + std::to_string(h + 1) + " h",
                                        n, montant + E}));
  }
  // The quietest hour is sought among those that sold, otherwise one of the many hours at 0,00
  // would win. Here 10 h with 20,00 comes below 17 h with 30,50.
  EXPECT_NE(html.find("Meilleure heure : 9 h – 10 h (1" + F + "234,50" + E +
                      ") ; heure la plus creuse parmi celles qui ont vendu : 10 h – 11 h (20,00" +
                      E + ")."),
            std::string::npos);
  // The refused cart sold nothing; names as the shop has none yet.
  EXPECT_EQ(essai::tableauDeLaPage(html, "Les dix premiers par quantité"),
            (Lignes{{"1", "9", "Article 9", "50"},
                    {"2", "3", "Article 3", "5"},
                    {"3", "7", "Article 7", "3"}}));
  // What today's records do not hold is said, not guessed.
  EXPECT_NE(
      html.find("<h3>Les dix premiers par chiffre d&#39;affaires</h3>\n<p class=\"absent\">Pas "
                "dans ce journal"),
      std::string::npos);
  // The VAT section stays in place and says that the figures are absent, whereas the corrections
  // section, checked next, is left out when there are none.
  EXPECT_NE(html.find("<section id=\"tva\">\n<h2>TVA par taux</h2>\n<p class=\"absent\">Pas dans "
                      "ce journal"),
            std::string::npos);
  EXPECT_EQ(html.find("id=\"corrections\""), std::string::npos);
  // The page must stand alone, with no outside resource and no script. The search is for the bare
  // text "http", so even a namespace address on an svg element would fail it.
  EXPECT_EQ(html.find("http"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST(Apercu, UneBarreParJourEnProportion) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  const std::string html = essai::rapport(page()).journal.sortie;
  const std::vector<std::string> svg = essai::svgDeLaPage(html);
  ASSERT_GE(svg.size(), 5U);  // days, hours, payments, pot, articles
  // Heights are compared as shares of the tallest bar, so the test does not depend on the chart's
  // size in pixels. The first day should reach 50.50 / 1234.50, about 4.1 % of the last one.
  const std::vector<double> hauteurs = essai::attributsDesBarres(svg[0], "ventes", "height");
  ASSERT_EQ(hauteurs.size(), 3U);
  const double revenus[] = {50.50, 0.0, 1234.50};
  const double max = *std::max_element(hauteurs.begin(), hauteurs.end());
  // Guards the divisions below: with bars all at zero height the ratios would mean nothing.
  ASSERT_GT(max, 0.0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(hauteurs[i] / max, revenus[i] / 1234.50, 0.0001) << i;
  }
  // The day without sales is marked on the axis.
  EXPECT_EQ(essai::attributsDesBarres(svg[0], "sans-vente", "height").size(), 1U);
  // Hours: 24 bars; payments and refusals: two a day; the pot likewise.
  EXPECT_EQ(essai::attributsDesBarres(svg[1], "barre", "height").size(), 24U);
  // Three bars for refusals although there was one refusal: days at zero get a bar too, which
  // keeps the two series aligned day by day.
  EXPECT_EQ(essai::attributsDesBarres(svg[2], "ventes", "height").size(), 3U);
  EXPECT_EQ(essai::attributsDesBarres(svg[2], "refus", "height").size(), 3U);
  EXPECT_EQ(essai::attributsDesBarres(svg[3], "credit", "height").size(), 3U);
  // The article bars lie flat, so their length is in the width. There are three because the paid
  // carts hold three different articles.
  EXPECT_EQ(essai::attributsDesBarres(svg[4], "barre", "width").size(), 3U);
}

// The page's totals are -j's summary and the CSV's sums.
TEST(Apercu, TotauxEgauxAuResumeEtAuCsv) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  const std::string html = essai::rapport(page()).journal.sortie;
  // Default options give the plain listing, whose last lines carry the summary compared with the
  // page.
  const essai::Rapport j = essai::rapport();
  ASSERT_EQ(j.statut, 0);
  EXPECT_NE(j.journal.sortie.find("Total : 3 paiements, 1 refus, chiffre d'affaires 1285.00 "
                                  "euros, cagnotte créditée 128.50 euros, cagnotte dépensée "
                                  "15.00 euros\n"),
            std::string::npos);
  // From the page back to -j's form.
  const auto enPoint = [](std::string t) {
    std::string r;
    // "1 234,50 €" becomes "1234.50": the thousands separator is skipped, the comma turns into a
    // point, and the loop stops at the euro sign with its space. The index moves by the
    // separator's size less one because the loop adds the last step itself.
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t.compare(i, F.size(), F) == 0) {
        i += F.size() - 1;
      } else if (t.compare(i, E.size(), E) == 0) {
        break;
      } else {
        r += t[i] == ',' ? '.' : t[i];
      }
    }
    return r;
  };
  const Lignes totaux = essai::tableauDeLaPage(html, "Totaux de la période");
  ASSERT_EQ(totaux.size(), 5U);
  // Rebuilds the summary line from the page's own cells, so the two outputs are compared with each
  // other and not just with the figures written in this test.
  const std::string resume = "Total : " + totaux[0][1] + " paiements, " + totaux[1][1] +
                             " refus, chiffre d'affaires " + enPoint(totaux[2][1]) +
                             " euros, cagnotte créditée " + enPoint(totaux[3][1]) +
                             " euros, cagnotte dépensée " + enPoint(totaux[4][1]) + " euros\n";
  EXPECT_NE(j.journal.sortie.find(resume), std::string::npos) << resume;

  // The CSV's sales, summed as the journal counts them.
  OptionsJournal csv;
  csv.csv = true;
  const std::string texte = essai::rapport(csv).journal.sortie;
  Centimes chiffre = 0;
  Centimes credits = 0;
  Centimes deduit = 0;
  const auto centimes = [](const std::string& t) {
    // Rounds instead of truncating, because a decimal amount times 100 can fall just under the
    // integer: 0.29 * 100 gives 28.999999999999996, which a cast would turn into 28.
    return static_cast<Centimes>(std::llround(std::stod(t) * 100));
  };
  // Starts after the header row. The walk relies on every row, the last included, ending in CR LF.
  std::size_t debut = texte.find("\r\n") + 2;
  while (debut < texte.size()) {
    const std::size_t fin = texte.find("\r\n", debut);
    std::vector<std::string> c;
    std::string champ;
    // The comma added at the end closes the last field, which would otherwise never be pushed. The
    // split pays no heed to quotes, so the columns read below must come after no quoted comma.
    for (char ch : texte.substr(debut, fin - debut) + ",") {
      if (ch == ',') {
        c.push_back(champ);
        champ.clear();
      } else {
        champ += ch;
      }
    }
    // Column 2 is the kind of record, 5 the amount, 10 the pot credited and 11 the pot spent. A
    // refusal's amount stays out of the revenue, while its pot columns are summed like a
    // payment's. Other kinds, such as closings, count for nothing.
    if (c[2] == "PAIEMENT") chiffre += centimes(c[5]);
    if (c[2] == "PAIEMENT" || c[2] == "REFUS") {
      credits += centimes(c[10]);
      deduit += centimes(c[11]);
    }
    debut = fin + 2;
  }
  // The sums go through the page's own formatter, so the comparison is on the exact text,
  // separators included.
  EXPECT_EQ(texte_euros(chiffre), totaux[2][1]);
  EXPECT_EQ(texte_euros(credits), totaux[3][1]);
  EXPECT_EQ(texte_euros(deduit), totaux[4][1]);
}

TEST(Apercu, PeriodeChoisieEtJourneeSansRien) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  // Both bounds are inclusive: the same date twice gives a period of one day, and this one has no
  // sales.
  const std::string html = essai::rapport(page("2026-12-21", "2026-12-21")).journal.sortie;
  EXPECT_NE(html.find("Du lundi 21 décembre 2026 au lundi 21 décembre 2026"), std::string::npos);
  EXPECT_EQ(
      essai::tableauDeLaPage(html, "Chiffre d'affaires par jour"),
      (Lignes{{"2026-12-21", "0", "0,00" + E, "aucune vente"}, {"Total", "0", "0,00" + E, ""}}));
  EXPECT_NE(html.find("<p class=\"absent\">Aucun paiement sur la période.</p>"), std::string::npos);
  // An empty journal still gives its page.
  DossierDonnees vide;
  // The report now works on the folder made last, where no journal was written: that counts as an
  // empty journal, with status 0 and a sound verdict, not as a read failure.
  const essai::Rapport r = essai::rapport(page());
  EXPECT_EQ(r.statut, 0);
  EXPECT_NE(r.journal.sortie.find("<p class=\"verdict integre\" role=\"status\">Aucune vente "
                                  "enregistrée.</p>"),
            std::string::npos);
  EXPECT_NE(r.journal.sortie.find("Aucune vente sur la période."), std::string::npos);
}

// A journal that does not verify: the page all the same, the verdict in red
// at its top, the red line on standard error as -j prints it, status 1.
TEST(Apercu, JournalAltereLaPageQuandMeme) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  std::string j = d.lire("donnee/journal.txt");
  // The tabs on both sides pin the search to a whole field. Changing the amount without making the
  // digest again is what breaks record 2.
  const std::size_t p = j.find("\t30.50\t");
  ASSERT_NE(p, std::string::npos);
  j.replace(p, 7, "\t3.50\t");
  d.ecrire("donnee/journal.txt", j);
  const essai::Rapport r = essai::rapport(page());
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.journal.erreur,
            "\033[31mERREUR : Journal altéré à l'enregistrement 2 (empreinte).\033[0m\n");
  const std::string html = r.journal.sortie;
  EXPECT_NE(html.find("<p class=\"verdict altere\" role=\"status\">Journal altéré à "
                      "l&#39;enregistrement 2 (empreinte).</p>\n<ul "
                      "class=\"details\">\n<li>Les chiffres portent sur les 1 enregistrement "),
            std::string::npos)
      << html.substr(0, 3000);
  // The figures stop before the altered record: the first sale's 20,00 remains, and the later
  // records are left out even though their own text was not touched.
  EXPECT_EQ(essai::tableauDeLaPage(html, "Totaux de la période")[2][1], "20,00" + E);
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

// A journal that cannot be read: the system's word on standard error as -j
// says it, and a page that says so.
TEST(Apercu, JournalIllisibleLaPageLeDit) {
  DossierDonnees d;
  // A directory in the file's place makes the read fail even for root, which a file without read
  // permission would not.
  std::filesystem::create_directory("donnee/journal.txt");
  const essai::Rapport r = essai::rapport(page());
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.journal.erreur, "donnee/journal.txt: Is a directory\n");
  EXPECT_NE(r.journal.sortie.find("<p class=\"verdict altere\" role=\"status\">Le journal "
                                  "donnee/journal.txt n&#39;a pas pu être lu.</p>"),
            std::string::npos);
}

TEST(Apercu, GraphiqueDuTerminal) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  OptionsJournal o;
  o.graphique = true;
  const essai::Rapport r = essai::rapport(o);
  EXPECT_EQ(r.statut, 0);
  const std::string plein = "█";
  // Builds the expected bar: the green sequence, the full blocks, the partial block if there is
  // one, then the reset. The padding is added by the caller after the reset, so it stays
  // uncoloured.
  const auto barre = [&](int colonnes, const std::string& fin) {
    std::string b = "\033[32m";
    for (int i = 0; i < colonnes; ++i) b += plein;
    return b + fin + "\033[0m";
  };
  // Label 10, blank, bar 58, blank, amount 10: 80 columns. 50.50 / 1234.50
  // of 58 columns is 2.37 columns: 19 eighths, two full blocks and three
  // eighths.
  const std::string montantMax = "1" + F + "234,50" + E;
  // The first bar takes three cells, two full and one partial, so 55 spaces complete the 58. The
  // next space is the blank, and three more bring "50,50 €" to 10 columns. For the 21st, "aucune
  // vente" takes 12 columns of the bar's place and 46 spaces fill the rest.
  const std::string attendu =
      "Chiffre d'affaires par jour :\n"
      "2026-12-20 " +
      barre(2, "▍") + std::string(55, ' ') + "    50,50" + E + "\n" + "2026-12-21 aucune vente" +
      std::string(46, ' ') + "     0,00" + E + "\n" + "2026-12-22 " + barre(58, "") + " " +
      montantMax + "\n" + "Total : 1" + F + "285,00" + E +
      ", 3 paiements, 1 refus\n"
      "Grand total perpétuel : 1" +
      F + "285,00" + E +
      "\n"
      "Clôtures : 1, non signées.\n"
      "Dernière ancre : " +
      essai::empreinte(essai::champsDuJournal(d.lire("donnee/journal.txt"))[3]).substr(0, 16) +
      ", clôture du jour 2026-12-20 (n° 4).\n"
      "Journal intègre : 5 enregistrements, chaîne vérifiée.\n";
  EXPECT_EQ(r.journal.sortie, attendu);
  // Every line within 80 columns, colours aside.
  std::string sansCouleur = r.journal.sortie;
  for (const std::string c : {"\033[32m", "\033[0m"}) {
    // The search starts again after each removal, since erasing shifts the text and makes earlier
    // positions stale.
    for (std::size_t p = sansCouleur.find(c); p != std::string::npos; p = sansCouleur.find(c)) {
      sansCouleur.erase(p, c.size());
    }
  }
  std::size_t debut = 0;
  while (debut < sansCouleur.size()) {
    const std::size_t fin = sansCouleur.find('\n', debut);
    // The width is counted in terminal columns, not bytes: a full block takes three bytes in
    // UTF-8, so the longest bar alone is 174 bytes for 58 columns.
    EXPECT_LE(colonnes(std::string_view(sansCouleur).substr(debut, fin - debut)), 80);
    debut = fin + 1;
  }

  o.parHeure = true;
  const std::string heures = essai::rapport(o).journal.sortie;
  // By hour the label takes 4 columns, which leaves 64 for the bar: 4 + 1 + 64 + 1 + 10 = 80. An
  // hour without sales keeps its bar blank, with no remark as there is for a day.
  EXPECT_TRUE(heures.starts_with("Chiffre d'affaires par heure :\n 0 h " + std::string(64, ' ') +
                                 "     0,00" + E + "\n"))
      << heures;
  EXPECT_NE(heures.find("\n 9 h " + barre(64, "") + " " + montantMax + "\n"), std::string::npos);
  // 30.50 / 1234.50 of 64 columns: 13 eighths.
  EXPECT_NE(heures.find("\n17 h " + barre(1, "▋") + std::string(62, ' ') + "    30,50" + E + "\n"),
            std::string::npos)
      << heures;
}

}  // namespace

namespace {

// Records that hold their receipt's lines: each article's amount and name,
// the VAT per rate, and a correction, as the journal's detailed records give
// them.
TEST(Apercu, VentesDetailleesParArticleTauxEtCorrections) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  std::vector<Enregistrement> ventes;
  const std::string contenu = d.lire("donnee/journal.txt");
  int nombre = 0;
  int ligne = 0;
  ASSERT_EQ(verifier_journal(contenu, nombre, ligne,
                             [&](const Enregistrement& e) {
                               // Closings are left out so that the indexes below count sales and
                               // refusals: 0 and 1 are the payments of the 20th, 2 the refusal and
                               // 3 the payment of the 22nd.
                               if (!e.cloture) ventes.push_back(e);
                             }),
            Alteration::Aucune);
  ASSERT_EQ(ventes.size(), 4U);
  Recu premier;
  // Amounts are in centimes and rates in hundredths of a percent, so 550 is 5.5 %. The name holds
  // angle brackets to put the page's escaping to the test.
  premier.lignes = {{.reference = 7,
                     .quantite = 2,
                     .prixUnitaire = 500,
                     .montant = 1000,
                     .taux = 550,
                     .nom = "Pâtes <fraîches>"},
                    {.reference = 3,
                     .quantite = 1,
                     .prixUnitaire = 1000,
                     .montant = 1000,
                     .taux = 2000,
                     .nom = "Vin"}};
  premier.total = 2000;
  // Tax is taken out of the price paid: 1000 / 1.055 rounds to 948, which leaves 52, and 1000 /
  // 1.2 rounds to 833, which leaves 167. In each entry ht + tva equals ttc.
  premier.parTaux = {{.taux = 550, .ht = 948, .tva = 52, .ttc = 1000},
                     {.taux = 2000, .ht = 833, .tva = 167, .ttc = 1000}};
  Recu correction;
  // Names the sale being corrected. The quantities and amounts of a correction are negative, so
  // adding them to the sums takes them off.
  correction.venteCorrigee = 1;
  correction.lignes = {{.reference = 7,
                        .quantite = -1,
                        .prixUnitaire = 500,
                        .montant = -500,
                        .taux = 550,
                        .nom = "Pâtes <fraîches>"}};
  correction.total = -500;
  correction.parTaux = {{.taux = 550, .ht = -474, .tva = -26, .ttc = -500}};
  ApercuVentes a;
  // With a receipt the quantities come from its lines and the record's cart is not counted on top:
  // article 7 would otherwise end above the 2 expected below.
  a.ajouter(ventes[0], &premier);
  a.ajouter(ventes[1]);  // a record of today's format beside them
  a.ajouter(ventes[2]);
  // The record serves here just to carry the receipt, which makes it a correction: its cart,
  // already counted two lines above, is not added a second time.
  a.ajouter(ventes[1], &correction);

  // One detailed record is enough for this to be true, even beside records that have no lines.
  EXPECT_TRUE(a.lignesDetaillees());
  EXPECT_EQ(a.corrections().nombre, 1);
  EXPECT_EQ(a.corrections().montant, -500);
  ASSERT_EQ(a.parTaux().size(), 2U);
  // 1000 - 500 = 500 at 5.5 %, made of 948 - 474 = 474 before tax and 52 - 26 = 26 of tax. The
  // plain record adds nothing here, as it gives no rate.
  EXPECT_EQ(a.parTaux().at(550).ttc, 500);
  EXPECT_EQ(a.parTaux().at(550).ht + a.parTaux().at(550).tva, 500);
  // The flag picks the ranking, true by amount and false by quantity. The two orders differ on
  // purpose: article 3 leads with 10.00 against 5.00, article 7 with 2 units against 1.
  const std::vector<VentesArticle> parMontant = a.meilleurs(true);
  ASSERT_EQ(parMontant.size(), 2U);
  EXPECT_EQ(parMontant[0].reference, 3);  // 10.00 before 5.00 once corrected
  EXPECT_EQ(parMontant[1].montant, 500);
  const std::vector<VentesArticle> parQuantite = a.meilleurs(false);
  EXPECT_EQ(parQuantite[0].reference, 7);  // 2 - 1 + 1 (the plain record's 7*1)
  EXPECT_EQ(parQuantite[0].quantite, 2);

  EnTeteApercu tete;
  tete.verdict = "Journal intègre.";
  Libelles libelles;
  // The three lists run in parallel, one index for one article. Article 3 is named here and also
  // in the receipt, so the table shows which of the two names wins.
  libelles.reference = {3};
  libelles.taux = {2000};
  libelles.nom = {"Nom du fichier, que le journal remplace"};
  const std::string html = page_html(a, tete, libelles, Boutique{});
  EXPECT_EQ(essai::tableauDeLaPage(html, "TVA par taux"),
            (Lignes{{"5.5 %", "4,74" + E, "0,26" + E, "5,00" + E},
                    {"20 %", "8,33" + E, "1,67" + E, "10,00" + E},
                    {"Total", "13,07" + E, "1,93" + E, "15,00" + E}}));
  // The helper gives the cells back with their entities decoded, hence the bare angle brackets.
  // The escaping itself is checked on the raw page just after.
  EXPECT_EQ(essai::tableauDeLaPage(html, "Les dix premiers par chiffre d'affaires"),
            (Lignes{{"1", "3", "Vin", "1", "10,00" + E},
                    {"2", "7", "Pâtes <fraîches>", "2", "5,00" + E}}));
  EXPECT_NE(html.find("Pâtes &lt;fraîches&gt;"), std::string::npos);
  EXPECT_EQ(essai::tableauDeLaPage(html, "Corrections de la période"),
            (Lignes{{"Corrections", "1"}, {"Montant corrigé", "-5,00" + E}}));
  // An article the records do not name takes the names' file's.
  Recu sansNom = premier;
  // With the names cleared, both fallbacks show: article 3 takes the name from the file, and
  // article 7, which the file does not list, becomes "Article 7".
  for (LigneRecu& l : sansNom.lignes) l.nom.clear();
  ApercuVentes b;
  b.ajouter(ventes[0], &sansNom);
  // This local string hides the page() function of the same name until the end of the test.
  const std::string page = page_html(b, tete, libelles, Boutique{});
  EXPECT_EQ(essai::tableauDeLaPage(page, "Les dix premiers par quantité"),
            (Lignes{{"1", "7", "Article 7", "2"},
                    {"2", "3", "Nom du fichier, que le journal remplace", "1"}}));
}

}  // namespace
