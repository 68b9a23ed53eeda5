// SPDX-License-Identifier: GPL-3.0-or-later
// Customer sessions where money is decided at the cent as shown, the decimal
// comma, and the screens that refuse at once instead of asking for ever.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

using essai::Attendu;
using essai::DossierDonnees;
using essai::e;
using essai::o;

// The demo catalogue, with one more article at 10.00.
const std::string ARTICLES =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 2\t  12.00\t 40.00\t 24.90\n"
    "\t 3\t  0.75\t 1.00\t 1.99\n"
    "\t 4\t  25.00\t 30.00\t 15.00\n"
    "\t 5\t  0.50\t 0.80\t 4.20\n"
    "\t 7\t  2.00\t 3.00\t 10.00\n";
// The demo register, with a pot stored with three decimals.
const std::string CLIENTS =
    "1 0.00 0\n"
    "2 12.50 0\n"
    "3 5.00 1\n"
    "4 14.097 0\n";
// The register as saved, with one customer's line replaced.
std::string registre(int numero, const std::string& ligne) {
  // These are the lines as the program writes them back, so customer 4 reads 14.10 here although
  // CLIENTS starts with 14.097. Comparing against CLIENTS itself would fail after any saved
  // session.
  const char* lignes[] = {"1 0.00 0\n", "2 12.50 0\n", "3 5.00 1\n", "4 14.10 0\n"};
  std::string r;
  // Customer numbers start at 1, so a call with 0 matches no line and returns the register with
  // nobody replaced.
  for (int i = 0; i < 4; ++i) r += (i + 1 == numero) ? ligne : std::string(lignes[i]);
  return r;
}

// Kept apart from REGLAGES because a session with no registered customer stops right after this
// text, before the customer number is asked.
const std::string ENTREE =
    std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface client.\n";
const std::string REGLAGES =
    std::string(essai::INVITE_NUMERO_CLIENT) + std::string(essai::QUESTION_BUDGET);
const std::string INVITE_BUDGET = "Entrez le budget à ne pas dépasser : ";
const std::string LIMITES(essai::INVITES_LIMITES);
const std::string MENU(essai::MENU_CLIENT);
// Asked at a checkout that can be paid, even with a total of 0.00. Answering 0 goes straight to
// PAYE; answering 1 brings MONTANT first.
const std::string QUESTION =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";
// Printed again after a refused amount, so the expected text repeats it once per attempt.
const std::string MONTANT = "Entrez le montant à déduire de votre cagnotte : ";
const std::string DEDUIT = "\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n";
const std::string PAYE = "Payement effectué.\n";
// Shown at checkout when the budget is exceeded but the pot covers the excess. The deduction then
// has a minimum, the excess, as well as a maximum, the price.
const std::string SUFFISANT =
    "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour déduire le "
    "prix.\n";
// Goes to the error stream, unlike the "Montant minimum" line that follows it on the output. That
// is why the expected sequences switch between e() and o() at this point.
const std::string MINIMUM =
    "\033[31mERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant "
    "dû.\033[0m\n";
const std::string MAXIMUM = "\033[31mERREUR : Le montant dépasse le prix à payer.\033[0m\n";
const std::string AU_REVOIR = "Au revoir !\n";

// Up to the first menu; `budget` is whether one was asked for.
std::string debut(bool budget) {
  // The budget prompt sits between the yes/no question and the limits, so a session answering 0
  // must not type a budget, or the later answers would shift by one.
  return ENTREE + REGLAGES + (budget ? INVITE_BUDGET : "") + LIMITES + MENU;
}
// One add dialogue: the cart's references, then the summary and the menu.
std::string ajout(const std::string& panier, const std::string& lignes, const std::string& totaux,
                  const std::string& alertes = "") {
  // The prompts follow one another without line breaks because typed input is not echoed in the
  // transcript. `panier` needs a space after the last reference, and `alertes` a newline after
  // each warning. Ending on MENU lets calls be chained, one per article added, each given the
  // whole cart so far.
  return "Entrez la référence de l'article : Entrez la quantité : Contenu du panier : " + panier +
         "\nRécap :\nRéf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n" + lignes +
         totaux + (alertes.empty() ? "" : "Attention : \n" + alertes) + MENU;
}
// `cagnotte` is what is left after the deduction, as displayed text: 16.49 less 9.90 gives "6.59".
std::string reste(const char* cagnotte) {
  return DEDUIT + "Il vous reste " + cagnotte + " euros dans votre cagnotte.\n";
}

// A data folder already filled with the shared catalogue and register. The base is constructed
// first, so `ecrire` can be used in the constructor body, and a test may then overwrite or remove
// either file before starting a session.
struct Magasin : DossierDonnees {
  Magasin() {
    ecrire("donnee/articles.txt", ARTICLES);
    ecrire("donnee/client.txt", CLIENTS);
  }
};

// `saisie` is the whole typed session, one answer per line, and `attendu` keeps the order in which
// output and error text appear, not just the content of each.
struct Cas {
  const char* nom;
  std::string saisie;
  Attendu attendu;
  std::string registre;  // donnee/client.txt afterwards
};

// A new Magasin is built for each case because a checkout rewrites the register; sharing one would
// carry a changed pot into the next case. It must exist before the session starts and outlive the
// final read of the file.
void jouer(const Cas& c) {
  SCOPED_TRACE(c.nom);
  Magasin d;
  essai::verifier(essai::lancer(c.saisie), c.attendu);
  EXPECT_EQ(d.lire("donnee/client.txt"), c.registre);
}

// Columns are reference, quantity, unit weight, volume and price, then the same three multiplied
// by the quantity. With a quantity of 1 the last three repeat the unit values.
const std::string LIGNE_1 = "1\t 1\t 1.50\t 2.00\t 3.25\t 1.50\t 2.00\t 3.25\n";
const std::string LIGNE_2 = "2\t 1\t 12.00\t 40.00\t 24.90\t 12.00\t 40.00\t 24.90\n";
const std::string LIGNE_3 = "3\t 1\t 0.75\t 1.00\t 1.99\t 0.75\t 1.00\t 1.99\n";

// Amounts are compared as displayed, in cents, not as raw floats. In the first case the pot grows
// from 12.50 to 14.99 with article 2 (a tenth of 24.90), then to 16.49 with article 4 (a tenth of
// 15.00). The 9.90 over the budget of 30 is deducted, leaving 6.59. A raw comparison would refuse
// the typed 9.90 as too small.
TEST(PaiementAuCentime, DeductionsDecideesSurLeMontantAffiche) {
  // The expected register shows the pot after both the cart's credits and the deduction. When the
  // typed amount equals the displayed pot but slightly exceeds the stored one, as with 16.10
  // against 16.097, the result is 0.00 and not a negative value.
  const Cas cas[] = {
      // 39.90 - 30 is 9.90000153 and a typed 9.90 is 9.89999962: same cents.
      {"exces de 9.90 deduit par 9.90", "2\n2\n1\n30\n100\n100\n3\n2\n1\n3\n4\n1\n9\n1\n9.90\n",
       o(debut(true) +
         ajout("2 ", LIGNE_2, essai::totauxRecap("24.90", "14.99", "40.00", "12.00")) +
         ajout("2 4 ", LIGNE_2 + "4\t 1\t 25.00\t 30.00\t 15.00\t 25.00\t 30.00\t 15.00\n",
               essai::totauxRecap("39.90", "16.49", "70.00", "37.00"),
               "Dépassement du budget autorisé de 9.90 euros.\n") +
         essai::totauxCaisse("39.90", "30.00", "70.00", "37.00", "16.49") +
         "Attention : Dépassement du budget autorisé de 9.90 euros.\n" + SUFFISANT + QUESTION +
         MONTANT + reste("6.59") + PAYE + AU_REVOIR),
       registre(2, "2 6.59 0\n")},
      // The pot (15.1890) and the excess (15.1900) both show 15.19.
      {"cagnotte egale a l'exces", "2\n2\n1\n11,70\n100\n100\n3\n3\n1\n3\n2\n1\n9\n1\n15.19\n",
       o(debut(true) + ajout("3 ", LIGNE_3, essai::totauxRecap("1.99", "12.70", "1.00", "0.75")) +
         ajout("3 2 ", LIGNE_3 + LIGNE_2, essai::totauxRecap("26.89", "15.19", "41.00", "12.75"),
               "Dépassement du budget autorisé de 15.19 euros.\n") +
         essai::totauxCaisse("26.89", "11.70", "41.00", "12.75", "15.19") +
         "Attention : Dépassement du budget autorisé de 15.19 euros.\n" + SUFFISANT + QUESTION +
         MONTANT + reste("0.00") + PAYE + AU_REVOIR),
       registre(2, "2 0.00 0\n")},
      // 14.097 + 2.00 shows 16.10, and 16.10 takes it all.
      {"cagnotte de 16.10 videe", "2\n4\n0\n100\n100\n3\n7\n2\n9\n1\n16,10\n",
       o(debut(false) +
         ajout("7 ", "7\t 2\t 2.00\t 3.00\t 10.00\t 4.00\t 6.00\t 20.00\n",
               essai::totauxRecap("20.00", "16.10", "6.00", "4.00")) +
         essai::totauxCaisse("20.00", "", "6.00", "4.00", "16.10") + QUESTION + MONTANT +
         reste("0.00") + PAYE + AU_REVOIR),
       registre(4, "4 0.00 0\n")},
      // Above the price, asked again; the comma works in the amount.
      {"maximum, deduction facultative", "2\n2\n0\n100\n100\n3\n1\n1\n9\n1\n50\n3,25\n",
       o(debut(false) + ajout("1 ", LIGNE_1, essai::totauxRecap("3.25", "12.82", "2.00", "1.50")) +
         essai::totauxCaisse("3.25", "", "2.00", "1.50", "12.82") + QUESTION + MONTANT) +
           e(MAXIMUM) +
           o("Montant maximum à déduire : 3.25\n" + MONTANT + reste("9.57") + PAYE + AU_REVOIR),
       registre(2, "2 9.57 0\n")},
      // Each new amount passes the minimum again, then the maximum.
      {"maximum puis minimum, deduction exigee",
       "2\n2\n1\n1,00\n100\n100\n3\n1\n1\n9\n1\n5\n1\n2,25\n",
       o(debut(true) +
         ajout("1 ", LIGNE_1, essai::totauxRecap("3.25", "12.82", "2.00", "1.50"),
               "Dépassement du budget autorisé de 2.25 euros.\n") +
         essai::totauxCaisse("3.25", "1.00", "2.00", "1.50", "12.82") +
         "Attention : Dépassement du budget autorisé de 2.25 euros.\n" + SUFFISANT + QUESTION +
         MONTANT) +
           e(MAXIMUM) + o("Montant maximum à déduire : 3.25\n" + MONTANT) + e(MINIMUM) +
           o("Montant minimum à déduire pour payer : 2.25\n" + MONTANT + reste("10.57") + PAYE +
             AU_REVOIR),
       registre(2, "2 10.57 0\n")},
  };
  for (const Cas& c : cas) jouer(c);
}

// Three lines of article 3: 2.25 kg, 3.00 litres, 5.97 euros; the pot of
// customer 1 goes from 0.00 to 0.60.
TEST(PaiementAuCentime, LimitesDepasseesDUnCentimeAuMoins) {
  const std::string ligne = "3\t 3\t 0.75\t 1.00\t 1.99\t 2.25\t 3.00\t 5.97\n";
  // Ending of the two cases that pay. They answer 0 to the question, so no amount is asked; the
  // third case is refused before the question and therefore types nothing after 9.
  const std::string fin = QUESTION + PAYE + AU_REVOIR;
  // Limits are typed in the order budget, volume, weight, while warnings come out as weight,
  // volume, budget. In the first case the overruns are 0.004, 0.004 and 0.001, which all round to
  // 0.00. In the last, each is 0.01; a full boot blocks the use of the pot, so the checkout total
  // shows no pot and the 0.60 of credits is cancelled, leaving 0.00 in the register.
  const Cas cas[] = {
      // Each total is over its limit by less than half a cent: no warning
      // (it would read "de 0.00"), and the cart is paid.
      {"moins d'un demi-centime au-dessus", "2\n1\n1\n5,966\n2,996\n2,249\n3\n3\n3\n9\n0\n",
       o(debut(true) + ajout("3 ", ligne, essai::totauxRecap("5.97", "0.60", "3.00", "2.25")) +
         essai::totauxCaisse("5.97", "5.97", "3.00", "2.25", "0.60") + fin),
       registre(1, "1 0.60 0\n")},
      {"exactement aux limites", "2\n1\n1\n5.97\n3\n2.25\n3\n3\n3\n9\n0\n",
       o(debut(true) + ajout("3 ", ligne, essai::totauxRecap("5.97", "0.60", "3.00", "2.25")) +
         essai::totauxCaisse("5.97", "5.97", "3.00", "2.25", "0.60") + fin),
       registre(1, "1 0.60 0\n")},
      {"un centime au-dessus", "2\n1\n1\n5.96\n2.99\n2.24\n3\n3\n3\n9\n",
       o(debut(true) +
         ajout("3 ", ligne, essai::totauxRecap("5.97", "0.60", "3.00", "2.25"),
               "Dépassement de la charge autorisée de 0.01 kg.\n"
               "Dépassement du volume autorisé de 0.01 litres.\n"
               "Dépassement du budget autorisé de 0.01 euros.\n") +
         essai::totauxCaisse("5.97", "5.96", "3.00", "2.25", "") +
         "Attention : Dépassement de la charge autorisée de 0.01 kg.\n"
         "Dépassement du volume autorisé de 0.01 litres.\n"
         "Dépassement du budget autorisé de 0.01 euros.\n"
         "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car "
         "votre coffre est plein.\n"
         "Payement non effectué.\n"
         "Les crédits de cagnotte de ce panier sont annulés.\n" +
         AU_REVOIR),
       registre(1, "1 0.00 0\n")},
  };
  for (const Cas& c : cas) jouer(c);
}

// A menu choice that cannot succeed must return to the menu without consuming input, otherwise the
// next typed choice would be swallowed as an answer and the session would drift.
TEST(PasDImpasse, PanierVideOuCatalogueVideRefusesAuMenu) {
  const std::string vide = "\033[31mERREUR : Le panier est vide.\033[0m\n";
  const std::string aucun = "\033[31mERREUR : Aucun article n'est disponible.\033[0m\n";
  // An empty cart can still be checked out: no budget is shown, the totals are zero, the question
  // is asked and payment goes through.
  const std::string fin =
      essai::totauxCaisse("0.00", "", "0.00", "0.00", "0.00") + QUESTION + PAYE + AU_REVOIR;
  // No prompt, nothing read, no summary: the menu comes again.
  jouer({"panier vide", "2\n1\n0\n100\n100\n4\n5\n9\n0\n",
         o(debut(false)) + e(vide) + o(MENU) + e(vide) + o(MENU + fin), registre(0, "")});

  Magasin d;
  // Replaces the catalogue with an empty file. Choice 3 is then refused before any reference is
  // asked, and the 9 that follows is read as the checkout choice.
  d.ecrire("donnee/articles.txt", "");
  essai::verifier(essai::lancer("2\n1\n0\n100\n100\n3\n9\n0\n"),
                  o(debut(false)) + e(aucun) + o(MENU + fin));
  // The register is rewritten even though nobody's pot changed, which is why customer 4 is
  // expected at 14.10.
  EXPECT_EQ(d.lire("donnee/client.txt"), registre(0, ""));
}

// Without customers no number could ever be accepted, so the session ends before asking for one
// and the typed 1 is left unused.
TEST(PasDImpasse, RegistreVideLaSessionSArrete) {
  const std::string aucun = "\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n";
  {
    Magasin d;
    d.ecrire("donnee/client.txt", "");
    essai::verifier(essai::lancer("2\n1\n"), o(ENTREE) + e(aucun) + o(AU_REVOIR));
    EXPECT_EQ(d.lire("donnee/client.txt"), "");
  }
  {
    Magasin d;
    // A missing register ends the session like an empty one, but the failed opening is reported
    // first, on the error stream, with the system's own message text.
    std::filesystem::remove("donnee/client.txt");
    essai::verifier(essai::lancer("2\n1\n"),
                    o(ENTREE) + e("fopen: No such file or directory\n" + aucun) + o(AU_REVOIR));
    EXPECT_FALSE(d.existe("donnee/client.txt"));  // nothing was saved
  }
}

}  // namespace
