// SPDX-License-Identifier: GPL-3.0-or-later
// The customer interface, driven as whole sessions over real data files.

#include "app/interface/interface_client.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/responsable.h"
#include "app/interface/interface_resp.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/transcript.h"

namespace {

using essai::Attendu;
using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::FIN_SAISIE;
using essai::o;

// ---------------------------------------------------------------- fixture

const char* const ARTICLES =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 3\t  0.75\t 1.00\t 1.99\n"
    "\t 7\t  2.00\t 3.00\t 10.00\n"
    "\t 8\t  8.00\t 1.00\t 5.00\n"
    "\t 9\t  3.00\t 4.00\t 2.50\n"
    "\t 5\t  100.00\t 10.00\t 2.00\n";

// Each record is a number, a pot and an etat. Customers 1 and 2 have etat 0 and can use their pot,
// 3 is suspended (etat 1), and 4 has a value the screens have no text for. Pots are written with
// two decimals, as the program saves them, so a session that leaves a pot unchanged can be
// compared with this text byte for byte.
const char* const CLIENTS =
    "1 0.00 0\n"
    "2 12.50 0\n"
    "3 5.00 1\n"
    "4 3.00 2\n";

// The register as saved, with one customer's line replaced.
std::string registre(int numero, const std::string& ligne) {
  // These lines repeat CLIENTS and must change with it. A numero outside 1 to 4 replaces nothing
  // and gives CLIENTS back.
  const char* lignes[] = {"1 0.00 0\n", "2 12.50 0\n", "3 5.00 1\n", "4 3.00 2\n"};
  std::string r;
  // Customer numbers start at 1 and the array at 0, hence i + 1: registre(3, ...) replaces
  // lignes[2].
  for (int i = 0; i < 4; ++i) r += (i + 1 == numero) ? ligne : std::string(lignes[i]);
  return r;
}

// A data directory already filled with the catalogue and the register. The base is built first, so
// ecrire has a directory to write to. Each test, or each case inside a test, builds its own, so
// pots saved by one session do not reach the next.
struct Magasin : DossierDonnees {
  Magasin() {
    ecrire("donnee/articles.txt", ARTICLES);
    ecrire("donnee/client.txt", CLIENTS);
  }
};

// The interface choice, answered with 2.
const std::string ENTREE =
    std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface client.\n";

// The shared texts are copied into std::string here so that the expected screens below can be
// joined with +.
const std::string NUMERO(essai::INVITE_NUMERO_CLIENT);
const std::string QUESTION_BUDGET(essai::QUESTION_BUDGET);
const std::string INVITE_BUDGET = "Entrez le budget à ne pas dépasser : ";
// One text for the two limit prompts, volume then load. It fits only sessions where both answers
// are accepted at once, since a refusal would be printed between them.
const std::string LIMITES(essai::INVITES_LIMITES);
const std::string MENU(essai::MENU_CLIENT);

// A cart line under this heading gives the reference, the quantity, the unit weight, volume and
// price, then the same three multiplied by the quantity: two of article 7 give 2.00, 3.00, 10.00,
// then 4.00, 6.00, 20.00.
const std::string RECAP =
    "Récap :\n"
    "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n";
// The answers are not echoed, so the two prompts follow each other on one line. The quantity
// change (choice 5) asks with the same words, which is why tests use this text for it too.
const std::string AJOUT = "Entrez la référence de l'article : Entrez la quantité : ";
const std::string SUPPRESSION = "Entrez la référence de l'article à supprimer : ";
const std::string SUPPRIME = "\033[32mArticle supprimé du panier avec succès.\033[0m\n";
const std::string MODIFIE = "\033[32mQuantité modifiée avec succès.\033[0m\n";
const std::string QUESTION_DEDUCTION =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";
const std::string MONTANT = "Entrez le montant à déduire de votre cagnotte : ";
// Printed when the cart is refused at checkout. The credits earned by its lines are taken back
// from the pot, so the register must then be as it was before the session.
const std::string NON_PAYE =
    "Payement non effectué.\n"
    "Les crédits de cagnotte de ce panier sont annulés.\n";
// The refusal for a load or volume over its limit. It takes precedence over the budget cases: no
// deduction is offered, since money cannot make the cart fit.
const std::string COFFRE_PLEIN =
    "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car votre "
    "coffre est plein.\n";
const std::string AU_REVOIR = "Au revoir !\n";

// No newline after the colour reset, only a space: the new answer is awaited on the same line, so
// two refusals in a row are expected as the same text twice, with nothing between.
const std::string ERREUR_ENTIER =
    "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ";
const std::string ERREUR_OUI_NON =
    "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ";
const std::string ERREUR_PAS_DANS_PANIER =
    "\033[31mERREUR : Article non trouvé dans le panier. Veuillez entrer une référence valide :"
    "\033[0m ";
// The space after the newline is part of what is printed, and the comparison is exact.
const std::string ERREUR_INSUFFISANTE =
    "\033[31mERREUR : Cagnotte insuffisante. Impossible de déduire la cagnotte.\033[0m\n ";

// What is printed up to the first menu when every answer is accepted at once.
std::string debut(bool avecBudget) {
  // Without a budget the budget prompt is skipped and nothing is printed in its place, so the
  // limit prompts follow the question directly.
  return ENTREE + NUMERO + QUESTION_BUDGET + (avecBudget ? INVITE_BUDGET : "") + LIMITES + MENU;
}

// ---------------------------------------------------------------- set-up and menu

TEST(SessionClient, ReglagesRefusesPuisAcceptes) {
  // Each setting is asked again until it is valid, and the answers already accepted are kept. A
  // budget of 0 is refused, whereas a volume or a load of 0 is accepted.
  Magasin d;
  const auto j = essai::lancer(
      "2\n"
      "9\n-3\nabc\n2\n"     // unknown, negative, text, then a registered number
      "2\nx\n1\n"           // the budget question
      "0\n-4\nabc\n12.5\n"  // the budget
      "0\n0\n"              // volume and load of 0
      "9\n0\n");
  const std::string erreurBudget =
      "\033[31mERREUR : Veuillez entrer un budget valide (nombre positif) :\033[0m ";
  // Three bad numbers give two different errors: 9 is a valid integer but not a registered
  // customer, while -3 and abc fail as positive integers. The empty cart weighs 0 and so stays
  // within limits of 0, which lets the checkout go through.
  essai::verifier(j, o(ENTREE + NUMERO) +
                         e("\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m " +
                           ERREUR_ENTIER + ERREUR_ENTIER) +
                         o(QUESTION_BUDGET) + e(ERREUR_OUI_NON + ERREUR_OUI_NON) +
                         o(INVITE_BUDGET) + e(erreurBudget + erreurBudget + erreurBudget) +
                         o(LIMITES + MENU) +
                         o(essai::totauxCaisse("0.00", "12.50", "0.00", "0.00", "12.50") +
                           QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
}

TEST(SessionClient, MenuRefuseSeptEtHuitEtLaisseLaSuiteDeLaLigne) {
  // Choices 7 and 8 are refused without showing the menu again. Choice 0 is accepted and only
  // brings the menu back, hence the MENU expected right after the two errors.
  Magasin d;
  // "3 7": the add dialogue takes the reference from the menu's line.
  const auto j = essai::lancer("2\n1\n0\n100\n100\n7\n8\n0\n3 7\n2\n9\n0\n");
  const std::string erreurChoix = "\033[31mERREUR : Veuillez entrer un choix valide :\033[0m ";
  // Two of article 7 cost 20.00 and credit a tenth, 2.00, to an empty pot. In the cart summary the
  // pot comes second, after the total; at checkout it comes last, after the budget, the volume and
  // the load, and an empty text stands for a line that is not printed.
  essai::verifier(j, o(debut(false)) + e(erreurChoix + erreurChoix) +
                         o(MENU + AJOUT + "Contenu du panier : 7 \n" + RECAP +
                           "7\t 2\t 2.00\t 3.00\t 10.00\t 4.00\t 6.00\t 20.00\n" +
                           essai::totauxRecap("20.00", "2.00", "6.00", "4.00") + MENU +
                           essai::totauxCaisse("20.00", "", "6.00", "4.00", "2.00") +
                           QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR));
  // No budget, answer 0: the credits of the paid cart stay.
  EXPECT_EQ(d.lire("donnee/client.txt"), registre(1, "1 2.00 0\n"));
}

TEST(SessionClient, ChoixDeuxListeLeCatalogue) {
  Magasin d;
  // The expected listing comes from the program's own loading and display functions, run on a
  // separate console over the same files, so this test checks that choice 2 shows that listing,
  // not how the listing is laid out.
  ConsoleMemoire liste("");
  TableArticles articles;
  chargementArticles(liste.console, articles, CAPACITE_CATALOGUE);
  affichArticles(liste.console, articles);
  const std::string catalogue = liste.resultat().sortie;
  // An empty listing would let the comparison below pass even if choice 2 printed nothing.
  ASSERT_FALSE(catalogue.empty());
  essai::verifier(
      essai::lancer("2\n1\n0\n100\n100\n2\n9\n0\n"),
      o(debut(false) + catalogue + MENU + essai::totauxCaisse("0.00", "", "0.00", "0.00", "0.00") +
        QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR));
}

// ---------------------------------------------------------------- cart editing

TEST(PanierClient, AjoutPuisRetraitRevientAZeroPositif) {
  Magasin d;
  // Three of article 3 cost 5.97 and credit 0.597, shown as 0.60. Removing the line takes the same
  // credit back, and the pot must show 0.00, not -0.00, on screen and in the file.
  const auto j = essai::lancer("2\n1\n0\n100\n100\n3\n3\n3\n4\n3\n9\n0\n");
  essai::verifier(j, o(debut(false) + AJOUT + "Contenu du panier : 3 \n" + RECAP +
                       "3\t 3\t 0.75\t 1.00\t 1.99\t 2.25\t 3.00\t 5.97\n" +
                       essai::totauxRecap("5.97", "0.60", "3.00", "2.25") + MENU + SUPPRESSION +
                       SUPPRIME + RECAP + essai::totauxRecap("0.00", "0.00", "0.00", "0.00") +
                       MENU + essai::totauxCaisse("0.00", "", "0.00", "0.00", "0.00") +
                       QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), registre(1, "1 0.00 0\n"));
}

TEST(PanierClient, ChangementsDeQuantiteADixEuros) {
  Magasin d;
  // Choice 5 prints no summary, so choice 1 follows each change to show its effect.
  const auto j = essai::lancer(
      "2\n1\n0\n100\n100\n"
      "3\n7\n2\n"
      "5\n3\n7\n5\n"  // 3 is not in the cart
      "1\n"
      "5\n7\n0\n"
      "1\n"
      "9\n0\n");
  const std::string ajout = AJOUT + "Contenu du panier : 7 \n" + RECAP +
                            "7\t 2\t 2.00\t 3.00\t 10.00\t 4.00\t 6.00\t 20.00\n" +
                            essai::totauxRecap("20.00", "2.00", "6.00", "4.00");
  // The first change is spelled out in pieces because the refusal of reference 3 falls between the
  // two prompts. The pot moves by the difference only: from 2.00 for two articles to 5.00 for
  // five.
  essai::verifier(j, o(debut(false) + ajout + MENU + "Entrez la référence de l'article : ") +
                         e(ERREUR_PAS_DANS_PANIER) +
                         o("Entrez la quantité : " + MODIFIE + MENU + RECAP +
                           "7\t 5\t 2.00\t 3.00\t 10.00\t 10.00\t 15.00\t 50.00\n" +
                           essai::totauxRecap("50.00", "5.00", "15.00", "10.00") + MENU + AJOUT +
                           MODIFIE + MENU + RECAP +
                           // The line stays with quantity 0; the pot is 5.00 - 0.1 x 50 in
                           // double, just below zero, and shows as 0.00: it is +0.
                           "7\t 0\t 2.00\t 3.00\t 10.00\t 0.00\t 0.00\t 0.00\n" +
                           essai::totauxRecap("0.00", "0.00", "0.00", "0.00") + MENU +
                           essai::totauxCaisse("0.00", "", "0.00", "0.00", "0.00") +
                           QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), registre(1, "1 0.00 0\n"));
}

TEST(PanierClient, ReferenceEnDoubleEtReinitialisation) {
  Magasin d;
  // Adding a reference already in the cart makes a second line instead of raising the first one's
  // quantity. Changing and removing then act on the first line with that reference.
  const auto j = essai::lancer(
      "2\n2\n0\n100\n100\n"
      "3\n1\n1\n"
      "3\n1\n2\n"
      "5\n1\n4\n"  // the first line: 1 -> 4
      "4\n1\n"     // removes the first line (4), not the second (2)
      "3\n7\n1\n"
      "6\n"
      "1\n"
      "6\n"  // an empty cart: the message alone
      "9\n0\n");
  // Pot: 12.5, +0.325, +0.65, +0.975, -1.3, +1, then -0.65 and -1 by the reset,
  // each step rounded to float.
  const std::string totaux0 = essai::totauxRecap("0.00", "12.50", "0.00", "0.00");
  const std::string reinitialise = "\033[32mLe panier a été réinitialisé avec succès.\033[0m\n";
  // The change from 1 to 4 shows only in the pot after the removal: 13.475 + 0.975 - 1.30 = 13.15.
  // Had the second line been removed instead, the line left would show a quantity of 4.
  essai::verifier(
      j, o(debut(false) + AJOUT + "Contenu du panier : 1 \n" + RECAP +
           "1\t 1\t 1.50\t 2.00\t 3.25\t 1.50\t 2.00\t 3.25\n" +
           essai::totauxRecap("3.25", "12.82", "2.00", "1.50") + MENU + AJOUT +
           "Contenu du panier : 1 1 \n" + RECAP +
           "1\t 1\t 1.50\t 2.00\t 3.25\t 1.50\t 2.00\t 3.25\n"
           "1\t 2\t 1.50\t 2.00\t 3.25\t 3.00\t 4.00\t 6.50\n" +
           essai::totauxRecap("9.75", "13.47", "6.00", "4.50") + MENU + AJOUT + MODIFIE + MENU +
           SUPPRESSION + SUPPRIME + RECAP + "1\t 2\t 1.50\t 2.00\t 3.25\t 3.00\t 4.00\t 6.50\n" +
           essai::totauxRecap("6.50", "13.15", "4.00", "3.00") + MENU + AJOUT +
           "Contenu du panier : 1 7 \n" + RECAP +
           "1\t 2\t 1.50\t 2.00\t 3.25\t 3.00\t 4.00\t 6.50\n"
           "7\t 1\t 2.00\t 3.00\t 10.00\t 2.00\t 3.00\t 10.00\n" +
           essai::totauxRecap("16.50", "14.15", "7.00", "5.00") + MENU + reinitialise + MENU +
           RECAP + totaux0 + MENU + reinitialise + MENU +
           essai::totauxCaisse("0.00", "", "0.00", "0.00", "12.50") + QUESTION_DEDUCTION +
           "Payement effectué.\n" + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
}

TEST(PanierClient, PanierPleinRefuseAvantLaReference) {
  // The input stands for what a customer typed after the menu choice. The function has to return
  // before reading any of it, or the menu would lose those words.
  ConsoleMemoire cm("7 2\n");
  Panier panier;
  // Only the count is set; the lines keep their initial content, as the refusal depends on the
  // count alone.
  panier.nbLignes = CAPACITE_PANIER;
  TableArticles articles;
  ajouterLigne(articles, 7, 0.0f, 0.0f, 10.0f);
  TableClients clients;
  ajouterLigne(clients, 1, 2.5f, ETAT_ACTIF);
  SessionClient session;
  session.numeroClient = 1;
  ajouter_article_au_panier(cm.console, panier, articles, clients, session, -1.0f);
  EXPECT_EQ(panier.nbLignes, CAPACITE_PANIER);
  // No credit is given for an article that did not enter the cart.
  EXPECT_EQ(clients.cagnotte[0], 2.5f);
  // What followed the choice is still there for the next read.
  int suivant = 0;
  ASSERT_TRUE(cm.console.lireEntier(suivant));
  EXPECT_EQ(suivant, 7);
  essai::verifier(cm.resultat(), e("\033[31mERREUR : Le panier est plein.\033[0m\n"));
}

// ---------------------------------------------------------------- summary

TEST(RecapClient, LimiteFranchieALaDeuxiemeDeTroisLignesEtLimitesExactes) {
  // A suspended pot still earns credits while shopping: 5.00, then 5.50, 5.75 and 6.75. The
  // warnings come from running totals compared line by line: the load is 8, 11, then 13 against
  // 10, so the second line reports 1.00 over and the third 3.00.
  Magasin d;
  // Suspended pot 5.00; budget 17.50 and volume 8 are reached exactly, the load
  // of 10 is crossed at the second line.
  const auto j = essai::lancer("2\n3\n1\n17.5\n8\n10\n3\n8\n1\n3\n9\n1\n3\n7\n1\n9\n");
  const std::string ligne8 = "8\t 1\t 8.00\t 1.00\t 5.00\t 8.00\t 1.00\t 5.00\n";
  const std::string ligne9 = "9\t 1\t 3.00\t 4.00\t 2.50\t 3.00\t 4.00\t 2.50\n";
  const std::string ligne7 = "7\t 1\t 2.00\t 3.00\t 10.00\t 2.00\t 3.00\t 10.00\n";
  const std::string alertes =
      "Dépassement de la charge autorisée de 1.00 kg.\n"
      "Dépassement de la charge autorisée de 3.00 kg.\n";
  // The input stops at choice 9: the refusal asks nothing more, and a further question would hit
  // the end of input and change the expected output.
  essai::verifier(j, o(debut(true) + AJOUT + "Contenu du panier : 8 \n" + RECAP + ligne8 +
                       essai::totauxRecap("5.00", "5.50", "1.00", "8.00") + MENU + AJOUT +
                       "Contenu du panier : 8 9 \n" + RECAP + ligne8 + ligne9 +
                       essai::totauxRecap("7.50", "5.75", "5.00", "11.00") +
                       "Attention : \n"
                       "Dépassement de la charge autorisée de 1.00 kg.\n" +
                       MENU + AJOUT + "Contenu du panier : 8 9 7 \n" + RECAP + ligne8 + ligne9 +
                       ligne7 + essai::totauxRecap("17.50", "6.75", "8.00", "13.00") +
                       "Attention : \n" + alertes + MENU +
                       // Over the load: refused whatever the pot, no question. +
                       essai::totauxCaisse("17.50", "17.50", "8.00", "13.00", "") +
                       "Attention : " + alertes + COFFRE_PLEIN + NON_PAYE + AU_REVOIR));
  // The 1.75 credited during the session is gone: customer 3 is back at 5.00.
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
}

TEST(RecapClient, TroisDepassementsSurUneLigneDansLOrdre) {
  Magasin d;
  // Each limit is 0.01 below the line's value.
  const auto j = essai::lancer("2\n1\n1\n4.99\n0.99\n7.99\n3\n8\n1\n9\n");
  const std::string alertes =
      "Dépassement de la charge autorisée de 0.01 kg.\n"
      "Dépassement du volume autorisé de 0.01 litres.\n"
      "Dépassement du budget autorisé de 0.01 euros.\n";
  // The budget is exceeded as well, but the checkout answers with the load and volume refusal.
  essai::verifier(j, o(debut(true) + AJOUT + "Contenu du panier : 8 \n" + RECAP +
                       "8\t 1\t 8.00\t 1.00\t 5.00\t 8.00\t 1.00\t 5.00\n" +
                       essai::totauxRecap("5.00", "0.50", "1.00", "8.00") + "Attention : \n" +
                       alertes + MENU + essai::totauxCaisse("5.00", "4.99", "1.00", "8.00", "") +
                       "Attention : " + alertes + COFFRE_PLEIN + NON_PAYE + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
}

TEST(RecapClient, AlertesBorneesA199OctetsDAvertissementsEntiers) {
  Magasin d;
  // Line 1: 51 + 50 + 48 = 149 bytes. Line 2: the load warning (51) would make
  // 200 and is left out, the volume warning (50) ends exactly at 199, the
  // budget warning no longer fits.
  const auto j = essai::lancer("2\n1\n1\n1\n0\n0\n3\n5\n1\n3\n5\n1\n9\n");
  const std::string ligne5 = "5\t 1\t 100.00\t 10.00\t 2.00\t 100.00\t 10.00\t 2.00\n";
  const std::string premiere =
      "Dépassement de la charge autorisée de 100.00 kg.\n"
      "Dépassement du volume autorisé de 10.00 litres.\n"
      "Dépassement du budget autorisé de 1.00 euros.\n";
  // A warning that does not fit is skipped whole and the next one is still tried, which is how the
  // second line's volume warning appears without its load warning.
  const std::string alertes = premiere + "Dépassement du volume autorisé de 20.00 litres.\n";
  // The size is in bytes, and each accented letter takes two in UTF-8. If a wording changes, this
  // stops the test before it checks a boundary that has moved.
  ASSERT_EQ(alertes.size(), 199u);
  essai::verifier(
      j, o(debut(true) + AJOUT + "Contenu du panier : 5 \n" + RECAP + ligne5 +
           essai::totauxRecap("2.00", "0.20", "10.00", "100.00") + "Attention : \n" + premiere +
           MENU + AJOUT + "Contenu du panier : 5 5 \n" + RECAP + ligne5 + ligne5 +
           essai::totauxRecap("4.00", "0.40", "20.00", "200.00") + "Attention : \n" + alertes +
           MENU + essai::totauxCaisse("4.00", "1.00", "20.00", "200.00", "") +
           "Attention : " + alertes + COFFRE_PLEIN + NON_PAYE + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
}

// The widest amounts: warnings of 30-digit and 39-digit excesses, whole.
TEST(RecapClient, AlertesDeMontantsTresLongs) {
  // This test needs its own catalogue and register, so it uses the bare directory instead of
  // Magasin.
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t 1e30\t 3e38\t 2\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  const auto j = essai::lancer("2\n1\n0\n0\n0\n3\n1\n1\n");
  // These are the float values nearest to 1e30 and 3e38, printed in full. With limits of 0 the
  // excess equals the whole amount, so the same texts serve for the line, the totals and the
  // warnings. Both warnings take 79 + 87 = 166 bytes and fit within the 199.
  const std::string poids = "1000000015047466219876688855040.00";
  const std::string volume = "300000000549775575777803994281145270272.00";
  essai::verifier(j, o(debut(false) + AJOUT + "Contenu du panier : 1 \n" + RECAP + "1\t 1\t " +
                       poids + "\t " + volume + "\t 2.00\t " + poids + "\t " + volume +
                       "\t 2.00\n" + essai::totauxRecap("2.00", "0.20", volume, poids) +
                       "Attention : \n"
                       "Dépassement de la charge autorisée de " +
                       poids +
                       " kg.\n"
                       "Dépassement du volume autorisé de " +
                       volume + " litres.\n" + MENU) +
                         e(FIN_SAISIE));
}

// ---------------------------------------------------------------- checkout

// One line of 7 (2 kg, 3 l, 10.00) in the cart, then checkout.
std::string avecUnDix(const std::string& reglages, const std::string& fin) {
  // The settings are the customer number, the budget answer with the budget if there is one, the
  // volume and the load, each ending in a newline. The last argument holds the answers given after
  // choice 9.
  return "2\n" + reglages + "3\n7\n1\n9\n" + fin;
}

// What the add of that line prints, from the menu to the next menu.
std::string ajoutDix(const std::string& cagnotte, const std::string& alertes = "") {
  // The pot passed in is the one after the credit of 1.00: customer 3 starts at 5.00 and needs
  // "6.00". The "Attention" heading is printed only when there is a warning.
  return AJOUT + "Contenu du panier : 7 \n" + RECAP +
         "7\t 1\t 2.00\t 3.00\t 10.00\t 2.00\t 3.00\t 10.00\n" +
         essai::totauxRecap("10.00", cagnotte, "3.00", "2.00") +
         (alertes.empty() ? "" : "Attention : \n" + alertes) + MENU;
}

// No pot is passed here: tests where the pot line is shown add "Cagnotte totale" themselves, and
// the others expect none.
const std::string TOTAUX_DIX = essai::totauxCaisse("10.00", "", "3.00", "2.00", "");

std::string totauxDix(const std::string& budget) {
  return essai::totauxCaisse("10.00", budget, "3.00", "2.00", "");
}

TEST(PaiementClient, LimitesExactesEtDeductionFacultativeDeZero) {
  Magasin d;
  // Budget 10, volume 3 and load 2 are exactly what the cart uses: a limit is exceeded only above
  // its value, so no warning appears. Deducting 0 is accepted and leaves the 1.00 just earned.
  const auto j = essai::lancer(avecUnDix("1\n1\n10\n3\n2\n", "2\nx\n1\n0\n"));
  essai::verifier(j, o(debut(true) + ajoutDix("1.00") + totauxDix("10.00") +
                       "Cagnotte totale : 1.00 euros\n" + QUESTION_DEDUCTION) +
                         e(ERREUR_OUI_NON + ERREUR_OUI_NON) +
                         o(MONTANT + "\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n" +
                           "Il vous reste 1.00 euros dans votre cagnotte.\n"
                           "Payement effectué.\n" +
                           AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), registre(1, "1 1.00 0\n"));
}

TEST(PaiementClient, DeductionFacultativeAuDelaDeLaCagnotte) {
  Magasin d;
  // When the cart is within its limits the deduction is optional: asking for 5 from a pot of 1.00
  // fails once, is not asked again, and the payment still goes through with the pot untouched.
  const auto j = essai::lancer(avecUnDix("1\n0\n100\n100\n", "1\n5\n"));
  essai::verifier(j, o(debut(false) + ajoutDix("1.00") + TOTAUX_DIX +
                       "Cagnotte totale : 1.00 euros\n" + QUESTION_DEDUCTION + MONTANT) +
                         e(ERREUR_INSUFFISANTE) + o("Payement effectué.\n" + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), registre(1, "1 1.00 0\n"));
}

TEST(PaiementClient, CagnotteSuspendue) {
  const std::string suspendu =
      "Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n"
      "Payement effectué.\n";
  {
    // Over the budget: refused, the credit of the cart taken back.
    Magasin d;
    // The pot of 6.00 would cover the excess of 5.00, so it is the suspension, not the amount,
    // that refuses the payment.
    const auto j = essai::lancer(avecUnDix("3\n1\n5\n100\n100\n", ""));
    const std::string alerte = "Dépassement du budget autorisé de 5.00 euros.\n";
    essai::verifier(
        j, o(debut(true) + ajoutDix("6.00", alerte) + totauxDix("5.00") + "Attention : " + alerte +
             "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre "
             "cagnotte car votre carte est suspendu.\n" +
             NON_PAYE + AU_REVOIR));
    EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
  }
  {
    // Within the budget: paid, no pot line, no question; the credit stays.
    Magasin d;
    const auto j = essai::lancer(avecUnDix("3\n1\n20\n100\n100\n", ""));
    essai::verifier(j,
                    o(debut(true) + ajoutDix("6.00") + totauxDix("20.00") + suspendu + AU_REVOIR));
    EXPECT_EQ(d.lire("donnee/client.txt"), registre(3, "3 6.00 1\n"));
  }
  {
    // No budget and an empty cart.
    Magasin d;
    const auto j = essai::lancer("2\n3\n0\n100\n100\n9\n");
    essai::verifier(j, o(debut(false) + essai::totauxCaisse("0.00", "", "0.00", "0.00", "") +
                         suspendu + AU_REVOIR));
    EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
  }
}

TEST(PaiementClient, CagnotteTropPetiteEtEtatInconnu) {
  Magasin d;
  // Customer 4 has etat 2: no pot line, but its pot (3.00 + 1.00) is still
  // measured against the excess of 5.00.
  const auto j = essai::lancer(avecUnDix("4\n1\n5\n100\n100\n", ""));
  const std::string alerte = "Dépassement du budget autorisé de 5.00 euros.\n";
  essai::verifier(
      j, o(debut(true) + ajoutDix("4.00", alerte) + totauxDix("5.00") + "Attention : " + alerte +
           "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre "
           "cagnotte pour la déduire et payer\n" +
           NON_PAYE + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
}

// Customer 2 (12.50), budget 32.50, five of 7: the pot becomes 17.50, exactly
// the excess of 50.00 over the budget.
std::string deductionObligatoire(const std::string& fin) {
  // 50.00 credits 5.00, and 12.50 + 5.00 = 17.50 = 50.00 - 32.50. Amounts in halves are exact in
  // binary, so the equality between pot and excess is a real one and not a matter of rounding.
  return "2\n2\n1\n32.5\n100\n100\n3\n7\n5\n9\n" + fin;
}

std::string avantDeductionObligatoire() {
  const std::string alerte = "Dépassement du budget autorisé de 17.50 euros.\n";
  // Everything printed up to the yes or no question, shared by the customer who accepts and the
  // one who declines. The pot is sufficient when it equals the excess.
  return debut(true) + AJOUT + "Contenu du panier : 7 \n" + RECAP +
         "7\t 5\t 2.00\t 3.00\t 10.00\t 10.00\t 15.00\t 50.00\n" +
         essai::totauxRecap("50.00", "17.50", "15.00", "10.00") + "Attention : \n" + alerte + MENU +
         essai::totauxCaisse("50.00", "32.50", "15.00", "10.00", "17.50") +
         "Attention : " + alerte +
         "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour "
         "déduire le prix.\n" +
         QUESTION_DEDUCTION;
}

TEST(PaiementClient, DeductionObligatoireRedemandeeJusquAuSucces) {
  Magasin d;
  // Below the minimum, then above the pot, then exactly the excess.
  const auto j = essai::lancer(deductionObligatoire("1\n17.49\n20\n17.5\n"));
  essai::verifier(
      j, o(avantDeductionObligatoire() + MONTANT) +
             e("\033[31mERREUR : Vous devez déduire suffisamment pour payer l'intégralité du "
               "montant dû.\033[0m\n") +
             o("Montant minimum à déduire pour payer : 17.50\n" + MONTANT) +
             e(ERREUR_INSUFFISANTE) +
             o(MONTANT + "\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n" +
               "Il vous reste 0.00 euros dans votre cagnotte.\n"
               "Payement effectué.\n" +
               AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), registre(2, "2 0.00 0\n"));
}

TEST(PaiementClient, DeductionObligatoireRefusee) {
  Magasin d;
  // Declining a deduction the payment depends on cancels the purchase: the pot goes from 17.50
  // back to 12.50.
  const auto j = essai::lancer(deductionObligatoire("0\n"));
  essai::verifier(j, o(avantDeductionObligatoire() + NON_PAYE + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
}

TEST(PaiementClient, EchecDeLEnregistrementSignale) {
  // The first line is the system's own text for a link met where links are not followed, so it
  // depends on the platform's wording.
  const std::string ECHEC =
      "fopen: Too many levels of symbolic links\n"
      "\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n";
  const std::string REESSAI = "Réessayer l'enregistrement ? (1 pour Oui, 0 pour Non) : ";
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  // A record that cannot be read makes the save keep a backup first, and a
  // link stands in the backup's place: never followed, the save fails.
  d.ecrire("donnee/client.txt", "1 0.00 0\nzz\n");
  // The target is relative to the link's directory and does not exist: following the link would
  // aim at donnee/absent/client.txt, which the last check looks for.
  std::filesystem::create_symlink("absent/client.txt", "donnee/client.txt.bak");
  // The first retry fails the same way; the customer then gives up.
  const auto j = essai::lancer("2\n1\n0\n100\n100\n9\n0\n1\n0\n");
  essai::verifier(
      j, o(ENTREE) +
             e("Attention : donnee/client.txt : enregistrement 2 illisible, la suite du fichier "
               "est ignorée.\n") +
             o(NUMERO + QUESTION_BUDGET + LIMITES + MENU +
               essai::totauxCaisse("0.00", "", "0.00", "0.00", "0.00") + QUESTION_DEDUCTION +
               "Payement effectué.\n") +
             e(ECHEC) + o(REESSAI) + e(ECHEC) + o(REESSAI + AU_REVOIR));
  // The unreadable record is still in the file: a failed save must not replace it with the one
  // customer that could be loaded.
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\nzz\n");
  EXPECT_TRUE(std::filesystem::is_symlink("donnee/client.txt.bak"));
  EXPECT_FALSE(std::filesystem::exists("donnee/absent"));
}

// Called directly on a table in memory, with a customer number the table does not hold. The
// function returns false and no other customer's pot is touched.
TEST(PaiementClient, DeduireCagnottePourUnClientInconnu) {
  ConsoleMemoire cm("");
  TableClients clients;
  ajouterLigne(clients, 1, 4.0f, ETAT_ACTIF);
  EXPECT_FALSE(deduire_cagnotte(cm.console, 2, 1.0f, clients));
  EXPECT_EQ(clients.cagnotte[0], 4.0f);
  essai::verifier(
      cm.resultat(),
      e("\033[31mERREUR : Client non trouvé. Impossible de déduire la cagnotte.\033[0m\n "));
}

// ---------------------------------------------------------------- end of input

TEST(SessionClient, FinDeSaisieNEnregistreRien) {
  struct Cas {
    const char* nom;
    std::string saisie;
    Attendu attendu;
  };
  // The input stops at four depths: during the settings, at the menu, inside the add dialogue
  // after reference 4, which the catalogue lacks, and at the amount to deduct.
  const Cas cas[] = {
      {"reglages", "2\n1\n", o(ENTREE + NUMERO + QUESTION_BUDGET) + e(FIN_SAISIE)},
      {"menu", "2\n1\n0\n100\n100\n", o(debut(false)) + e(FIN_SAISIE)},
      {"dialogue", "2\n1\n0\n100\n100\n3\n4\n",
       o(debut(false) + "Entrez la référence de l'article : ") +
           e("\033[31mERREUR : Article non trouvé. Veuillez entrer une référence valide :\033[0m " +
             std::string(FIN_SAISIE))},
      {"paiement", avecUnDix("1\n0\n100\n100\n", "1\n"),
       o(debut(false) + ajoutDix("1.00") + TOTAUX_DIX + "Cagnotte totale : 1.00 euros\n" +
         QUESTION_DEDUCTION + MONTANT) +
           e(FIN_SAISIE)},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Magasin d;
    essai::verifier(essai::lancer(c.saisie), c.attendu);
    // In the last case the pot in memory already holds the 1.00 credited by the cart, so a save on
    // the way out would show here.
    EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
  }
}

// Another till shops as customer 1: that number is refused once accepted,
// nothing asked after it, nothing saved; customer 2 shops meanwhile.
TEST(SessionClient, ClientDejaEnSessionAilleurs) {
  Magasin d;
  ConsoleMemoire autre("");
  HorlogeFixe horloge;
  // The second till is a storage object opened on the same files. It has to stay alive until the
  // end of the test, as it holds customer 1 during both sessions below.
  StockageTexte ailleurs(autre.console, horloge);
  ASSERT_TRUE(ailleurs.ouvrirSessionClient().ok());
  ASSERT_TRUE(ailleurs.prendreClient(1).ok());
  // The answers after the customer number are there to show that they are not used: the session
  // ends with the refusal, before the budget question.
  essai::verifier(essai::lancer("2\n1\n0\n10\n10\n9\n"),
                  o(ENTREE + NUMERO) +
                      e("\033[31mERREUR : Le client 1 est déjà en session sur un autre "
                        "poste.\033[0m\n") +
                      o("Au revoir !\n"));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
  // The hold concerns one customer, not the whole register: customer 2 shops and pays while
  // customer 1 is still taken.
  const essai::Journal deux = essai::lancer("2\n2\n0\n10\n10\n9\n0\n");
  EXPECT_EQ(deux.erreur, "");
  EXPECT_NE(deux.sortie.find("Payement effectué.\n"), std::string::npos);
}

}  // namespace
