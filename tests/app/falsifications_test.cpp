// SPDX-License-Identifier: GPL-3.0-or-later
// The forgeries someone who can write the files would try, on a journal
// made by real sessions over three days with a signing key: which of them
// drive -j catches, alone or given the key kept elsewhere, its fingerprint,
// or the last anchor. The README's table of what is and is not caught is
// this test's results: the test compares them.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/signature.h"
#include "app/interface/accueil.h"
#include "app/rapports/rapports.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;
using Lignes = std::vector<std::string>;

// Paris times: 29 and 30 November 2026, then 1 December, which ends November.
constexpr std::time_t LE_29_A_10H = 1795942800;
constexpr std::time_t LE_29_A_11H = 1795946400;
constexpr std::time_t LE_30_A_10H = 1796029200;
constexpr std::time_t LE_1ER_A_9H = 1796112000;
constexpr std::time_t LE_1ER_A_10H = 1796115600;

constexpr char ARTICLES[] =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 7\t  2.00\t 3.00\t 10.00\n";
constexpr char ACHAT[] = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n";
constexpr char RESPONSABLE[] = "1\npatron\n12\n";

// What the shop keeps, as the sessions left it.
struct Boutique {
  std::string journal;
  std::string journalPub;
  std::string empreinteCle;
  std::string ancre;                 // the last record's, as its receipt carries it
  std::string copieAncienne;         // the journal at the end of the second day's closures
  std::string intrusPem, intrusPub;  // a key of someone else's
};

Lignes lignes_de(const std::string& texte) {
  Lignes l;
  std::stringstream s(texte);
  for (std::string ligne; std::getline(s, ligne);) l.push_back(ligne);
  return l;
}

std::string texte_de(const Lignes& l) {
  std::string t;
  for (const std::string& ligne : l) t += ligne + "\n";
  return t;
}

Lignes champs(const std::string& ligne) {
  Lignes c;
  std::stringstream s(ligne);
  for (std::string champ; std::getline(s, champ, '\t');) c.push_back(champ);
  return c;
}

std::string joindre(const Lignes& c) {
  std::string t;
  for (const std::string& champ : c) t += (t.empty() ? "" : "\t") + champ;
  return t;
}

void retoucher(Lignes& l, std::size_t i, std::size_t champ, const std::string& valeur) {
  Lignes c = champs(l[i]);
  c[champ] = valeur;
  l[i] = joindre(c);
}

bool est_cloture(const std::string& ligne) { return champs(ligne)[2].starts_with("CLOTURE_"); }
std::string jour_de(const std::string& ligne) { return champs(ligne)[1].substr(0, 10); }
// A closure's signature, its last field.
std::string signature_de(const std::string& ligne) { return champs(ligne).back(); }

// Each closure signed again with the key `pem`, as whoever holds that key can.
void signer(Lignes& l, const char* pem) {
  CleSignature cle;
  ASSERT_TRUE(cle.charger(pem));
  for (std::string& ligne : l) {
    if (!est_cloture(ligne)) continue;
    std::string signature;
    ASSERT_TRUE(cle.signer(essai::empreinte(champs(ligne)), signature));
    ligne += "\t" + signature;
  }
}

void session(const char* saisie, std::time_t quand) {
  essai::ConsoleMemoire cm(saisie);
  HorlogeFixe horloge(quand);
  StockageTexte stockage(cm.console, horloge, ReglagesJournal{.cle = "cle.pem"});
  EXPECT_EQ(demarrer(cm.console, stockage), 0);
}

const Boutique& boutique() {
  static const Boutique b = [] {
    Boutique r;
    essai::FuseauParis fuseau;
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
    d.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
    essai::ConsoleMemoire cm("");
    EXPECT_EQ(creer_cle(cm.console, "intrus.pem"), 0);
    r.intrusPem = d.lire("intrus.pem");
    r.intrusPub = d.lire("donnee/journal.pub");
    std::filesystem::remove("donnee/journal.pub");
    EXPECT_EQ(creer_cle(cm.console, "cle.pem"), 0);
    r.journalPub = d.lire("donnee/journal.pub");
    CleVerification cle;
    EXPECT_TRUE(cle.charger("donnee/journal.pub"));
    r.empreinteCle = cle.empreinte();

    session(ACHAT, LE_29_A_10H);
    session(ACHAT, LE_29_A_11H);
    session(ACHAT, LE_30_A_10H);        // closes the 29th first
    session(RESPONSABLE, LE_1ER_A_9H);  // closes the 30th and November, and sells nothing
    r.copieAncienne = d.lire("donnee/journal.txt");
    session(ACHAT, LE_1ER_A_10H);
    r.journal = d.lire("donnee/journal.txt");
    r.ancre = essai::empreinte(champs(lignes_de(r.journal).back())).substr(0, 16);
    return r;
  }();
  return b;
}

// The four ways to run drive -j, as the README's table names them.
enum Option { Seul, ClePublique, EmpreinteCle, Ancre, NOMBRE_OPTIONS };

struct Falsification {
  const char* quoi;  // as the README's table says it
  // Changes the journal's lines; may change donnee/ too (the directory is the row's own).
  std::function<void(Lignes&, const Boutique&)> changer;
  bool attrapee[NOMBRE_OPTIONS];
  bool supprime = false;  // the journal file removed instead of written
};

const std::vector<Falsification>& falsifications() {
  static const std::vector<Falsification> f = {
      {"an amount edited",
       [](Lignes& l, const Boutique&) { retoucher(l, 1, 5, "1.00"); },
       {true, true, true, true}},
      {"two records swapped",
       [](Lignes& l, const Boutique&) { std::swap(l[0], l[1]); },
       {true, true, true, true}},
      {"a closure's signature replayed on another closure",
       [](Lignes& l, const Boutique&) {
         l[4] = joindre([&] {
           Lignes c = champs(l[4]);
           c.back() = signature_de(l[2]);
           return c;
         }());
       },
       {true, true, true, true}},
      {"a signature replayed, `journal.pub` deleted",
       [](Lignes& l, const Boutique&) {
         Lignes c = champs(l[4]);
         c.back() = signature_de(l[2]);
         l[4] = joindre(c);
         std::filesystem::remove("donnee/journal.pub");
       },
       {false, true, true, false}},
      {"a sale changed, chain recomputed, old signatures grafted back",
       [](Lignes& l, const Boutique&) {
         Lignes signatures;
         for (const std::string& ligne : l) {
           signatures.push_back(est_cloture(ligne) ? signature_de(ligne) : "");
         }
         retoucher(l, 3, 3, "2");  // another customer: the sums do not change
         essai::rechainer(l);
         for (std::size_t i = 0; i < l.size(); ++i) {
           if (!signatures[i].empty()) l[i] += "\t" + signatures[i];
         }
       },
       {true, true, true, true}},
      {"a sale changed, chain recomputed, closures left unsigned",
       [](Lignes& l, const Boutique&) {
         retoucher(l, 3, 3, "2");
         essai::rechainer(l);
       },
       {false, false, true, true}},
      {"a closure's totals rewritten, chain recomputed",
       [](Lignes& l, const Boutique&) {
         retoucher(l, 2, 6, "10.00");
         retoucher(l, 2, 9, "10.00");
         essai::rechainer(l);
       },
       {true, true, true, true}},
      {"a sale changed, chain recomputed, closures signed with a foreign key",
       [](Lignes& l, const Boutique& b) {
         retoucher(l, 3, 3, "2");
         essai::rechainer(l);
         std::ofstream("intrus.pem") << b.intrusPem;
         ::chmod("intrus.pem", 0600);
         signer(l, "intrus.pem");
         std::ofstream("donnee/journal.pub") << b.intrusPub;
       },
       {false, true, true, true}},
      {"every closure deleted, chain recomputed",
       [](Lignes& l, const Boutique&) {
         std::erase_if(l, est_cloture);
         for (std::size_t i = 0; i < l.size(); ++i) retoucher(l, i, 0, std::to_string(i + 1));
         essai::rechainer(l);
       },
       {true, true, true, true}},
      {"the last day dropped",
       [](Lignes& l, const Boutique&) {
         const std::string dernier = jour_de(l.back());
         std::erase_if(l, [&](const std::string& ligne) { return jour_de(ligne) == dernier; });
       },
       {false, false, false, true}},
      {"cut after a signed closure",
       [](Lignes& l, const Boutique&) { l.resize(3); },
       {false, false, false, true}},
      {"an older copy restored",
       [](Lignes& l, const Boutique& b) { l = lignes_de(b.copieAncienne); },
       {false, false, false, true}},
      {"a sale backdated, chain recomputed",
       [](Lignes& l, const Boutique&) {
         retoucher(l, 6, 1, "2026-11-30T15:00:00+01:00");
         essai::rechainer(l);
       },
       {true, true, true, true}},
      {"the journal emptied",
       [](Lignes& l, const Boutique&) { l.clear(); },
       {false, false, false, true}},
      {"the journal deleted",
       [](Lignes& l, const Boutique&) { l.clear(); },
       {false, false, false, true},
       true},
  };
  return f;
}

// Runs drive -j with `option` on the working directory: whether it failed.
bool attrapee(Option option, const Boutique& b) {
  OptionsJournal o;
  if (option == ClePublique) o.clePublique = "cle-gardee.pub";
  if (option == EmpreinteCle) o.empreinteCle = b.empreinteCle;
  if (option == Ancre) o.ancres = {b.ancre};
  const essai::Rapport r = essai::rapport(o);
  EXPECT_TRUE(r.statut == 0 || r.statut == 1) << r.journal.erreur;
  return r.statut == 1;
}

std::string ligne_du_tableau(const char* quoi, const bool (&resultats)[NOMBRE_OPTIONS]) {
  std::string ligne = std::string("| ") + quoi + " |";
  for (const bool r : resultats) ligne += r ? " caught |" : " not caught |";
  return ligne;
}

constexpr char EN_TETE_TABLEAU[] =
    "| Changed in the journal | `-j` | `-j --cle-publique` | `-j --empreinte-cle` | `-j --ancre` |\n"
    "|---|---|---|---|---|\n";

// The table between the README's markers.
std::string tableau_du_readme() {
  std::ifstream fichier(DRIVE_RACINE "/README.md");
  std::stringstream s;
  s << fichier.rdbuf();
  const std::string texte = s.str();
  const std::string debut = "<!-- falsifications -->\n";
  const std::size_t a = texte.find(debut);
  const std::size_t b = texte.find("<!-- /falsifications -->");
  if (a == std::string::npos || b == std::string::npos || b < a) return {};
  return texte.substr(a + debut.size(), b - a - debut.size());
}

// The journal as the sessions left it passes every way.
TEST(Falsifications, JournalDesSessionsIntegre) {
  const Boutique& b = boutique();
  const Lignes l = lignes_de(b.journal);
  ASSERT_EQ(l.size(), 7U);
  const char* const types[] = {"PAIEMENT",     "PAIEMENT",     "CLOTURE_JOUR", "PAIEMENT",
                               "CLOTURE_JOUR", "CLOTURE_MOIS", "PAIEMENT"};
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(champs(l[i])[2], types[i]) << i;
  // The manager's session closed the 30th and November, before any sale.
  EXPECT_EQ(lignes_de(b.copieAncienne).size(), 6U);
  EXPECT_EQ(champs(l[4])[1], "2026-12-01T09:00:00+01:00");
  DossierDonnees d;
  d.ecrire("donnee/journal.txt", b.journal);
  d.ecrire("donnee/journal.pub", b.journalPub);
  d.ecrire("cle-gardee.pub", b.journalPub);
  for (int o = 0; o < NOMBRE_OPTIONS; ++o) EXPECT_FALSE(attrapee(static_cast<Option>(o), b)) << o;
}

// Each forgery, each way of running the report: caught as the table says,
// and the README's table is this one.
TEST(Falsifications, TableauDuReadme) {
  const Boutique& b = boutique();
  std::string tableau = EN_TETE_TABLEAU;
  for (const Falsification& f : falsifications()) {
    SCOPED_TRACE(f.quoi);
    DossierDonnees d;
    d.ecrire("donnee/journal.pub", b.journalPub);
    d.ecrire("cle-gardee.pub", b.journalPub);
    Lignes l = lignes_de(b.journal);
    f.changer(l, b);
    if (!f.supprime) d.ecrire("donnee/journal.txt", texte_de(l));
    bool resultats[NOMBRE_OPTIONS] = {};
    for (int o = 0; o < NOMBRE_OPTIONS; ++o) {
      resultats[o] = attrapee(static_cast<Option>(o), b);
      EXPECT_EQ(resultats[o], f.attrapee[o]) << "option " << o;
    }
    tableau += ligne_du_tableau(f.quoi, resultats) + "\n";
  }
  EXPECT_EQ(tableau_du_readme(), tableau);
}

}  // namespace
