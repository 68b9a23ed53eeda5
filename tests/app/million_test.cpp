// SPDX-License-Identifier: GPL-3.0-or-later
// Tables at full capacity: a million articles and a million customers, loaded,
// searched, edited and saved, by the real program within 64 MB.

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;
using essai::e;
using essai::o;
using essai::verifierMemoire;
namespace fs = std::filesystem;

constexpr int MILLION = 1'000'000;

// The program's peak resident size counts the copy of the test process it
// was forked from: that copy is made small first, whatever the tests before
// it in this process held.
essai::Issue lancer(const fs::path& dossier, essai::Lancement lancement) {
  ::malloc_trim(0);
  lancement.dossier = dossier;
  return essai::lancerProgramme(lancement);
}

// Written line by line, so that the test process stays small.
void ecrireLignes(const std::string& chemin, int premier, int dernier,
                  const std::function<std::string(int)>& ligne) {
  std::FILE* f = std::fopen(chemin.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (int i = premier; i <= dernier; ++i) std::fputs(ligne(i).c_str(), f);
  ASSERT_EQ(std::fclose(f), 0);
}

std::string article(int reference) {
  return "\t " + std::to_string(reference) + "\t  1.00\t 2.00\t 0.50\n";
}
std::string client(int numero) { return std::to_string(numero) + " 1.50 0\n"; }

// The lines `premier` to `dernier` of `ligne`, as one text.
std::string lignes(int premier, int dernier, const std::function<std::string(int)>& ligne) {
  std::string r;
  for (int i = premier; i <= dernier; ++i) r += ligne(i);
  return r;
}

const std::string MDP = "vhfuhw 3";  // "secret", shifted by 3
const std::string CHOIX_RESP =
    std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface responsable.\n";
const std::string CONNEXION =
    "Entrer le mot de passe responsable : " + std::string(essai::BIENVENUE_RESPONSABLE);
const std::string CHOISIR = std::string(essai::MENU_RESPONSABLE) + "Vous choisissez: ";
const std::string SAUVEGARDE(essai::AU_REVOIR_RESPONSABLE);
const std::string AJ_REF = "\t Entrez la ref du nouveau produit\n";
const std::string AJ_TOUT = AJ_REF +
                            "\t Entrez le poids du nouveau produit\n"
                            "\t Entrez le volume du nouveau produit\n"
                            "\t Entrez le prix du nouveau produit\n";
const std::string ENTETE_ARTICLE = "\t Ref\t Poids\t Volume\t Prix\n";
const std::string ENTETE_CLIENT = "\t NumClient\t Cagnotte\t Etat\n";
const std::string CHERCHER_ARTICLE = "\tQuelle est la référence de l'article à rechercher ?\n";
const std::string CHERCHER_CLIENT = "\tVeuillez entrer le numéro du client à rechercher\n";
const std::string SUPPR_ARTICLE =
    "\t Quelle est la référence de l'article que vous voulez supprimer ?\n";
const std::string SUPPR_CLIENT =
    "\tEntrez le numéro du client : "
    "\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n";
const std::string AJ_CLIENT = "\t Veuillez entrer le numéro du nouveau client\n";

struct Boutique : DossierDonnees {
  Boutique() { ecrire("donnee/mdp.txt", MDP); }
};

// ---------------------------------------------------------------- loading

// A million records load without a word; one more is "Tableau plein", and
// the save keeps the whole original as the backup before writing the rows
// read.
TEST(LourdMillion, ChargementALaCapacitePuisTableauPlein) {
  Boutique d;
  ecrireLignes("donnee/articles.txt", 1, MILLION, article);
  ecrireLignes("donnee/client.txt", 1, MILLION, client);
  {
    essai::ConsoleMemoire cm("");
    TableArticles articles;
    TableClients clients;
    EXPECT_EQ(chargementArticles(cm.console, articles, CAPACITE_CATALOGUE), MILLION);
    EXPECT_EQ(charger_clients(cm.console, clients, CAPACITE_REGISTRE), MILLION);
    EXPECT_FALSE(articles.tronquee || clients.tronquee);
    EXPECT_EQ(trouver_index_article(MILLION, articles.reference, articles.nbArticles), MILLION - 1);
    EXPECT_EQ(trouver_index_client(1, clients.numero, clients.nbClients), 0);
    EXPECT_EQ(trouver_index_client(MILLION + 1, clients.numero, clients.nbClients), -1);
    essai::verifier(cm.resultat(), {});
  }

  // One past each capacity, each table on its own constant.
  ecrireLignes("donnee/articles.txt", 1, MILLION + 1, article);
  ecrireLignes("donnee/client.txt", 1, MILLION + 1, client);
  essai::ConsoleMemoire cm("");
  TableArticles articles;
  TableClients clients;
  EXPECT_EQ(chargementArticles(cm.console, articles, CAPACITE_CATALOGUE), MILLION);
  EXPECT_EQ(charger_clients(cm.console, clients, CAPACITE_REGISTRE), MILLION);
  EXPECT_TRUE(articles.tronquee && clients.tronquee);
  EXPECT_EQ(sauvegardArticles(cm.console, articles), 0);
  EXPECT_EQ(sauvegarde_clients(cm.console, clients), 0);
  essai::verifier(cm.resultat(), e("Tableau plein") + e("Tableau plein") +
                                     e("Ancien fichier conservé sous donnee/articles.txt.bak\n") +
                                     e("Ancien fichier conservé sous donnee/client.txt.bak\n"));
  EXPECT_EQ(d.lire("donnee/articles.txt.bak"), lignes(1, MILLION + 1, article));
  EXPECT_EQ(d.lire("donnee/articles.txt"), lignes(1, MILLION, article));
  EXPECT_EQ(d.lire("donnee/client.txt.bak"), lignes(1, MILLION + 1, client));
  EXPECT_EQ(d.lire("donnee/client.txt"), lignes(1, MILLION, client));
}

// ---------------------------------------------------------------- manager

// The refusals of a full table, as for any capacity: the whole article is
// typed before "Tableau plein !"; a customer is refused before the number.
TEST(LourdMillion, AjoutsRefusesQuandLesTablesSontPleines) {
  Boutique d;
  ecrireLignes("donnee/articles.txt", 1, MILLION, article);
  ecrireLignes("donnee/client.txt", 1, MILLION, client);
  const auto j = essai::lancer("1\nsecret\n5\n2000000 1 1 1\n5\n7\n8 0\n12\n");
  essai::verifier(
      j, o(CHOIX_RESP + CONNEXION + CHOISIR + AJ_TOUT) + e("Tableau plein !") +
             o(CHOISIR + AJ_REF) + e("Tableau plein !") + o(CHOISIR) + e("Tableau plein !\n") +
             o(CHOISIR + "Veuillez entrer un choix valide ! \n" + CHOISIR + SAUVEGARDE));
  EXPECT_EQ(d.lire("donnee/articles.txt"), lignes(1, MILLION, article));
  EXPECT_EQ(d.lire("donnee/client.txt"), lignes(1, MILLION, client));
}

// The real program on two full tables with a duplicate at each end: look-ups
// at both ends, a deletion, then an addition found again through the index,
// the save; in 64 MB at most.
TEST(LourdMillion, SessionResponsableSurDesTablesPleines) {
  Boutique d;
  // Row 0 and the last row share a reference (and a number): the first wins.
  auto articleDouble = [](int i) { return article(i == MILLION ? 1 : i); };
  auto clientDouble = [](int i) { return i == MILLION ? std::string("1 9.00 1\n") : client(i); };
  ecrireLignes("donnee/articles.txt", 1, MILLION, articleDouble);
  ecrireLignes("donnee/client.txt", 1, MILLION, clientDouble);

  essai::Lancement l;
  l.saisie =
      "1\nsecret\n"
      "2\n999999\n"         // the row before last
      "3\n1\n"              // the first of two rows
      "6\n500000\n"         // a deletion in the middle
      "5\n3000000 4 5 6\n"  // the table has room again
      "2\n3000000\n"        // the new last row
      "2\n500000\n"         // gone
      "10\n999999\n0\n"     // a customer deleted
      "8\n999999\n"         // and added again, at the end
      "3\n999999\n"
      "12\n";
  const essai::Issue r = lancer(d.racine(), l);
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.combine, CHOIX_RESP + CONNEXION + CHOISIR + CHERCHER_ARTICLE + ENTETE_ARTICLE +
                           "\t 999999\t 1.00\t 2.00\t  0.50\n\n" + CHOISIR + CHERCHER_CLIENT +
                           ENTETE_CLIENT + "\t 1\t\t 1.50\t\t 0\n\n" + CHOISIR + SUPPR_ARTICLE +
                           CHOISIR + AJ_TOUT + CHOISIR + CHERCHER_ARTICLE + ENTETE_ARTICLE +
                           "\t 3000000\t 4.00\t 5.00\t  6.00\n\n" + CHOISIR + CHERCHER_ARTICLE +
                           "\t Article introuvable\n" + CHOISIR + SUPPR_CLIENT +
                           "Le client 999999 a été supprimé.\n" + CHOISIR + AJ_CLIENT + CHOISIR +
                           CHERCHER_CLIENT + ENTETE_CLIENT + "\t 999999\t\t 0.00\t\t 0\n\n" +
                           CHOISIR + SAUVEGARDE);
  verifierMemoire(r);
  EXPECT_EQ(d.lire("donnee/articles.txt"), lignes(1, 499999, article) +
                                               lignes(500001, MILLION, articleDouble) +
                                               "\t 3000000\t  4.00\t 5.00\t 6.00\n");
  EXPECT_EQ(d.lire("donnee/client.txt"),
            lignes(1, 999998, client) + "1 9.00 1\n" + "999999 0.00 0\n");
}

// ---------------------------------------------------------------- customer

// A visit of the last customer of a register one past full, over a full
// catalogue, with a long tail behind: "Tableau plein" at the load, the pot
// saved with the backup of the whole file; in 64 MB at most.
TEST(LourdMillion, VisiteDuDernierClientDUnRegistrePlein) {
  Boutique d;
  ecrireLignes("donnee/articles.txt", 1, MILLION, article);
  ecrireLignes("donnee/client.txt", 1, MILLION + 200'000, client);

  essai::Lancement l;
  // Customer 1000000, no budget, 100 l and 100 kg; two of the last article;
  // checkout without deduction.
  l.saisie = "2\n1000000\n0\n100\n100\n3\n1000000\n2\n9\n0\n";
  const essai::Issue r = lancer(d.racine(), l);
  EXPECT_EQ(r.statut, 0);
  const std::string menu(essai::MENU_CLIENT);
  EXPECT_EQ(r.combine,
            std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface client.\n" +
                "Tableau plein" + "Veuillez saisir votre numéro de client : " +
                "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : " +
                "Veuillez saisir la taille disponible du véhicule (en litres) : " +
                "Veuillez saisir la charge maximale autorisée (en kg) : " + menu +
                "Entrez la référence de l'article : Entrez la quantité : " +
                "Contenu du panier : 1000000 \n" + "Récap :\n" +
                "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n" +
                "1000000\t 2\t 1.00\t 2.00\t 0.50\t 2.00\t 4.00\t 1.00\n" +
                essai::totauxRecap("1.00", "1.60", "4.00", "2.00") + menu +
                essai::totauxCaisse("1.00", "", "4.00", "2.00", "1.60") +
                "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour "
                "Non) : " +
                "Payement effectué.\n" + "Ancien fichier conservé sous donnee/client.txt.bak\n" +
                "Au revoir !\n");
  verifierMemoire(r);
  EXPECT_EQ(fs::file_size("donnee/client.txt.bak"), lignes(1, MILLION + 200'000, client).size());
  EXPECT_EQ(d.lire("donnee/client.txt"), lignes(1, MILLION - 1, client) + "1000000 1.60 0\n");
}

}  // namespace
