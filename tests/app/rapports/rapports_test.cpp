// SPDX-License-Identifier: GPL-3.0-or-later
// The reports over a storage that keeps its journals in memory: the same
// bytes as over the files with no file of the shop's read, and what a
// storage's failure on the way prints.

#include "app/rapports/rapports.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "app/stockage/stockage.h"
#include "support/journal_essai.h"
#include "support/stockage_vide.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::o;

// 2026-12-22 and 2026-12-23, 14:05 in Paris.
constexpr std::time_t LE_22 = 1797944709;
// Adding 86400 seconds lands at the same local hour on the next calendar day, since no clock
// change falls between the two December dates.
constexpr std::time_t LE_23 = LE_22 + 86400;

// The journals as their files hold them, and what reading them meets.
class JournauxEnMemoire final : public essai::StockageVide {
 public:
  // Raw text of each journal, with every complete record closed by a newline. Whatever follows the
  // last newline plays the part of an interrupted write.
  std::string ventes, evenements;
  // Absent unless a test sets it, so a report that asks for no fingerprint runs without a key and
  // without an error.
  Resultat cle{.echec = Echec::Absent, .cause = ENOENT};
  std::string texteCle;
  // Lines handed out before `echec` ends the reading; -1 for none.
  int lignesAvantEchec = -1;
  // Returned only once lignesAvantEchec lines have been handed out; with -1 it is never used.
  Resultat echec = Resultat::es(EIO);

  // Splits the chosen text at its newlines and hands the lines to the visitor one by one, until
  // the text runs out, the visitor declines or the planned failure is reached.
  Resultat lireJournal(TypeJournal journal, VisiteurJournal& visiteur,
                       unsigned long long& incomplete) override {
    // Set before the first return, so the caller gets a defined value on the absent and failing
    // paths too.
    incomplete = 0;
    std::string_view reste = journal == TypeJournal::Ventes ? ventes : evenements;
    // Empty text stands for a missing journal, except when a failure is planned: lignesAvantEchec
    // = 0 must give that failure even with nothing to read.
    if (reste.empty() && lignesAvantEchec < 0) return {.echec = Echec::Absent, .cause = ENOENT};
    for (int n = 0;; ++n) {
      // Tested before looking for the next newline: 0 fails before any line, 1 after exactly one.
      // As n starts at 0, -1 never matches.
      if (n == lignesAvantEchec) return echec;
      const std::size_t fin = reste.find('\n');
      if (fin == std::string_view::npos) break;
      // The length leaves out the newline, so a line of exactly LIGNE_MAX bytes still passes. A
      // longer one reaches the visitor as an empty view with the flag set, never as its text.
      const bool longue = fin > LIGNE_MAX;
      if (!visiteur.ligne(longue ? std::string_view() : reste.substr(0, fin), longue)) break;
      reste.remove_prefix(fin + 1);
    }
    // After a full read the rest holds no newline, and its size is the unfinished tail: 0 when the
    // text ends in a newline, 7 for "12\t2026". When the visitor stopped early, the current line's
    // newline is still in the rest and the count stays 0.
    if (reste.find('\n') == std::string_view::npos) incomplete = reste.size();
    return Resultat::reussi();
  }
  // The text is handed over whatever the result, so a case can pair a success with text that is no
  // key.
  Resultat lireClePublique(std::string& texte) override {
    texte = texteCle;
    return cle;
  }
};

// Three sales over two days (so a closure between them) and two events.
void remplir() {
  // Returns void because the ASSERT macros need it. A failed one leaves only this helper, not the
  // test that called it.
  ConsoleMemoire cm("");
  const Vente vente{.numeroClient = 3, .prix = 12.5f, .credits = 1.25f, .cagnotteFinale = 1.25f};
  for (const std::time_t quand : {LE_22, LE_22 + 60, LE_23}) {
    ASSERT_TRUE(ajouter_vente(cm.console, vente, Panier{}, quand));
  }
  ASSERT_TRUE(ajouter_evenements(cm.console,
                                 {{TypeEvenement::ArticleAjoute, "article 7", "-", "prix 1.00"},
                                  {TypeEvenement::ClientSupprime, "client 3", "cagnotte 1.25"}},
                                 LE_23));
  ASSERT_TRUE(cm.resultat().erreur.empty()) << cm.resultat().erreur;
}

// Every form of both reports gives over the journals in memory, in a shop
// whose files are gone, what it gives over the files.
TEST(RapportsSurLeStockage, MemesOctetsQueSurLesFichiers) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  remplir();
  const std::string journal = d.lire("donnee/journal.txt");
  ASSERT_NE(journal.find("CLOTURE_JOUR"), std::string::npos);
  // The first record ends with a 64-character digest just before its newline; its first 20
  // characters make an anchor that matches.
  const std::string ancre = journal.substr(journal.find('\n') - 64, 20);
  // The order counts: the checks after the loops take the first form as the one that succeeds and
  // the last as the one whose anchor matches nothing.
  const OptionsJournal formes[] = {
      {},
      {.depuis = "2026-12-23"},
      {.depuis = "2026-12-22", .jusqua = "2026-12-22"},
      {.csv = true},
      {.csv = true, .csvFr = true},
      {.ancres = {ancre}},
      {.ancres = {"abcdef0123456789"}},
  };
  // Both vectors interleave the reports: for form i, index 2i holds the sales report and 2i + 1
  // the events report.
  std::vector<essai::Journal> fichiers;
  std::vector<int> statuts;
  for (const OptionsJournal& forme : formes) {
    ConsoleMemoire cm("");
    statuts.push_back(essai::rapportJournal(cm.console, forme));
    fichiers.push_back(cm.resultat());
    ConsoleMemoire ce("");
    statuts.push_back(essai::rapportEvenements(ce.console, forme));
    fichiers.push_back(ce.resultat());
  }
  JournauxEnMemoire memoire;
  memoire.ventes = journal;
  memoire.evenements = d.lire("donnee/evenements.txt");
  // The texts must be copied into memory before this. The relative paths rely on the current
  // directory being the folder that d reads from.
  std::filesystem::remove("donnee/journal.txt");
  std::filesystem::remove("donnee/evenements.txt");
  for (std::size_t i = 0; i < std::size(formes); ++i) {
    SCOPED_TRACE(i);
    ConsoleMemoire cm("");
    EXPECT_EQ(commande_journal(cm.console, memoire, formes[i]), statuts[2 * i]);
    // Comparing the ordered segments also catches a change in how output and errors interleave,
    // which comparing each stream alone would miss.
    EXPECT_EQ(cm.resultat().ordre, fichiers[2 * i].ordre);
    ConsoleMemoire ce("");
    EXPECT_EQ(commande_evenements(ce.console, memoire, formes[i]), statuts[2 * i + 1]);
    EXPECT_EQ(ce.resultat().ordre, fichiers[2 * i + 1].ordre);
  }
  // Equality alone would also hold if both runs failed alike, so one success and one refusal are
  // pinned. With 7 forms there are 14 statuses, and size - 2 = 12 is the last form's sales report.
  EXPECT_EQ(statuts[0], 0);
  EXPECT_EQ(statuts[statuts.size() - 2], 1);  // the anchor no digest begins with
}

// A failure on the way: what was printed before it comes first, then the
// system's cause under the journal's name, unless the storage said it
// already; a line too long to be a record, an unfinished last line.
TEST(RapportsSurLeStockage, CeQueLaLectureRencontre) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  remplir();
  const std::string journal = d.lire("donnee/journal.txt");
  // Keeps the newline; without it the sale would be read as an unfinished line.
  const std::string premiere = journal.substr(0, journal.find('\n') + 1);
  std::string tableau;
  {
    JournauxEnMemoire une;
    une.ventes = premiere;
    ConsoleMemoire cm("");
    ASSERT_EQ(commande_journal(cm.console, une, {}), 0);
    const std::string& s = cm.resultat().sortie;
    // The inner search finds the end of the header, the outer one the end of the sale's line, and
    // + 1 keeps that newline. Taking the expected rows from a real report spares the cases from
    // spelling out the column layout.
    tableau = s.substr(0, s.find('\n', s.find('\n') + 1) + 1);  // the header and the sale
  }
  const std::string alteree = "\033[31mERREUR : Journal altéré à l'enregistrement ";
  struct Cas {
    const char* nom;
    std::string ventes;
    int lignesAvantEchec;
    Resultat echec;
    essai::Attendu attendu;
    int statut;
  };
  // LIGNE_MAX + 1 is the shortest line that is too long; placed first, it is blamed as record 1
  // and only the header gets printed. An unfinished tail is merely a warning: the totals still
  // appear and the status stays 0.
  const Cas cas[] = {
      {"rien", "", -1, {}, o("Aucune vente enregistrée.\n"), 0},
      {"illisible d'emblée", journal, 0, Resultat::es(EACCES),
       e("donnee/journal.txt: Permission denied\n"), 1},
      {"illisible après une ligne", journal, 1, Resultat::es(EIO),
       o(tableau) + e("donnee/journal.txt: Input/output error\n"), 1},
      {"dite par le stockage",
       journal,
       1,
       {.echec = Echec::EntreeSortie, .cause = EIO, .signale = true},
       o(tableau),
       1},
      {"trop longue",
       std::string(LIGNE_MAX + 1, 'x') + "\n" + journal,
       -1,
       {},
       o(tableau.substr(0, tableau.find('\n') + 1)) + e(alteree + "1 (nombre de champs).\033[0m\n"),
       1},
      {"dernière inachevée",
       premiere + "12\t2026",
       -1,
       {},
       o(tableau) +
           o("2026-12-22 : 1 paiement, 0 refus, chiffre d'affaires 12.50 euros, cagnotte "
             "créditée 1.25 euros, cagnotte dépensée 0.00 euros\n"
             "Total : 1 paiement, 0 refus, chiffre d'affaires 12.50 euros, cagnotte "
             "créditée 1.25 euros, cagnotte dépensée 0.00 euros\n"
             "Grand total perpétuel : 12.50 euros\n"
             "Journal intègre : 1 enregistrements, chaîne vérifiée.\n") +
           e("Attention : donnee/journal.txt : dernière ligne incomplète (7 octets, une écriture "
             "interrompue), déplacée dans donnee/journal.txt.partiel au prochain passage en "
             "caisse.\n"),
       0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    JournauxEnMemoire memoire;
    memoire.ventes = c.ventes;
    memoire.lignesAvantEchec = c.lignesAvantEchec;
    memoire.echec = c.echec;
    ConsoleMemoire cm("");
    EXPECT_EQ(commande_journal(cm.console, memoire, {}), c.statut);
    EXPECT_EQ(cm.resultat().ordre, c.attendu.segments);
  }
  // The events log's failure is told under its own name.
  JournauxEnMemoire memoire;
  // Both texts are empty, so only the 0 keeps this from being an absent journal; the default EIO
  // comes back instead.
  memoire.lignesAvantEchec = 0;
  ConsoleMemoire cm("");
  EXPECT_EQ(commande_evenements(cm.console, memoire, {}), 1);
  EXPECT_EQ(cm.resultat().ordre, e("donnee/evenements.txt: Input/output error\n").segments);
}

// The shop's public key comes from the storage: read, unreadable, absent.
TEST(RapportsSurLeStockage, CleDuStockage) {
  DossierDonnees d;
  {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
  }
  const std::string pem = d.lire("donnee/journal.pub");
  // From here on the key can only come from the storage, through lireClePublique.
  std::filesystem::remove("donnee/journal.pub");
  CleVerification cle;
  ASSERT_TRUE(cle.lire(pem));
  const std::string empreinte = cle.empreinte();
  const std::string illisible =
      "\033[31mERREUR : La clé publique donnee/journal.pub n'a pas pu être lue.\033[0m\n";
  struct Cas {
    const char* nom;
    Resultat lue;
    std::string texte;
    std::string erreur;
    int statut;
  };
  // Text that does not parse as a key gives the same message as a failed read, while an absent key
  // has its own. A failure already reported by the storage prints nothing more but still ends with
  // status 1.
  const Cas cas[] = {
      {"lue", {}, pem, "", 0},
      {"illisible", Resultat::es(EIO), "", illisible, 1},
      {"pas une clé",
       {},
       "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
       illisible,
       1},
      {"dite par le stockage",
       {.echec = Echec::EntreeSortie, .cause = EIO, .signale = true},
       "",
       "",
       1},
      {"absente",
       {.echec = Echec::Absent, .cause = ENOENT},
       "",
       "\033[31mERREUR : Aucune clé publique (donnee/journal.pub ou --cle-publique) dont vérifier "
       "l'empreinte.\033[0m\n",
       1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    JournauxEnMemoire memoire;
    memoire.cle = c.lue;
    memoire.texteCle = c.texte;
    ConsoleMemoire cm("");
    // Asking for a fingerprint is what turns an absent key into an error. The sales journal is
    // empty here, so the key alone decides the status.
    EXPECT_EQ(commande_journal(cm.console, memoire, {.empreinteCle = empreinte}), c.statut);
    EXPECT_EQ(cm.resultat().erreur, c.erreur);
    if (c.statut == 0) {
      EXPECT_EQ(cm.resultat().sortie, "Aucune vente enregistrée.\n");
    }
  }
}

}  // namespace
