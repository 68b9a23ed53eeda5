// SPDX-License-Identifier: GPL-3.0-or-later
// The page and the chart of `drive -j` from the built program: the command
// lines refused, the colours, and the page read strictly, its SVG as XML, and
// opened in a real browser (Debian's chromium, headless) whose screenshot,
// print and text the test leaves for a person to look at.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/apercu_essai.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;

// Runs the built program on a scratch data directory and checks its exit status, its two output
// streams and the page it writes. A test creates the directory first, then the known sales where
// it needs them, then launches the program through the helper that keeps standard output and
// standard error apart. The same page text then goes to a strict parser, an XML checker and a
// browser, whose results are compared with what the program printed. Files meant for a person go
// to a directory in the build tree that outlives the run, so stale ones are removed before a check
// relies on their presence.
const std::string USAGE = "Essayez « drive --help ».\n";

// Captures the two streams separately, so a test can require that the page or the chart stays on
// standard output while errors go to standard error. Environment entries are written as
// NAME=value.
essai::Issue drive(const DossierDonnees& d, std::vector<std::string> arguments,
                   std::vector<std::string> environnement = {}) {
  return essai::lancerProgramme({.dossier = d.racine(),
                                 .arguments = std::move(arguments),
                                 .environnement = std::move(environnement),
                                 .fluxSepares = true,
                                 .delaiMaxSecondes = 60});
}

// Where the test leaves what a person looks at: the page, its screenshot, its
// print, the browser's text of it.
fs::path sorties() {
  // Under the build tree rather than the test's data directory, so the files remain after the
  // test. Creating a directory that already exists is not an error, so any test may call this
  // first.
  fs::path p = fs::path(DRIVE_CONSTRUCTION) / "sorties-essais" / "apercu";
  fs::create_directories(p);
  return p;
}

// Binary mode writes the bytes as they are. The temporary stream closes at the end of the
// statement, so the file is complete before a program launched on the next line opens it.
void ecrireFichier(const fs::path& chemin, const std::string& texte) {
  std::ofstream(chemin, std::ios::binary) << texte;
}

std::string lireFichier(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A program on PATH, or empty.
std::string surLeChemin(const std::string& nom) {
  // PATH may be unset, and building a string from a null pointer is undefined, hence the empty
  // text in its place.
  const char* chemin = std::getenv("PATH");
  std::stringstream s(chemin != nullptr ? chemin : "");
  std::string dossier;
  while (std::getline(s, dossier, ':')) {
    // An empty element of PATH gives the bare name, which is looked up in the current directory.
    const fs::path p = fs::path(dossier) / nom;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

// The refusals must happen before any output: status 2, an empty standard output, then the exact
// message followed by the pointer to the help.
TEST(ApercuProgramme, LignesDeCommandeRefusees) {
  DossierDonnees d;
  struct Cas {
    std::vector<std::string> arguments;
    std::string erreur;
  };
  // The messages quote an option as it was typed, value included. For the pair that does not go
  // together, the chart is named first whichever of the two came first on the command line.
  // --par-heure is refused even with -j, because it depends on --graphique.
  const Cas cas[] = {
      {{"--evenements", "--format=html"},
       "drive: l'option « --format=html » ne sert qu'avec --journal\n"},
      {{"--format=html"}, "drive: l'option « --format=html » ne sert qu'avec --journal\n"},
      {{"--graphique"}, "drive: l'option « --graphique » ne sert qu'avec --journal\n"},
      {{"--evenements", "--graphique"},
       "drive: l'option « --graphique » ne sert qu'avec --journal\n"},
      {{"--initialiser", "--format=html"},
       "drive: l'option « --format=html » ne sert qu'avec --journal\n"},
      {{"-j", "--graphique", "--format=csv"},
       "drive: l'option « --graphique » ne va pas avec « --format=csv »\n"},
      {{"-j", "--format=html", "--graphique"},
       "drive: l'option « --graphique » ne va pas avec « --format=html »\n"},
      {{"-j", "--par-heure"}, "drive: l'option « --par-heure » ne sert qu'avec --graphique\n"},
      {{"-j", "--format=html", "--par-heure"},
       "drive: l'option « --par-heure » ne sert qu'avec --graphique\n"},
      {{"-j", "--graphique=oui"}, "drive: l'option « --graphique » ne prend pas d'argument\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.arguments.back());
    const essai::Issue r = drive(d, c.arguments);
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, c.erreur + USAGE);
  }
  // The last --format given wins, as between csv and csv-fr.
  const essai::Issue r = drive(d, {"-j", "--format=html", "--format=csv"});
  EXPECT_EQ(r.statut, 0) << r.erreur;
  // The CSV header at the very first byte shows that no page was begun before the later format
  // took over.
  EXPECT_TRUE(r.sortie.starts_with("sequence,date,type,")) << r.sortie;
}

TEST(ApercuProgramme, GraphiqueEnCouleurSaufNoColor) {
  // Held to the end of the test, since the hours of the chart, such as the 17 h row below, depend
  // on the local time zone.
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  const essai::Issue couleur = drive(d, {"-j", "--graphique"});
  EXPECT_EQ(couleur.statut, 0) << couleur.erreur;
  // Green, the bar, then the reset. The bar is drawn in eighths of a cell: two full blocks and a
  // three-eighths block make 2.375 cells.
  EXPECT_NE(couleur.sortie.find("\033[32m██▍\033[0m"), std::string::npos) << couleur.sortie;
  const essai::Issue sans = drive(d, {"-j", "--graphique", "--par-heure"}, {"NO_COLOR=1"});
  EXPECT_EQ(sans.statut, 0) << sans.erreur;
  // Looks for the escape byte itself, so a colour left on anything, not just on a bar, fails here.
  EXPECT_EQ(sans.sortie.find('\033'), std::string::npos);
  // The newline ties the label to the start of its row, and the space after the bar fixes its
  // length: one cell and five eighths, no more.
  EXPECT_NE(sans.sortie.find("\n17 h █▋ "), std::string::npos) << sans.sortie;
  // A further run without --par-heure, so that the text left for a person is the default chart,
  // free of escape codes.
  ecrireFichier(sorties() / "graphique.txt",
                drive(d, {"-j", "--graphique"}, {"NO_COLOR=1"}).sortie);
}

// The page of a journal that does not verify, from the program: status 1,
// the red line on standard error, the page on standard output.
TEST(ApercuProgramme, JournalAltere) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  std::string j = d.lire("donnee/journal.txt");
  // Both texts are 9 characters long, so the amount changes while the length and the fields of the
  // record stay the same, and it is the hash that must reveal it. If the amount were not there,
  // replace would throw and the test would fail instead of checking an intact journal.
  j.replace(j.find("\t1234.50\t"), 9, "\t1234.00\t");
  d.ecrire("donnee/journal.txt", j);
  const essai::Issue r = drive(d, {"-j", "--format=html"});
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreur, "\033[31mERREUR : Journal altéré à l'enregistrement 5 (empreinte).\033[0m\n");
  // The apostrophe is escaped inside the page, while the same sentence on standard error keeps it
  // plain.
  EXPECT_NE(r.sortie.find("<p class=\"verdict altere\" role=\"status\">Journal altéré à "
                          "l&#39;enregistrement 5 (empreinte).</p>"),
            std::string::npos);
  // A failed check does not cut the page short: it is still written to its end.
  EXPECT_TRUE(r.sortie.ends_with("</html>\n"));
  ecrireFichier(sorties() / "rapport-altere.html", r.sortie);
}

TEST(ApercuProgramme, PageStricteSvgBienFormesSansAdresse) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  const essai::Issue r = drive(d, {"-j", "--format=html"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.erreur, "");
  // Any address fails, including a namespace declaration on an SVG element that contains one.
  EXPECT_EQ(r.sortie.find("http"), std::string::npos);
  for (const std::string mot : {"<script", "<link", "<img", "@import", "url(", "src="}) {
    EXPECT_EQ(r.sortie.find(mot), std::string::npos) << mot;
  }
  const fs::path page = d.racine() / "rapport.html";
  ecrireFichier(page, r.sortie);

  const std::string python = surLeChemin("python3");
  const std::string xmllint = surLeChemin("xmllint");
  // Comes after the checks on the text, so those still count on a machine without the two tools.
  if (python.empty() || xmllint.empty()) GTEST_SKIP() << "python3 or xmllint is not installed";
  const essai::Issue strict = essai::lancerProgramme(
      {.dossier = d.racine(),
       .arguments = {std::string(DRIVE_RACINE) + "/tests/support/html_strict.py", page.string()},
       .delaiMaxSecondes = 60,
       .binaire = python});
  EXPECT_EQ(strict.statut, 0) << strict.combine;
  const std::vector<std::string> svg = essai::svgDeLaPage(r.sortie);
  // Makes sure the loop below has drawings to check; an empty list would pass it without testing
  // anything.
  EXPECT_GE(svg.size(), 5U);
  for (std::size_t i = 0; i < svg.size(); ++i) {
    const fs::path fichier = d.racine() / ("graphique-" + std::to_string(i) + ".svg");
    ecrireFichier(fichier, svg[i]);
    // With --noout xmllint parses the file without printing it back, and its status is not zero
    // when the XML is not well formed.
    const essai::Issue x = essai::lancerProgramme({.dossier = d.racine(),
                                                   .arguments = {"--noout", fichier.string()},
                                                   .delaiMaxSecondes = 60,
                                                   .binaire = xmllint});
    EXPECT_EQ(x.statut, 0) << i << ": " << x.combine;
  }
  // The checker itself refuses what it must.
  ecrireFichier(d.racine() / "faux.html", "<!DOCTYPE html><html><p><b>x</p></b></html>");
  // The b and p elements are closed in crossed order. The bare file name works because the checker
  // is started in the directory that holds it.
  EXPECT_EQ(
      essai::lancerProgramme(
          {.dossier = d.racine(),
           .arguments = {std::string(DRIVE_RACINE) + "/tests/support/html_strict.py", "faux.html"},
           .delaiMaxSecondes = 60,
           .binaire = python})
          .statut,
      1);
}

// Headless chromium with a profile of its own and nothing that would reach
// out; the sandbox off only for root, where it cannot start.
essai::Issue chromium(const std::string& binaire, const fs::path& profil,
                      std::vector<std::string> arguments) {
  // --enable-logging=stderr is what puts the page's console messages on standard error, where
  // fautesDeLaPage looks for them.
  std::vector<std::string> a = {"--headless",
                                "--disable-gpu",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--disable-default-apps",
                                "--disable-extensions",
                                "--user-data-dir=" + profil.string(),
                                "--enable-logging=stderr",
                                "--v=0"};
  if (::geteuid() == 0) a.emplace_back("--no-sandbox");
  a.insert(a.end(), arguments.begin(), arguments.end());
  // Separate streams matter for --dump-dom: the document comes on standard output and must not be
  // mixed with the log.
  return essai::lancerProgramme({.dossier = profil,
                                 .arguments = a,
                                 .fluxSepares = true,
                                 .delaiMaxSecondes = 120,
                                 .binaire = binaire});
}

// What the browser's log says of the page itself: its console, a script
// error, a resource it could not load.
std::vector<std::string> fautesDeLaPage(const std::string& journal) {
  std::vector<std::string> r;
  std::stringstream s(journal);
  std::string ligne;
  while (std::getline(s, ligne)) {
    for (const std::string signe :
         {":CONSOLE", "Uncaught", "net::ERR", "Refused to", "Failed to load", "file://"}) {
      if (ligne.find(signe) != std::string::npos) {
        r.push_back(ligne);
        // A line is kept once even if it holds several signs, for example a console line that also
        // says Uncaught.
        break;
      }
    }
  }
  return r;
}

TEST(ApercuProgramme, OuverteDansUnVraiNavigateur) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  essai::ecrireVentesConnues();
  const essai::Issue r = drive(d, {"-j", "--format=html"});
  ASSERT_EQ(r.statut, 0) << r.erreur;
  const fs::path dossier = sorties();
  const fs::path page = dossier / "rapport.html";
  // Written before the browser is looked for, so the page is left for a person even when the test
  // is skipped.
  ecrireFichier(page, r.sortie);
  std::string navigateur = surLeChemin("chromium");
  if (navigateur.empty()) GTEST_SKIP() << "chromium is not installed";
  const fs::path profil = d.racine() / "profil";
  fs::create_directories(profil);
  const std::string adresse = "file://" + page.string();

  // A phone's screen, the first screen as a person sees it.
  const fs::path ecran = dossier / "ecran.png";
  // An image from an earlier run would otherwise satisfy the check below even if the browser wrote
  // nothing.
  fs::remove(ecran);
  const essai::Issue photo = chromium(
      navigateur, profil,
      {"--window-size=412,915", "--hide-scrollbars", "--screenshot=" + ecran.string(), adresse});
  EXPECT_EQ(photo.statut, 0) << photo.erreur;
  // file_size throws on a missing file, so absence counts as 0 and fails the comparison with the
  // browser's log shown.
  EXPECT_GT(fs::exists(ecran) ? fs::file_size(ecran) : 0, 1000U) << photo.erreur;
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // offending lines.
  EXPECT_EQ(fautesDeLaPage(photo.erreur), std::vector<std::string>{}) << photo.erreur;

  // The print on A4, a page per section as the print style sheet says.
  const fs::path pdf = dossier / "rapport.pdf";
  fs::remove(pdf);
  const essai::Issue impression = chromium(
      navigateur, profil, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string(), adresse});
  EXPECT_EQ(impression.statut, 0) << impression.erreur;
  const std::string octets = fs::exists(pdf) ? lireFichier(pdf) : "";
  EXPECT_TRUE(octets.starts_with("%PDF-")) << impression.erreur;
  // The header, then six sections: seven pages at least.
  std::size_t pages = 0;
  for (std::size_t p = octets.find("/Type /Page"); p != std::string::npos;
       p = octets.find("/Type /Page", p + 1)) {
    // The search text is also the start of "/Type /Pages", the node that groups pages. Comparing
    // 12 characters leaves that node out: seven page objects and one grouping node count as 7.
    if (octets.compare(p, 12, "/Type /Pages") != 0) ++pages;
  }
  EXPECT_GE(pages, 7U);
  EXPECT_EQ(fautesDeLaPage(impression.erreur), std::vector<std::string>{});

  // The text the browser made of it holds the verdict and the totals.
  const essai::Issue dom = chromium(navigateur, profil, {"--dump-dom", adresse});
  EXPECT_EQ(dom.statut, 0) << dom.erreur;
  ecrireFichier(dossier / "dom.html", dom.sortie);
  EXPECT_NE(dom.sortie.find("Journal intègre : 5 enregistrements, chaîne vérifiée."),
            std::string::npos)
      << dom.sortie.substr(0, 2000);
  const std::vector<std::vector<std::string>> totaux =
      essai::tableauDeLaPage(dom.sortie, "Totaux de la période");
  EXPECT_EQ(totaux, essai::tableauDeLaPage(r.sortie, "Totaux de la période"));
  // Two tables that were not found could compare equal, so the number of rows is required as well.
  EXPECT_EQ(totaux.size(), 5U);
  EXPECT_EQ(fautesDeLaPage(dom.erreur), std::vector<std::string>{});
}

}  // namespace
