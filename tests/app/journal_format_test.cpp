// SPDX-License-Identifier: GPL-3.0-or-later
// The journal across its formats: a journal written before the records
// named their lines, rates and till still verifies and reports as it did,
// and records of today's format follow it; the till's number given at start.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "app/core_logic/recu.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;

// 2026-12-22T14:05:09+01:00 and the next day in Paris.
constexpr std::time_t HIVER = 1797944709;
// Late December has no clock change in Paris, so 86400 seconds lands on the same wall time on 23
// December. The tests use it to cross one day boundary without leaving the month.
constexpr std::time_t LENDEMAIN = HIVER + 86400;

// Records as the program wrote them before format 2, chained here.
std::vector<std::string> journalFormat1() {
  // One July sale, the closures of its day and month, then a December refusal. The amounts must
  // agree with each other: the sale takes the balance from 12.50 to 13.90 with 1.40 credited and
  // nothing deducted, and both closures repeat its 13.98 as revenue and as grand total.
  std::vector<std::string> l = {
      "1\t2026-07-02T00:30:00+02:00\tPAIEMENT\t2\t7*1 1*2\t13.98\t7.00\t5.00\t-\t12.50\t1.40\t0.00"
      "\t13.90",
      "2\t2026-12-22T14:05:09+01:00\tCLOTURE_JOUR\t2026-07-02\t1\t0\t13.98\t1.40\t0.00\t13.98",
      "3\t2026-12-22T14:05:09+01:00\tCLOTURE_MOIS\t2026-07\t1\t0\t13.98\t1.40\t0.00\t13.98",
      "4\t2026-12-22T14:05:09+01:00\tREFUS\t1\t5*3\t6.00\t30.00\t300.00\t5.00\t0.00\t0.00\t0.00\t"
      "0.00",
  };
  // Each record ends with two digest fields, so placeholders are needed for the chain to fill. The
  // tests below rely on that same pair when they slice up to end() - 2.
  for (std::string& ligne : l) ligne += "\t-\t-";  // the digests, made below
  essai::rechainer(l);
  return l;
}

// Joins records into file content. The last one gets its newline too, as in a journal the program
// wrote.
std::string texte(const std::vector<std::string>& lignes) {
  std::string t;
  for (const std::string& l : lignes) t += l + "\n";
  return t;
}

// July holds a single sale, so the day's closure and the month's closure report the same figures
// and the expected text uses this block twice.
const std::string BILAN_ETE =
    "      1 paiement, 0 refus, chiffre d'affaires 13.98, grand total 13.98\n"
    "      cagnotte créditée 1.40, dépensée 0.00, non signée\n";

// The expected report takes the closures' digests from the file just written, so only their
// position and their cut to 16 characters are fixed here. The refused cart of 6.00 is listed on
// its own line but adds nothing to the revenue of 2026-12-22.
TEST(JournalFormat1, VerifieEtRapporteCommeAvant) {
  // Days are counted in Paris time. The first record, at 00:30+02:00 on 2 July, would still be 1
  // July in UTC and would move to another day's total.
  essai::FuseauParis fuseau;
  DossierDonnees d;
  const std::vector<std::string> lignes = journalFormat1();
  d.ecrire("donnee/journal.txt", texte(lignes));
  // Indexes start at 0, so champs[1] and champs[2] are records 2 and 3, the two closures.
  const auto champs = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  const essai::Rapport r = essai::rapport();
  EXPECT_EQ(r.statut, 0);
  essai::verifier(
      r.journal,
      essai::o(" Séq. Date             Client Type          Total   Crédits    Déduit  Cagnotte\n"
               "    1 2026-07-02 00:30      2 PAIEMENT      13.98      1.40      0.00     13.90\n"
               "    2 2026-12-22 14:05 Clôture du jour 2026-07-02, empreinte " +
               essai::empreinte(champs[1]).substr(0, 16) + "\n" + BILAN_ETE +
               "    3 2026-12-22 14:05 Clôture du mois 2026-07, empreinte " +
               essai::empreinte(champs[2]).substr(0, 16) + "\n" + BILAN_ETE +
               "    4 2026-12-22 14:05      1 REFUS          6.00      0.00      0.00      0.00\n"
               "2026-07-02 : 1 paiement, 0 refus, chiffre d'affaires 13.98 euros, cagnotte "
               "créditée 1.40 euros, cagnotte dépensée 0.00 euros\n"
               "2026-12-22 : 0 paiements, 1 refus, chiffre d'affaires 0.00 euros, cagnotte "
               "créditée 0.00 euros, cagnotte dépensée 0.00 euros\n"
               "Total : 1 paiement, 1 refus, chiffre d'affaires 13.98 euros, cagnotte créditée "
               "1.40 euros, cagnotte dépensée 0.00 euros\n"
               "Grand total perpétuel : 13.98 euros\n"
               "Clôtures : 2, non signées.\n"
               "Journal intègre : 4 enregistrements, chaîne vérifiée.\n"));
}

// Today's records chain onto the old ones; the closures of the old days
// are written in today's format and count the old sales' revenue.
TEST(JournalFormat1, SuiviDEnregistrementsDuFormat2) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  d.ecrire("donnee/journal.txt", texte(journalFormat1()));
  ConsoleMemoire cm("");
  Panier panier;
  panier.nbLignes = 1;
  panier.reference[0] = 7;
  panier.quantite[0] = 2;
  DetailVente detail;
  detail.prix[0] = 5.0f;
  // Rates are held in hundredths of a percent: 2000 is written as 20 in the record. Two items at
  // 5.00 make 10.00, which splits into 10.00 / 1.20 = 8.33 before tax and 1.67 of tax.
  detail.taux[0] = 2000;
  detail.nom[0] = "Lait";
  const Vente vente{
      .type = TypeVente::Paiement, .numeroClient = 2, .prix = 10.0f, .detail = &detail};
  // The old refusal already belongs to this day, so the sale follows it directly as record 5, with
  // no closure between them.
  ASSERT_TRUE(ajouter_vente(cm.console, vente, panier, HIVER));
  // The first sale of a new day closes the previous one before it is recorded: the closure becomes
  // record 6 and this sale record 7. The month is not over, so no monthly closure is added.
  ASSERT_TRUE(ajouter_vente(cm.console, vente, panier, LENDEMAIN));
  essai::verifier(cm.resultat(), {});
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  essai::verifierChaine(lignes);
  ASSERT_EQ(lignes.size(), 7u);
  // The first 13 fields, 0 to 12, keep their format 1 layout. Index 13 is where an old record had
  // its first digest and where a new one has its format mark.
  EXPECT_EQ(lignes[4][13], "v2");
  // The closure of 2026-12-22: the old refusal and the new sale, its rate.
  const std::vector<std::string>& cloture = lignes[5];
  // The slice skips the number and the date, and stops at the count that opens the second rate
  // table. The grand total of 23.98 is the old 13.98 carried on plus the new 10.00, while the rate
  // row holds only the new sale, since the refusal sold nothing.
  EXPECT_EQ(std::vector<std::string>(cloture.begin() + 2, cloture.begin() + 19),
            (std::vector<std::string>{"CLOTURE_JOUR", "2026-12-22", "1", "1", "10.00", "0.00",
                                      "0.00", "23.98", "v2", "0", "0.00", "1", "20", "8.33", "1.67",
                                      "10.00", "1"}));
  const essai::Rapport r = essai::rapport();
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("Journal intègre : 7 enregistrements"), std::string::npos);
}

// A rate table that does not add up to what was paid, its chain made
// again: a field the program never writes.
TEST(JournalFormat2, TauxQuiNeTombentPasJusteRefuses) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ConsoleMemoire cm("");
  Panier panier;
  panier.nbLignes = 1;
  panier.reference[0] = 7;
  panier.quantite[0] = 2;
  DetailVente detail;
  detail.prix[0] = 5.0f;
  detail.taux[0] = 2000;
  const Vente vente{
      .type = TypeVente::Paiement, .numeroClient = 2, .prix = 10.0f, .detail = &detail};
  ASSERT_TRUE(ajouter_vente(cm.console, vente, panier, HIVER));
  std::string ligne = d.lire("donnee/journal.txt");
  // The final newline is dropped because the record is chained again as a bare line; it is put
  // back when the file is written.
  ligne.pop_back();
  struct Cas {
    std::string de, vers;
  };
  // In the first case 8.33 + 1.66 does make 9.99, but the sale was paid 10.00. In the second 8.34
  // + 1.66 does make 10.00, but 10.00 / 1.20 rounds to 8.33. A row that adds up is therefore not
  // enough: the split itself is computed again.
  const Cas cas[] = {
      {"\t20\t8.33\t1.67\t10.00\t", "\t20\t8.33\t1.66\t9.99\t"},   // short of the total
      {"\t20\t8.33\t1.67\t10.00\t", "\t20\t8.34\t1.66\t10.00\t"},  // HT not rounded so
      {"\tremise\t", "\tcadeau\t"},
      {"\tv2\t1\t", "\tv2\t0\t"},  // no till 0
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.vers);
    std::string changee = ligne;
    const std::size_t i = changee.find(c.de);
    // Without this check a pattern that no longer matched would leave the record unchanged, and
    // the failure would not point to the cause.
    ASSERT_NE(i, std::string::npos);
    changee.replace(i, c.de.size(), c.vers);
    std::vector<std::string> l = {changee};
    // With the digests made again the chain is valid, so the refusal can only come from reading
    // the fields. The expected message names an unreadable field for that reason.
    essai::rechainer(l);
    d.ecrire("donnee/journal.txt", l[0] + "\n");
    const essai::Rapport r = essai::rapport();
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.erreur,
              "\033[31mERREUR : Journal altéré à l'enregistrement 1 (champ illisible).\033[0m\n");
  }
}

// A counter-entry: the sale it names, its lines and amounts negative; the
// day's closure counts it apart from the revenue and nets its rates.
TEST(JournalFormat2, CorrectionContrepasseeEtClose) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ConsoleMemoire cm("");
  Panier panier;
  panier.nbLignes = 1;
  panier.reference[0] = 7;
  panier.quantite[0] = 2;
  DetailVente detail;
  detail.prix[0] = 5.0f;
  detail.taux[0] = 2000;
  detail.nom[0] = "Lait";
  const Vente vente{.type = TypeVente::Paiement,
                    .numeroClient = 2,
                    .prix = 10.0f,
                    .credits = 1.0f,
                    .cagnotteFinale = 1.0f,
                    .detail = &detail};
  ASSERT_TRUE(ajouter_vente(cm.console, vente, panier, HIVER));
  // One of the two items comes back. The negative quantity gives 5.00 * -1 = -5.00, and the
  // correction below takes back half of the 1.00 credited, leaving a balance of 0.50.
  Panier repris = panier;
  repris.quantite[0] = -1;
  const Vente correction{.type = TypeVente::Correction,
                         .numeroClient = 2,
                         .prix = -5.0f,
                         .cagnotteInitiale = 1.0f,
                         .credits = -0.5f,
                         .cagnotteFinale = 0.5f,
                         .venteCorrigee = 1,
                         .detail = &detail};
  // Recorded at the same time as the sale, so both fall under the one closure that the next day's
  // sale sets off.
  ASSERT_TRUE(ajouter_vente(cm.console, correction, repris, HIVER));
  ASSERT_TRUE(ajouter_vente(cm.console, vente, panier, LENDEMAIN));
  essai::verifier(cm.resultat(), {});
  const std::string journal = d.lire("donnee/journal.txt");
  const auto lignes = essai::champsDuJournal(journal);
  essai::verifierChaine(lignes);
  ASSERT_EQ(lignes.size(), 4u);  // the sale, its correction, the day closed, the next sale
  // Between the number and date in front and the two digests behind, everything is compared. The 1
  // after "remise" is the number of the corrected sale, where an ordinary sale has "-". The tax
  // split keeps the sign: -5.00 gives -4.17 and -0.83.
  EXPECT_EQ(std::vector<std::string>(lignes[1].begin() + 2, lignes[1].end() - 2),
            (std::vector<std::string>{
                "CORRECTION", "2",     "7*-1", "-5.00", "0.00",  "0.00", "-",
                "1.00",       "-0.50", "0.00", "0.50",  "v2",    "1",    DRIVE_VERSION,
                "remise",     "1",     "1",    "7",     "-1",    "5.00", "20",
                "Lait",       "1",     "20",   "-4.17", "-0.83", "-5.00"}));
  // Revenue and grand total stay at 10.00, and the correction appears apart as 1 and -5.00. The
  // credits are net, 1.00 - 0.50 = 0.50. The rate rows are sums of the rounded records, 8.33 -
  // 4.17 = 4.16 and 1.67 - 0.83 = 0.84, not a fresh split of 5.00, which would give 4.17 and 0.83.
  EXPECT_EQ(std::vector<std::string>(lignes[2].begin() + 2, lignes[2].end() - 2),
            (std::vector<std::string>{"CLOTURE_JOUR", "2026-12-22", "1",    "0",    "10.00", "0.50",
                                      "0.00",         "10.00",      "v2",   "1",    "-5.00", "1",
                                      "20",           "4.16",       "0.84", "5.00", "1",     "20",
                                      "4.16",         "0.84",       "5.00"}));
  const essai::Rapport r = essai::rapport();
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("      2 CORRECTION     -5.00"), std::string::npos)
      << r.journal.sortie;
  // Cuts out the second record, the correction, without its newline.
  std::string ligne = journal.substr(journal.find('\n') + 1);
  ligne = ligne.substr(0, ligne.find('\n'));
  Recu recu;
  // A receipt can be rebuilt from the journal line alone. Its amounts are in cents, so -5.00 reads
  // as -500.
  ASSERT_TRUE(recu_de_ligne(ligne, recu));
  EXPECT_EQ(recu.venteCorrigee, 1);
  EXPECT_EQ(recu.total, -500);
  ASSERT_EQ(recu.lignes.size(), 1u);
  EXPECT_EQ(recu.lignes[0].montant, -500);
  // A correction that names no sale, or a later one, is no record the program writes.
  for (const auto& [de, vers] :
       {std::pair{"\tremise\t1\t", "\tremise\t-\t"}, std::pair{"\tremise\t1\t", "\tremise\t2\t"}}) {
    // Both records are taken afresh on each pass, so one alteration does not carry over to the
    // next. The value 2 is the correction's own number: the sale named must come strictly before
    // it.
    std::vector<std::string> l = {journal.substr(0, journal.find('\n')), ligne};
    l[1].replace(l[1].find(de), std::string(de).size(), vers);
    essai::rechainer(l);
    d.ecrire("donnee/journal.txt", l[0] + "\n" + l[1] + "\n");
    EXPECT_EQ(essai::rapport().statut, 1) << vers;
  }
}

// DRIVE_POSTE names the till each record carries; any other value than 1
// to 999 is refused before anything is read.
TEST(Binaire, PosteRefuseAuDemarrage) {
  // Besides the values out of range, the list holds forms that a lenient conversion would accept:
  // a sign, a leading zero, spaces around the digit and an exponent.
  for (const char* valeur : {"0", "1000", "abc", "-1", "01", " 7", "7 ", "1e2"}) {
    SCOPED_TRACE(valeur);
    DossierDonnees d;
    const essai::Issue r =
        essai::lancerProgramme({.dossier = d.racine(),
                                .environnement = {std::string("DRIVE_POSTE=") + valeur},
                                .saisie = "2\n",
                                .fluxSepares = true});
    // Status 2 marks a refused start, as opposed to the 1 of a journal that fails its check. The
    // empty output shows that no menu was printed before the refusal.
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, std::string("drive: DRIVE_POSTE invalide « ") + valeur +
                            " »\nEssayez « drive --help ».\n");
  }
}

TEST(Binaire, PosteDansChaqueEnregistrement) {
  // An empty DRIVE_POSTE counts as not set and gives till 1, unlike the malformed values above,
  // which stop the program.
  for (const auto& [valeur, poste] : {std::pair{"42", "42"}, {"999", "999"}, {"", "1"}}) {
    SCOPED_TRACE(valeur);
    DossierDonnees d;
    // The last column is the price: the session buys two of article 1, so the total is 2 * 3.25 =
    // 6.50. At 5.5 % that splits into 6.16 before tax and 0.34 of tax.
    d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
    d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
    const essai::Issue r =
        essai::lancerProgramme({.dossier = d.racine(),
                                .environnement = {std::string("DRIVE_POSTE=") + valeur},
                                .saisie = "2\n2\n0\n100\n100\n3\n1\n2\n9\n0\n"});
    EXPECT_EQ(r.statut, 0) << r.combine;
    const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
    // The journal starts empty, so there is no earlier day to close and the sale is its only
    // record.
    ASSERT_EQ(lignes.size(), 1u);
    essai::verifierChaine(lignes);
    // The line as the catalogue and the default name and rate give it.
    EXPECT_EQ(
        std::vector<std::string>(lignes[0].begin() + 13, lignes[0].end() - 2),
        (std::vector<std::string>{"v2", poste, DRIVE_VERSION, "remise", "-", "1", "1", "2", "3.25",
                                  "5.5", "Article 1", "1", "5.5", "6.16", "0.34", "6.50"}));
  }
}

}  // namespace
