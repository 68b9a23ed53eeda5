// SPDX-License-Identifier: GPL-3.0-or-later
// The sales journal: its records, the repair of an unfinished line, the check
// of the chain and the report.

#include "app/core_logic/journal.h"
#include "app/core_logic/enregistrement.h"
#include "app/rapports/rapports.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::o;
using essai::Rapport;
using essai::rapport;

// 2026-07-02T00:30:00+02:00 and 2026-12-22T14:05:09+01:00 in Paris.
constexpr std::time_t ETE = 1782945000;
// The two instants lie on either side of the clock change, so records carry both +02:00 and
// +01:00. ETE is still 22:30 on 1 July in UTC, so a day taken in UTC instead of local time would
// show up as 2026-07-01.
constexpr std::time_t HIVER = 1797944709;

// Builds a cart from (reference, quantity) pairs, using nbLignes as the next free row. {{7, 1},
// {3, 2}} gives reference 7 then 3, quantity 1 then 2, and nbLignes 2. Nothing checks the count
// here, so the list must fit the arrays of Panier.
Panier panier(std::initializer_list<std::pair<int, int>> lignes) {
  Panier p;
  for (auto [reference, quantite] : lignes) {
    p.reference[static_cast<std::size_t>(p.nbLignes)] = reference;
    p.quantite[static_cast<std::size_t>(p.nbLignes)] = quantite;
    ++p.nbLignes;
  }
  return p;
}

// The arguments of one ajouter_vente call, kept together so that a test can replay the sales in
// order or pick one by its index.
struct Cas {
  std::time_t quand;
  Vente vente;
  Panier panier;
};

// A paid cart in summer; in winter a refused one, then a paid one with a
// required deduction whose pot could not be saved.
std::vector<Cas> quatreVentes() {
  // The amounts agree with each other: 50.00 less the budget of 32.50 leaves 17.50 to deduct, and
  // the pot goes 13.90 + 5.00 - 17.50 = 1.40. Its opening 13.90 is the final pot of the first
  // sale, for the same client 2.
  const Vente grande{.type = TypeVente::Paiement,
                     .numeroClient = 2,
                     .prix = 50.0f,
                     .volume = 15.0f,
                     .poids = 10.0f,
                     .budget = 32.5f,
                     .cagnotteInitiale = 13.9f,
                     .credits = 5.0f,
                     .deduit = 17.5f,
                     .cagnotteFinale = 1.4f};
  // Only the type changes, so the reports must cancel exactly the 5.00 credited and 17.50 deducted
  // by the payment before it.
  Vente perdue = grande;
  perdue.type = TypeVente::CagnotteNonEnregistree;
  // The sales are in time order. The first has a budget of -1, written to the journal as "-". The
  // last comes one second after the others of winter, which shows in its record as 14:05:10.
  return {
      {ETE,
       {.type = TypeVente::Paiement,
        .numeroClient = 2,
        .prix = 13.98f,
        .volume = 5.0f,
        .poids = 3.5f,
        .budget = -1.0f,
        .cagnotteInitiale = 12.5f,
        .credits = 1.4f,
        .deduit = 0.0f,
        .cagnotteFinale = 13.9f},
       panier({{7, 1}, {3, 2}})},
      {HIVER,
       {.type = TypeVente::Refus,
        .numeroClient = 1,
        .prix = 6.0f,
        .volume = 30.0f,
        .poids = 300.0f,
        .budget = 5.0f,
        .cagnotteInitiale = 0.0f,
        .credits = 0.0f,
        .deduit = 0.0f,
        .cagnotteFinale = 0.0f},
       panier({{5, 3}})},
      {HIVER, grande, panier({{7, 5}})},
      {HIVER + 1, perdue, panier({{7, 5}})},
  };
}

// Appends the sales through ajouter_vente, which adds the closures by itself: the four sales of
// quatreVentes give six records. The journal's path is relative, so a test creates its
// DossierDonnees first, and its time zone too when dates matter.
void ecrireVentes(const std::vector<Cas>& ventes) {
  ConsoleMemoire cm("");
  // A failed ASSERT leaves this helper only, not the test that called it; the test then goes on
  // with a shorter journal.
  for (const Cas& c : ventes) ASSERT_TRUE(ajouter_vente(cm.console, c.vente, c.panier, c.quand));
  essai::verifier(cm.resultat(), {});
}

const std::string EN_TETE =
    " Séq. Date             Client Type          Total   Crédits    Déduit  Cagnotte\n";
// The sales, and before the first sale of winter the closures of the summer
// day and month (the year goes on).
const std::string RANGEES[] = {
    "    1 2026-07-02 00:30      2 PAIEMENT      13.98      1.40      0.00     13.90\n",
    "    2 2026-12-22 14:05 Clôture du jour 2026-07-02, empreinte ",
    "    3 2026-12-22 14:05 Clôture du mois 2026-07, empreinte ",
    "    4 2026-12-22 14:05      1 REFUS          6.00      0.00      0.00      0.00\n",
    "    5 2026-12-22 14:05      2 PAIEMENT      50.00      5.00     17.50      1.40\n",
    "    6 2026-12-22 14:05      2 NON_ENREG     50.00      5.00     17.50      1.40\n",
};
// Both closures end with these same lines, because the summer day and the summer month hold the
// same single sale.
const std::string BILAN_ETE =
    "      1 paiement, 0 refus, chiffre d'affaires 13.98, grand total 13.98\n"
    "      cagnotte créditée 1.40, dépensée 0.00, non signée\n";
// The table's rows with the closures' anchors, read from the journal.
std::string rangee(const std::string& journal, int i) {
  // A row of RANGEES without a final newline marks a closure: it still needs the first 16
  // characters of its own record's digest and the summary. Sale rows are complete and returned as
  // they are. The index counts from 0, so row i is record i + 1, and the journal must hold that
  // many records.
  std::string r = RANGEES[i];
  if (r.back() == '\n') return r;
  const auto lignes = essai::champsDuJournal(journal);
  return r + essai::empreinte(lignes[static_cast<std::size_t>(i)]).substr(0, 16) + "\n" + BILAN_ETE;
}
const std::string ETE_RESUME =
    "2026-07-02 : 1 paiement, 0 refus, chiffre d'affaires 13.98 euros, cagnotte créditée 1.40 "
    "euros, cagnotte dépensée 0.00 euros\n";
// The pot save given up takes back what the payment credited and spent.
const std::string HIVER_RESUME =
    "2026-12-22 : 1 paiement, 1 refus, chiffre d'affaires 50.00 euros, cagnotte créditée 0.00 "
    "euros, cagnotte dépensée 0.00 euros\n";
// The grand total is 13.98 + 50.00: neither the refusal nor the record of the lost pot adds to it.
// The 6 records are the four sales and two closures, and they stay 6 when the report shows only
// some days.
const std::string INTEGRE =
    "Grand total perpétuel : 63.98 euros\n"
    "Clôtures : 2, non signées.\n"
    "Journal intègre : 6 enregistrements, chaîne vérifiée.\n";

// ---------------------------------------------------------------- records

TEST(JournalVentes, EnregistrementsChainesChampParChamp) {
  // Dates are written in local time, so the expected offsets hold only while this object keeps the
  // zone at Paris.
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ecrireVentes(quatreVentes());

  // The mask keeps the permission bits and drops the file type: the journal must be readable and
  // writable by its owner alone.
  struct stat st {};
  ASSERT_EQ(::stat("donnee/journal.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  // A sale has 13 fields, with the cart as reference*quantity and "-" for a budget that does not
  // apply. A closure has 10: after its type come the period, payments, refusals, turnover,
  // credited, spent and grand total. The digests that follow are not listed, as they depend on the
  // whole chain.
  const std::vector<std::vector<std::string>> attendus = {
      {"1", "2026-07-02T00:30:00+02:00", "PAIEMENT", "2", "7*1 3*2", "13.98", "5.00", "3.50", "-",
       "12.50", "1.40", "0.00", "13.90"},
      // The first sale of a new day follows the closures of the day and the
      // month that ended, dated like it.
      {"2", "2026-12-22T14:05:09+01:00", "CLOTURE_JOUR", "2026-07-02", "1", "0", "13.98", "1.40",
       "0.00", "13.98"},
      {"3", "2026-12-22T14:05:09+01:00", "CLOTURE_MOIS", "2026-07", "1", "0", "13.98", "1.40",
       "0.00", "13.98"},
      {"4", "2026-12-22T14:05:09+01:00", "REFUS", "1", "5*3", "6.00", "30.00", "300.00", "5.00",
       "0.00", "0.00", "0.00", "0.00"},
      {"5", "2026-12-22T14:05:09+01:00", "PAIEMENT", "2", "7*5", "50.00", "15.00", "10.00", "32.50",
       "13.90", "5.00", "17.50", "1.40"},
      {"6", "2026-12-22T14:05:10+01:00", "CAGNOTTE_NON_ENREGISTREE", "2", "7*5", "50.00", "15.00",
       "10.00", "32.50", "13.90", "5.00", "17.50", "1.40"},
  };
  // The sizes must agree before the loop, which indexes both lists with the same i.
  ASSERT_EQ(lignes.size(), attendus.size());
  essai::verifierChaine(lignes);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // Only as many leading fields as expected are compared, 13 or 10 according to the kind of
    // record; the chain fields behind them are left to verifierChaine.
    EXPECT_EQ(std::vector<std::string>(lignes[i].begin(),
                                       lignes[i].begin() + static_cast<long>(attendus[i].size())),
              attendus[i]);
  }
}

// Default values must still give a well-formed record: an empty cart (field 4) and a budget that
// does not apply (field 8) are both written "-", so no field is left empty there. Being the first
// record, it has no closure before it.
TEST(JournalVentes, PanierVideEtJournalImpossibleAEcrire) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ConsoleMemoire cm("");
  ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, Panier{}, HIVER));
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_EQ(lignes[0][4], "-");
  EXPECT_EQ(lignes[0][8], "-");

  // A directory in the journal's place makes the opening for writing fail whatever the user's
  // rights, which a change of permissions would not do for root. The append returns false and
  // prints nothing itself.
  std::filesystem::remove("donnee/journal.txt");
  std::filesystem::create_directory("donnee/journal.txt");
  EXPECT_FALSE(ajouter_vente(cm.console, Vente{}, Panier{}, HIVER));
  essai::verifier(cm.resultat(), {});
}

// A line cut by a crash is moved aside, every time, and the chain goes on
// from the last complete record.
TEST(JournalVentes, LigneIncompleteDeplaceeALAjoutSuivant) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  const auto ventes = quatreVentes();
  ecrireVentes({ventes[0]});
  const std::string complet = d.lire("donnee/journal.txt");
  const std::string avertissement =
      "Attention : donnee/journal.txt : dernière ligne incomplète déplacée dans "
      "donnee/journal.txt.partiel.\n";

  // The tail has no newline, which is what marks it as unfinished, even though its first field is
  // a plausible next number.
  d.ecrire("donnee/journal.txt", complet + "2\t2026-12-22T14:0");
  ConsoleMemoire cm("");
  ASSERT_TRUE(ajouter_vente(cm.console, ventes[1].vente, ventes[1].panier, HIVER));
  // A second cut line, after a successful repair, checks that the .partiel file is added to and
  // not replaced.
  d.ecrire("donnee/journal.txt", d.lire("donnee/journal.txt") + "3\t20");
  ASSERT_TRUE(ajouter_vente(cm.console, ventes[2].vente, ventes[2].panier, HIVER));
  essai::verifier(cm.resultat(), e(avertissement + avertissement));

  // Each moved tail is ended with a newline, so the two fragments stay apart in the order they
  // were found.
  EXPECT_EQ(d.lire("donnee/journal.txt.partiel"), "2\t2026-12-22T14:0\n3\t20\n");
  const std::string journal = d.lire("donnee/journal.txt");
  // The repair must leave the complete records as they were, byte for byte.
  EXPECT_EQ(journal.substr(0, complet.size()), complet);
  const auto lignes = essai::champsDuJournal(journal);
  ASSERT_EQ(lignes.size(), 5u);  // two closures came before the winter's first sale
  essai::verifierChaine(lignes);
  EXPECT_EQ(lignes[4][2], "PAIEMENT");

  // A journal that is nothing but an unfinished line starts again at 1.
  d.ecrire("donnee/journal.txt", "1\t2026");
  // With no complete record left there is no earlier day to close, so the sale is the only record
  // and starts a new chain.
  ConsoleMemoire autre("");
  ASSERT_TRUE(ajouter_vente(autre.console, ventes[0].vente, ventes[0].panier, ETE));
  essai::verifier(autre.resultat(), e(avertissement));
  ASSERT_EQ(essai::champsDuJournal(d.lire("donnee/journal.txt")).size(), 1u);
  essai::verifierChaine(essai::champsDuJournal(d.lire("donnee/journal.txt")));
}

// The last complete line an append chains on from, whatever its length and
// wherever the file's end cuts it: only the bytes after the last newline are
// moved aside.
TEST(JournalVentes, DerniereLigneQuellesQueSoientSesLongueurs) {
  // After "y\n", the last lines take 4095, 4096 and 4097 bytes with their newline, one byte apart,
  // and then 70001. An error at a boundary in the backward search would show in one of them.
  const std::string x4094(4094, 'x');
  const std::string x4095(4095, 'x');
  const std::string x70000(70000, 'x');
  const std::string contenus[] = {"",
                                  "\n",
                                  "a\n\n",
                                  "ab\ncd\n",
                                  "ab\ncd",
                                  "abc",
                                  x4095 + "\n",
                                  "y\n" + x4094 + "\n",
                                  "y\n" + x4095 + "\n",
                                  "y\n" + x4095 + "x\n",
                                  "y\n" + x70000 + "\n",
                                  "y\n" + x70000,
                                  x70000 + "\nz\n"};
  for (const std::string& contenu : contenus) {
    SCOPED_TRACE(contenu.size());
    DossierDonnees d;
    d.ecrire("donnee/journal.txt", contenu);
    // complet counts the bytes up to and including the last newline. For "ab\ncd" the newline is
    // at 2, so complet is 3, "ab\n" stays and 2 bytes are moved. With no newline at all it is 0
    // and everything is moved.
    const std::size_t saut = contenu.rfind('\n');
    const std::size_t complet = saut == std::string::npos ? 0 : saut + 1;
    const std::string avant = contenu.substr(0, complet);
    // The last line of the complete ones, without its newline.
    std::string attendue;
    // The final newline is taken off first, so that the next search finds the one before the last
    // line. "ab\ncd\n" becomes "ab\ncd" and gives "cd"; "a\n\n" becomes "a\n" and gives an empty
    // last line.
    if (complet > 0) {
      const std::string lignes = avant.substr(0, complet - 1);
      const std::size_t nl = lignes.rfind('\n');
      attendue = lignes.substr(nl == std::string::npos ? 0 : nl + 1);
    }
    ConsoleMemoire cm("");
    AjoutChaine fichier;
    // Opening alone does the repair: nothing is appended here, yet the tail must already be gone
    // from the file when it is read back below.
    ASSERT_TRUE(fichier.ouvrir(cm.console, "donnee/journal.txt", "donnee/journal.txt.partiel",
                               attendre_vraiment));
    // Compared whole, reported by length: the lines are long.
    EXPECT_TRUE(fichier.derniere() == attendue) << fichier.derniere().size() << " bytes";
    EXPECT_EQ(fichier.deplaces(), contenu.size() - complet);
    EXPECT_TRUE(d.lire("donnee/journal.txt") == avant);
  }
}

// A write cut short (here by a file size limit, as by a full disk) is cut
// back at once: the record is reported as not written, the journal is as
// before, and the next append chains on with nothing to move aside.
TEST(JournalVentes, EcritureCoupeeReprise) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  const auto ventes = quatreVentes();
  ecrireVentes({ventes[0]});
  const std::string complet = d.lire("donnee/journal.txt");
  ConsoleMemoire cm("");
  {
    // The limit leaves room for 30 bytes, fewer than any record takes, so the append stops
    // partway. The block ends the limit before the next append, which needs the room.
    essai::LimiteTailleFichiers limite(complet.size() + 30);
    EXPECT_FALSE(ajouter_vente(cm.console, ventes[1].vente, ventes[1].panier, HIVER));
  }
  EXPECT_EQ(d.lire("donnee/journal.txt"), complet);
  // The failed append must leave no trace, closures included: this sale is again the first of
  // winter and writes them anew, giving 1 + 2 + 1 = 4 records. The 50.00 in the last one shows it
  // is this sale and not the refused one of 6.00.
  ASSERT_TRUE(ajouter_vente(cm.console, ventes[2].vente, ventes[2].panier, HIVER));
  essai::verifier(cm.resultat(), {});
  EXPECT_FALSE(d.existe("donnee/journal.txt.partiel"));
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 4u);
  essai::verifierChaine(lignes);
  EXPECT_EQ(lignes[1][2], "CLOTURE_JOUR");
  EXPECT_EQ(lignes[3][5], "50.00");
}

// ---------------------------------------------------------------- the command

TEST(CommandeJournal, TableauResumeParJourEtTotal) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ecrireVentes(quatreVentes());
  // The lost pot's record cancels the second payment's credit and deduction, leaving 1.40 and
  // 0.00, but that payment still counts in the 2 payments and in the turnover.
  const std::string total =
      "Total : 2 paiements, 1 refus, chiffre d'affaires 63.98 euros, cagnotte créditée 1.40 euros, "
      "cagnotte dépensée 0.00 euros\n";
  const Rapport s = rapport();
  EXPECT_EQ(s.statut, 0);
  const std::string j = d.lire("donnee/journal.txt");
  std::string table = EN_TETE;
  for (int i = 0; i < 6; ++i) table += rangee(j, i);
  essai::verifier(s.journal, o(table + ETE_RESUME + HIVER_RESUME + total + INTEGRE));
}

TEST(CommandeJournal, JoursChoisis) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ecrireVentes(quatreVentes());
  const std::string j = d.lire("donnee/journal.txt");
  const std::string totalEte =
      "Total : 1 paiement, 0 refus, chiffre d'affaires 13.98 euros, cagnotte créditée 1.40 euros, "
      "cagnotte dépensée 0.00 euros\n";
  const std::string totalHiver =
      "Total : 1 paiement, 1 refus, chiffre d'affaires 50.00 euros, cagnotte créditée 0.00 "
      "euros, cagnotte dépensée 0.00 euros\n";
  const std::string rien =
      "Total : 0 paiements, 0 refus, chiffre d'affaires 0.00 euros, cagnotte créditée 0.00 euros, "
      "cagnotte dépensée 0.00 euros\n";
  // The closures of July belong to these rows because the days are chosen by the date a record was
  // written, 22 December, and not by the period it closes.
  const std::string hiver = rangee(j, 1) + rangee(j, 2) + RANGEES[3] + RANGEES[4] + RANGEES[5] +
                            HIVER_RESUME + totalHiver;
  struct Choix {
    std::string depuis, jusqua, attendu;
  };
  // Both bounds are inclusive and an empty one is open. A range with no sales, or with its end
  // before its start, is no error: it gives the header, a total of zeros and status 0.
  const Choix choix[] = {
      {"", "2026-07-02", RANGEES[0] + ETE_RESUME + totalEte},
      {"", "2026-12-21", RANGEES[0] + ETE_RESUME + totalEte},
      {"2026-07-03", "", hiver},
      {"2026-12-22", "2026-12-22", hiver},
      {"2026-07-03", "2026-12-21", rien},
      {"2026-12-23", "2026-07-01", rien},
  };
  for (const Choix& c : choix) {
    SCOPED_TRACE(c.depuis + ".." + c.jusqua);
    const Rapport s = rapport({.depuis = c.depuis, .jusqua = c.jusqua});
    EXPECT_EQ(s.statut, 0);
    // The integrity lines stay the same for every choice, since the whole chain is checked
    // whatever days are shown.
    essai::verifier(s.journal, o(EN_TETE + c.attendu + INTEGRE));
  }
}

TEST(CommandeJournal, FormatCsv) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ecrireVentes(quatreVentes());
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  // The first row shown is record 2, whose previous digest is that of record 1, though record 1 is
  // outside the chosen days.
  const Rapport s = rapport({.depuis = "2026-12-22", .jusqua = "", .csv = true});
  EXPECT_EQ(s.statut, 0);
  // Closures have columns of their own; what a row does not have is empty,
  // a budget that does not apply too.
  std::string attendu =
      "sequence,date,type,client,panier,total,volume,charge,budget,cagnotte_initiale,"
      "cagnotte_creditee,cagnotte_deduite,cagnotte_finale,empreinte_precedente,empreinte,"
      "periode,paiements,refus,grand_total,signature\r\n"
      "2,2026-12-22T14:05:09+01:00,CLOTURE_JOUR,,,13.98,,,,,1.40,0.00,," +
      essai::empreinte(lignes[0]) + "," + essai::empreinte(lignes[1]) +
      ",2026-07-02,1,0,13.98,\r\n" +
      "3,2026-12-22T14:05:09+01:00,CLOTURE_MOIS,,,13.98,,,,,1.40,0.00,," +
      essai::empreinte(lignes[1]) + "," + essai::empreinte(lignes[2]) + ",2026-07,1,0,13.98,\r\n" +
      "4,2026-12-22T14:05:09+01:00,REFUS,1,5*3,6.00,30.00,300.00,5.00,0.00,0.00,0.00,0.00," +
      essai::empreinte(lignes[2]) + "," + essai::empreinte(lignes[3]) + ",,,,,\r\n";
  // Records 5 and 6, at indexes 4 and 5, have a value in each sale column, so their 13 fields can
  // be copied in order. The five commas at the end stand for the empty closure columns, from
  // periode to signature.
  for (std::size_t i = 4; i < 6; ++i) {
    std::string ligne;
    // The fields of format 1, then the digests.
    for (std::size_t c = 0; c < 13; ++c) ligne += (ligne.empty() ? "" : ",") + lignes[i][c];
    ligne += "," + essai::precedente(lignes[i]) + "," + essai::empreinte(lignes[i]);
    attendu += ligne + ",,,,,\r\n";
  }
  essai::verifier(s.journal, o(attendu));
}

// A missing journal and an empty one are both normal: status 0 and the same message.
TEST(CommandeJournal, SansJournal) {
  DossierDonnees d;
  {
    const Rapport s = rapport();
    EXPECT_EQ(s.statut, 0);
    essai::verifier(s.journal, o("Aucune vente enregistrée.\n"));
  }
  d.ecrire("donnee/journal.txt", "");
  {
    const Rapport s = rapport();
    EXPECT_EQ(s.statut, 0);
    essai::verifier(s.journal, o("Aucune vente enregistrée.\n"));
  }
  const Rapport csv = rapport({.depuis = "", .jusqua = "", .csv = true});
  EXPECT_EQ(csv.statut, 0);
  EXPECT_EQ(csv.journal.sortie.substr(0, 9), "sequence,");
  // The first line end is also the last two bytes of the output, so the CSV of an empty journal is
  // its header row and nothing else.
  EXPECT_EQ(csv.journal.sortie.find("\r\n"), csv.journal.sortie.size() - 2);
  EXPECT_FALSE(d.existe("donnee/journal.txt.partiel"));
}

// A journal that cannot be read is an error of its own, and a FIFO in its
// place does not hang the command.
TEST(CommandeJournal, JournalIllisible) {
  struct Cas {
    const char* nom;
    // A plain function pointer is enough, as neither preparation captures anything. Each one runs
    // after DossierDonnees is made, because its path is relative.
    void (*preparer)();
    std::string erreur;
  };
  const Cas cas[] = {
      {"dossier", [] { std::filesystem::create_directory("donnee/journal.txt"); },
       "donnee/journal.txt: Is a directory\n"},
      {"tube", [] { ASSERT_EQ(::mkfifo("donnee/journal.txt", 0600), 0); },
       "donnee/journal.txt: Invalid argument\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    c.preparer();
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so the
    // report returning at all is part of the check. The message comes alone, without the table's
    // header.
    const Rapport s = rapport();
    EXPECT_EQ(s.statut, 1);
    essai::verifier(s.journal, e(c.erreur));
  }
}

// Every kind of tampering is caught at its record; the table shows the sound
// records before it and nothing follows.
TEST(CommandeJournal, AlterationsDetecteesALEnregistrement) {
  using Lignes = std::vector<std::string>;
  // Replaces one field of a record, both counted from 0, by splitting on tabs and joining again.
  // The digests are left as they were, so the change shows unless rechainer is called afterwards.
  // The field must exist in the record.
  auto retoucher = [](Lignes& l, std::size_t i, std::size_t champ, const std::string& valeur) {
    std::vector<std::string> champs;
    std::stringstream s(l[i]);
    for (std::string c; std::getline(s, c, '\t');) champs.push_back(c);
    champs[champ] = valeur;
    l[i].clear();
    for (const std::string& c : champs) l[i] += (l[i].empty() ? "" : "\t") + c;
  };
  // ligne is the record, counted from 1, where the check must stop, and raison the text shown in
  // brackets. std::function is needed because some of the changes capture retoucher.
  struct Cas {
    const char* nom;
    std::function<void(Lignes&)> changer;
    int ligne;
    const char* raison;
    std::string premiere{};  // the first row, when changed
  };
  const Cas cas[] = {
      {"un chiffre d'un montant", [&](Lignes& l) { retoucher(l, 4, 11, "17.60"); }, 5, "empreinte"},
      {"une date", [&](Lignes& l) { retoucher(l, 0, 1, "2026-07-01T00:30:00+02:00"); }, 1,
       "empreinte"},
      {"un enregistrement supprimé", [](Lignes& l) { l.erase(l.begin() + 1); }, 2,
       "numéro de séquence"},
      {"deux échangés", [](Lignes& l) { std::swap(l[1], l[2]); }, 2, "numéro de séquence"},
      {"un inséré", [](Lignes& l) { l.insert(l.begin() + 2, l[1]); }, 3, "numéro de séquence"},
      {"supprimé puis renuméroté",
       [&](Lignes& l) {
         // Record 4 goes and the old record 5 takes its number. The sequence is then unbroken, and
         // the fault shows only in the previous digest, which still names the record removed.
         l.erase(l.begin() + 3);
         retoucher(l, 3, 0, "4");
       },
       4, "empreinte précédente"},
      {"un champ de moins", [](Lignes& l) { l[5].erase(l[5].find('\t'), 1); }, 6,
       "nombre de champs"},
      {"une clôture refaite, chaîne recalculée",
       [&](Lignes& l) {
         // Turnover (field 6) and grand total (field 9) are lowered together and the chain is
         // recomputed, so the closure agrees with itself and with its digests. Only adding up the
         // sales, which give 13.98, exposes it.
         retoucher(l, 1, 6, "3.98");
         retoucher(l, 1, 9, "3.98");
         essai::rechainer(l);
       },
       2, "clôture différente des ventes qu'elle clôt"},
      {"une vente refaite, chaîne recalculée jusqu'à la clôture",
       [&](Lignes& l) {
         // The altered sale now passes its own checks and is shown with 3.98, hence the special
         // first row. The fault comes out at the closure, which still says 13.98.
         retoucher(l, 0, 5, "3.98");
         essai::rechainer(l);
       },
       2, "clôture différente des ventes qu'elle clôt",
       "    1 2026-07-02 00:30      2 PAIEMENT       3.98      1.40      0.00     13.90\n"},
      {"le grand total d'une clôture",
       [&](Lignes& l) {
         // Only the grand total changes, so the month's own figures still match its sales and the
         // reason given must be a different one.
         retoucher(l, 2, 9, "0.00");
         essai::rechainer(l);
       },
       3, "grand total"},
      {"coupé en tête et renuméroté depuis 1",
       [&](Lignes& l) {
         // The day's closure becomes record 1 with no sale before it, so its figures have nothing
         // to match. Numbers are rewritten before rechainer, so that the new digests are taken
         // over the final fields.
         l.erase(l.begin());
         for (std::size_t i = 0; i < l.size(); ++i) retoucher(l, i, 0, std::to_string(i + 1));
         essai::rechainer(l);
       },
       1, "clôture différente des ventes qu'elle clôt"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::FuseauParis fuseau;
    DossierDonnees d;
    ecrireVentes(quatreVentes());
    const std::string origine = d.lire("donnee/journal.txt");
    Lignes lignes;
    std::stringstream s(origine);
    for (std::string l; std::getline(s, l);) lignes.push_back(l);
    c.changer(lignes);
    std::string texte;
    for (const std::string& l : lignes) texte += l + "\n";
    d.ecrire("donnee/journal.txt", texte);

    const Rapport r = rapport();
    EXPECT_EQ(r.statut, 1);
    std::string table = EN_TETE;
    // Only the rows before the faulty record are expected: for ligne 3, records 1 and 2. Their
    // digests are read from the original journal, as the records before the fault are unchanged,
    // except for the sale given in premiere.
    for (int i = 0; i + 1 < c.ligne; ++i) {
      table += i == 0 && !c.premiere.empty() ? c.premiere : rangee(origine, i);
    }
    essai::verifier(r.journal,
                    o(table) + e("\033[31mERREUR : Journal altéré à l'enregistrement " +
                                 std::to_string(c.ligne) + " (" + c.raison + ").\033[0m\n"));
  }
}

TEST(CommandeJournal, DatesValides) {
  // 2000 is a leap year and 1900 is not, by the rule of centuries. The form is strict too: two
  // digits for month and day, and nothing after them.
  const std::pair<const char*, bool> dates[] = {
      {"2026-12-22", true},  {"2024-02-29", true},  {"2000-02-29", true},  {"2026-02-29", false},
      {"1900-02-29", false}, {"2026-04-31", false}, {"2026-13-01", false}, {"2026-00-10", false},
      {"2026-1-01", false},  {"2026-01-1x", false}, {"", false},           {"2026-01-010", false},
  };
  for (auto [date, valide] : dates) EXPECT_EQ(date_valide(date), valide) << date;
}

// The records' time is strftime's, its offset written with a colon, in zones
// on both sides of UTC and off the hour, from 1969 to 9999 and beyond.
TEST(JournalVentes, DatesCommeStrftime) {
  // In these POSIX zone strings the sign is the reverse of the written offset: "CET-1" is +01:00
  // and "<-0330>3:30" is -03:30.
  const char* const fuseaux[] = {
      "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "<-0330>3:30", "<+0545>-5:45", "<+14>-14", "<-12>12"};
  // These include the second before 1970, 29 February 2000, the first value past a signed 32-bit
  // count, the last second of 9999 in UTC with the one after it, and the start of the year 1000.
  const std::time_t instants[] = {0,          -1,           ETE,          HIVER,       951782400,
                                  2147483648, 253402300799, 253402300800, -30610224000};
  const char* const avant = std::getenv("TZ");
  // The value is copied because the setenv calls below may invalidate the pointer from getenv,
  // which is afterwards only compared with null.
  const std::string ancien = avant == nullptr ? "" : avant;
  for (const char* fuseau : fuseaux) {
    ::setenv("TZ", fuseau, 1);
    ::tzset();
    for (const std::time_t quand : instants) {
      std::tm local{};
      ASSERT_NE(::localtime_r(&quand, &local), nullptr);
      char attendu[64];
      std::strftime(attendu, sizeof attendu, "%Y-%m-%dT%H:%M:%S%z", &local);
      std::string texte = attendu;
      // strftime's %z gives "+0200"; inserting before the last two characters makes it "+02:00".
      texte.insert(texte.size() - 2, ":");
      EXPECT_EQ(date_iso(quand), texte) << fuseau << " " << quand;
    }
  }
  // An unset TZ and an empty one do not mean the same, so the variable is removed if it was not
  // there at the start.
  if (avant == nullptr) {
    ::unsetenv("TZ");
  } else {
    ::setenv("TZ", ancien.c_str(), 1);
  }
  ::tzset();
}

// The one date writer, signal-safe, against gmtime and strftime: instants
// spread over every year a record may hold (1970 to 9999) and the centuries
// before, every day around the ends of February of leap and non-leap
// centuries, at offsets on both sides of UTC and off the hour.
TEST(JournalVentes, DateEcriteCommeGmtimeEtStrftime) {
  // The offset is added to the instant and the result read as UTC, so the expected text does not
  // depend on the process's time zone. The sign is set apart before dividing: -12600 gives 210
  // minutes, written "-03:30".
  const auto attendu = [](std::time_t quand, long decalage) {
    const std::time_t local = quand + decalage;
    std::tm tm{};
    if (::gmtime_r(&local, &tm) == nullptr) return std::string("?");
    char texte[64];
    std::strftime(texte, sizeof texte, "%Y-%m-%dT%H:%M:%S", &tm);
    const long minutes = (decalage < 0 ? -decalage : decalage) / 60;
    char fin[48];
    std::snprintf(fin, sizeof fin, "%c%02ld:%02ld", decalage < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(texte) + fin;
  };
  // The length comes from the end pointer returned, so no terminating zero is needed in the
  // buffer.
  const auto ecrit = [](std::time_t quand, long decalage) {
    char texte[LONGUEUR_DATE_ISO];
    const char* fin = ecrire_date_iso(texte, quand, decalage);
    return std::string(texte, static_cast<std::size_t>(fin - texte));
  };
  const long decalages[] = {0, 3600, -12600, 20700, 50400, -43200};
  // 1000-01-01 to 9999-12-31 23:59:59, by a week and a little over an hour.
  constexpr std::time_t DEBUT = -30610224000;
  constexpr std::time_t FIN = 253402300799;
  std::size_t n = 0;
  // The extra 3607 seconds move the time of day at each step, so hours, minutes and seconds vary
  // along with the dates, while n goes through the six offsets in turn.
  for (std::time_t quand = DEBUT; quand <= FIN; quand += 7 * 86400 + 3607, ++n) {
    const long decalage = decalages[n % std::size(decalages)];
    // Near the ends, the offset can push the local date out of the range: FIN with +01:00 would
    // fall in the year 10000. Such pairs are skipped.
    if (quand + decalage < DEBUT || quand + decalage > FIN) continue;
    ASSERT_EQ(ecrit(quand, decalage), attendu(quand, decalage)) << quand << " " << decalage;
  }
  for (const long annee : {1970L, 1972L, 1999L, 2000L, 2024L, 2100L, 2400L, 9996L, 9999L}) {
    std::tm debut{};
    debut.tm_year = static_cast<int>(annee - 1900);
    // tm_mon counts from 0, so 1 is February. timegm then reads the date as UTC, where mktime
    // would use the local zone.
    debut.tm_mon = 1;
    debut.tm_mday = 26;
    const std::time_t fevrier = ::timegm(&debut);
    // Five days from 26 February reach 1 March in a leap year and 2 March in others. A step one
    // second short of an hour makes minutes and seconds change as well.
    for (std::time_t quand = fevrier; quand < fevrier + std::time_t{5} * 86400; quand += 3599) {
      for (const long decalage : decalages) {
        ASSERT_EQ(ecrit(quand, decalage), attendu(quand, decalage)) << quand << " " << decalage;
      }
    }
  }
  EXPECT_EQ(ecrit(0, 0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(ecrit(FIN, 0), "9999-12-31T23:59:59+00:00");
  EXPECT_EQ(ecrit(951782400, -12600), "2000-02-28T20:30:00-03:30");
}

// Every day from 0000-01-01 to 9999-12-31 written, then counted back to the
// same day: the one civil calendar both ways (the reports' days use it).
TEST(JournalVentes, ChaqueJourEcritPuisRecompte) {
  const long long premier = jours_depuis_1970(0, 1, 1);
  const long long dernier = jours_depuis_1970(9999, 12, 31);
  EXPECT_EQ(jours_depuis_1970(1970, 1, 1), 0);
  // Years 0 to 9999 hold 2500 multiples of 4, less 100 centuries, plus 25 multiples of 400: 2425
  // leap days, year 0 being one of them.
  EXPECT_EQ(dernier - premier + 1, 10000LL * 365 + 2425);  // the leap days of 10000 years
  char texte[16];
  for (long long n = premier; n <= dernier; ++n) {
    // The view points into texte, which the next turn overwrites, so it is good for one turn only.
    const std::string_view jour(texte, static_cast<std::size_t>(ecrire_jour(texte, n) - texte));
    ASSERT_TRUE(date_valide(jour)) << jour;
    // Reads a run of digits as a number: on "2026-07-02", champ(5, 2) gives 7. It checks nothing
    // itself, so the date_valide assertion has to come first.
    const auto champ = [&](std::size_t debut, std::size_t longueur) {
      long long v = 0;
      for (std::size_t i = debut; i < debut + longueur; ++i) v = v * 10 + (jour[i] - '0');
      return v;
    };
    ASSERT_EQ(jours_depuis_1970(champ(0, 4), champ(5, 2), champ(8, 2)), n) << jour;
  }
}

}  // namespace
