// SPDX-License-Identifier: GPL-3.0-or-later
// The four listings of the manager menu, driven on hand-filled tables.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "app/interface/interface_resp.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::o;

// The two column headers serve the single-row searches as well as the full listings, so changing
// their text affects both kinds of screen. The closing line belongs to the client listing alone.
constexpr char TITRE_ARTICLES[] = "\t Liste des articles\n\n";
constexpr char ENTETE_ARTICLES[] = "\t Ref\t Poids\t Volume\t Prix\n";
constexpr char TITRE_CLIENTS[] = "\t Liste des clients\n";
constexpr char ENTETE_CLIENTS[] = "\t NumClient\t Cagnotte\t Etat\n";
constexpr char FIN_LISTE[] = "\t Fin de la liste !\n";
constexpr char QUESTION_ARTICLE[] = "\tQuelle est la référence de l'article à rechercher ?\n";
constexpr char REFUS_ARTICLE[] = "\tEntrez une référence valide\n";
constexpr char QUESTION_CLIENT[] = "\tVeuillez entrer le numéro du client à rechercher\n";
constexpr char REFUS_CLIENT[] = "\t Veuillez entrez un numéro valide !\n";

void ajouter(TableArticles& t, int reference, float poids, float volume, float prix) {
  ajouterLigne(t, reference, poids, volume, prix);
}

void ajouter(TableClients& t, int numero, float cagnotte, int etat) {
  ajouterLigne(t, numero, cagnotte, etat);
}

// Reference 7 appears twice: only its first row is ever shown.
TableArticles catalogue() {
  // The price 12.345 has its nearest float just above it, so output with two decimals gives 12.35.
  // The second row for 7 holds nothing but 9s, so showing it by mistake in a search would be
  // obvious.
  TableArticles t;
  ajouter(t, 7, 1.5f, 2.0f, 3.25f);
  ajouter(t, 12, 0.75f, 10.0f, 12.345f);
  ajouter(t, 7, 9.0f, 9.0f, 9.0f);
  return t;
}

TableClients registre() {
  // Customer 1 also appears twice, with different pots and states, so a search that took the later
  // row would print different text. The 2.999 pot must come out rounded to 3.00, not cut to 2.99.
  TableClients t;
  ajouter(t, 1, 0.0f, ETAT_ACTIF);
  ajouter(t, 3, 2.999f, ETAT_SUSPENDU);
  ajouter(t, 1, 50.0f, ETAT_SUSPENDU);
  return t;
}

// Reads the next word from the same console the screen used, which shows where that screen stopped
// reading.
std::string suivant(ConsoleMemoire& cm) {
  std::string mot;
  cm.console.lireMot(mot);
  return mot;
}

TEST(AffichArticles, TableVideOuFichierAbsent) {
  // Both counts must give a listing with no rows: 0 is the empty table and -1 the count for an
  // absent file. The three rows stay in memory, so the listing has to go by nbArticles and not by
  // the row data.
  for (int nb : {0, -1}) {
    ConsoleMemoire cm("");
    TableArticles t = catalogue();
    t.nbArticles = nb;
    affichArticles(cm.console, t);
    essai::verifier(cm.resultat(), o(TITRE_ARTICLES) + o(ENTETE_ARTICLES));
  }
}

TEST(AffichArticles, ToutesLesLignesDansLOrdre) {
  ConsoleMemoire cm("");
  affichArticles(cm.console, catalogue());
  // The full listing puts two spaces before weight, volume and price, while the search screen does
  // so before the price alone. The comparison is exact, so the spacing counts.
  essai::verifier(cm.resultat(), o(TITRE_ARTICLES) + o(ENTETE_ARTICLES) +
                                     o("\t 7\t  1.50\t  2.00\t  3.25\n\n") +
                                     o("\t 12\t  0.75\t  10.00\t  12.35\n\n") +
                                     o("\t 7\t  9.00\t  9.00\t  9.00\n\n"));
}

TEST(AffichClients, TableVideOuFichierAbsent) {
  for (int nb : {0, -1}) {
    ConsoleMemoire cm("");
    TableClients t = registre();
    t.nbClients = nb;
    affichClients(cm.console, t);
    essai::verifier(cm.resultat(), o(TITRE_CLIENTS) + o(ENTETE_CLIENTS) + o(FIN_LISTE));
  }
}

TEST(AffichClients, ToutesLesLignesPuisLaFin) {
  ConsoleMemoire cm("");
  affichClients(cm.console, registre());
  essai::verifier(cm.resultat(), o(TITRE_CLIENTS) + o(ENTETE_CLIENTS) +
                                     o("\t 1\t\t 0.00\t\t 0\n\n") + o("\t 3\t\t 3.00\t\t 1\n\n") +
                                     o("\t 1\t\t 50.00\t\t 1\n\n") + o(FIN_LISTE));
}

// Rejected values are answered on standard output without asking again;
// the first row with the reference is the one shown.
TEST(AffichUnArticle, RefusPuisPremiereLigneTrouvee) {
  // 0, -4 and x each earn one refusal, and a refusal drops the rest of its line: were the 7 after
  // -4 kept, it would be accepted after two refusals instead of three. The blank line and the
  // spaces before the last 7 are skipped without a message.
  ConsoleMemoire cm("0\n-4 7\nx 7\n\n  7\nFIN\n");
  affichUnArticle(cm.console, catalogue());
  essai::verifier(cm.resultat(), o(QUESTION_ARTICLE) + o(REFUS_ARTICLE) + o(REFUS_ARTICLE) +
                                     o(REFUS_ARTICLE) + o(ENTETE_ARTICLES) +
                                     o("\t 7\t 1.50\t 2.00\t  3.25\n\n"));
  EXPECT_EQ(suivant(cm), "FIN");
}

TEST(AffichUnArticle, Introuvable) {
  // 99 matches no row, so a full table, an empty one and an absent one end in the same message,
  // with no column header before it.
  for (int nb : {3, 0, -1}) {
    ConsoleMemoire cm("99\n");
    TableArticles t = catalogue();
    t.nbArticles = nb;
    affichUnArticle(cm.console, t);
    essai::verifier(cm.resultat(), o(QUESTION_ARTICLE) + o("\t Article introuvable\n"));
  }
  // A row past the count is not in the table.
  ConsoleMemoire cm("12\n");
  TableArticles t = catalogue();
  // Reference 12 sits in the second row, so a count of 1 hides it although its data is still
  // there.
  t.nbArticles = 1;
  affichUnArticle(cm.console, t);
  essai::verifier(cm.resultat(), o(QUESTION_ARTICLE) + o("\t Article introuvable\n"));
}

// What follows the accepted reference is left for the menu's next read.
TEST(AffichUnArticle, LaSuiteDeLaLigneResteDansLaSaisie) {
  ConsoleMemoire cm("12 2\n");
  affichUnArticle(cm.console, catalogue());
  int choix = 0;
  ASSERT_TRUE(cm.console.lireEntier(choix));
  EXPECT_EQ(choix, 2);
  essai::verifier(cm.resultat(), o(QUESTION_ARTICLE) + o(ENTETE_ARTICLES) +
                                     o("\t 12\t 0.75\t 10.00\t  12.35\n\n"));
}

TEST(AffichUnClient, RefusPuisPremiereLigneTrouvee) {
  // The 1 after abc must go with the refused line. If it were kept, it would be accepted at once
  // and the next word left would be 1, not FIN.
  ConsoleMemoire cm("0\n-4\nabc 1\n1 FIN\n");
  affichUnClient(cm.console, registre());
  essai::verifier(cm.resultat(), o(QUESTION_CLIENT) + o(REFUS_CLIENT) + o(REFUS_CLIENT) +
                                     o(REFUS_CLIENT) + o(ENTETE_CLIENTS) +
                                     o("\t 1\t\t 0.00\t\t 0\n\n"));
  EXPECT_EQ(suivant(cm), "FIN");
}

TEST(AffichUnClient, Introuvable) {
  for (int nb : {3, 0, -1}) {
    ConsoleMemoire cm("2\n");
    TableClients t = registre();
    t.nbClients = nb;
    affichUnClient(cm.console, t);
    essai::verifier(cm.resultat(), o(QUESTION_CLIENT) + o("\t Client introuvable\n"));
  }
}

// The end of input inside the read stops the screen before any result.
TEST(ListesRecherche, FinDeSaisiePendantLaLecture) {
  struct Cas {
    const char* saisie;
    int refus;  // rejection messages printed before the end is met
  };
  // Blank input meets the end with no refusal. 0 and x are each refused once, then the next read
  // meets the end. A lone minus sign is not refused, because the end arrives while a number is
  // still being read. Each screen gets its own console, since the first one uses up the input.
  for (const Cas& c : {Cas{"", 0}, Cas{"\n  \n", 0}, Cas{"0\n", 1}, Cas{"x", 1}, Cas{"-", 0}}) {
    {
      ConsoleMemoire cm(c.saisie);
      EXPECT_THROW(affichUnArticle(cm.console, catalogue()), FinDeSaisie) << c.saisie;
      essai::Attendu attendu = o(QUESTION_ARTICLE);
      for (int i = 0; i < c.refus; ++i) attendu += o(REFUS_ARTICLE);
      essai::verifier(cm.resultat(), attendu);
    }
    {
      ConsoleMemoire cm(c.saisie);
      EXPECT_THROW(affichUnClient(cm.console, registre()), FinDeSaisie) << c.saisie;
      essai::Attendu attendu = o(QUESTION_CLIENT);
      for (int i = 0; i < c.refus; ++i) attendu += o(REFUS_CLIENT);
      essai::verifier(cm.resultat(), attendu);
    }
  }
  // A number right before the end is still a value: the screen completes.
  ConsoleMemoire cm("3");
  affichUnClient(cm.console, registre());
  essai::verifier(cm.resultat(),
                  o(QUESTION_CLIENT) + o(ENTETE_CLIENTS) + o("\t 3\t\t 3.00\t\t 1\n\n"));
}

// The demo data shipped with the sources, loaded from a data directory and
// listed: it must load whole and silently.
std::string fichierDemo(const char* nom) {
  // Four parent steps climb from this file through interface, app and tests to the project root,
  // so moving the file to another depth breaks the path. A file that cannot be opened yields an
  // empty string, not an error. Binary mode keeps line endings as stored, for the byte
  // comparisons.
  const auto racine =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  std::ifstream f(racine / "exemples" / "donnee" / nom, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Listes, DonneesDeDemonstration) {
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", fichierDemo("articles.txt"));
  d.ecrire("donnee/client.txt", fichierDemo("client.txt"));
  // The single 3 is for the client search at the end; loading and listing read nothing from the
  // console.
  ConsoleMemoire cm("3\n");
  TableArticles articles;
  TableClients clients;
  EXPECT_EQ(chargementArticles(cm.console, articles, CAPACITE_CATALOGUE), 5);
  EXPECT_EQ(charger_clients(cm.console, clients, CAPACITE_REGISTRE), 3);
  affichArticles(cm.console, articles);
  affichClients(cm.console, clients);
  affichUnClient(cm.console, clients);
  // The expected text begins with the article title, so a message from either loader would fail
  // the comparison.
  essai::verifier(
      cm.resultat(),
      o(TITRE_ARTICLES) + o(ENTETE_ARTICLES) + o("\t 1\t  1.50\t  2.00\t  3.25\n\n") +
          o("\t 2\t  12.00\t  40.00\t  24.90\n\n") + o("\t 3\t  0.75\t  1.00\t  1.99\n\n") +
          o("\t 4\t  25.00\t  30.00\t  15.00\n\n") + o("\t 5\t  0.50\t  0.80\t  4.20\n\n") +
          o(TITRE_CLIENTS) + o(ENTETE_CLIENTS) + o("\t 1\t\t 0.00\t\t 0\n\n") +
          o("\t 2\t\t 12.50\t\t 0\n\n") + o("\t 3\t\t 5.00\t\t 1\n\n") + o(FIN_LISTE) +
          o(QUESTION_CLIENT) + o(ENTETE_CLIENTS) + o("\t 3\t\t 5.00\t\t 1\n\n"));
  // The demo files are exactly what the program itself writes.
  EXPECT_EQ(sauvegardArticles(cm.console, articles), 0);
  // Saving rewrites the files in the data directory, so reading them back compares the text after
  // a full load and save with the original, byte for byte.
  EXPECT_EQ(sauvegarde_clients(cm.console, clients), 0);
  EXPECT_EQ(d.lire("donnee/articles.txt"), fichierDemo("articles.txt"));
  EXPECT_EQ(d.lire("donnee/client.txt"), fichierDemo("client.txt"));
  // "patron" shifted by 3, with no newline after the shift.
  EXPECT_EQ(fichierDemo("mdp.txt"), "sdwurq 3");
}

}  // namespace
