// SPDX-License-Identifier: GPL-3.0-or-later
// Whole manager sessions: login, menu, article and customer edits, password
// change and the save at the exit choice.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/transcript.h"

namespace {

using essai::Attendu;
using essai::DossierDonnees;
using essai::e;
using essai::FIN_SAISIE;
using essai::Journal;
using essai::o;
namespace fs = std::filesystem;

// Holds the opening screen and the program's reply to the answer 1, because the sessions below all
// start with that answer. The typed 1 itself is absent: an in-memory console has no terminal to
// echo it.
const std::string CHOIX =
    std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface responsable.\n";
const std::string CONNEXION = "Entrer le mot de passe responsable : ";
const std::string BIENVENUE(essai::BIENVENUE_RESPONSABLE);
const std::string REFUS =
    "+--------------------------------------------------+\n"
    "|| \tMot de passe incorrect, Au revoir ! \t||\n"
    "+--------------------------------------------------+\n";
const std::string PROBLEME_FICHIER = "\t Problème ouverture fichier !\n";

// Globals of one translation unit are initialised from top to bottom, so MENU has to stay above
// CHOISIR and REDESSIN, which copy it while they are being built. The same holds for the AJ_,
// MODIF_ and MDP_ pieces and the strings joined from them.
const std::string MENU(essai::MENU_RESPONSABLE);
const std::string CHOISIR = MENU + "Vous choisissez: ";
// Follows a choice that is out of range or not a number: the menu is drawn again with another
// prompt. The answer 0 takes a different path, CHOIX_ZERO and then the ordinary CHOISIR.
const std::string REDESSIN = MENU + "Veuillez entrer un choix valide : ";
// Printed on the error stream after a failed save. The session then goes back to the menu instead
// of ending, so the expected output continues with CHOISIR.
const std::string RESSAYER =
    "Les modifications sont conservées : corrigez le problème, puis choisissez 12 pour "
    "réessayer.\n";
const std::string CHOIX_ZERO = "Veuillez entrer un choix valide ! \n";
const std::string AU_REVOIR(essai::AU_REVOIR_RESPONSABLE);

// Article dialogues.
const std::string AJ_REF = "\t Entrez la ref du nouveau produit\n";
const std::string AJ_POIDS = "\t Entrez le poids du nouveau produit\n";
const std::string AJ_VOLUME = "\t Entrez le volume du nouveau produit\n";
const std::string AJ_PRIX = "\t Entrez le prix du nouveau produit\n";
// The four questions in the order they are asked. A single line such as "60 1.5 2 3.25" answers
// them all, yet each question is still printed, so the joined string fits both ways of typing.
const std::string AJ_TOUT = AJ_REF + AJ_POIDS + AJ_VOLUME + AJ_PRIX;
const std::string REF_INVALIDE = "\t Veuillez entrer une référence valide.\n";
const std::string POIDS_INVALIDE = "\t Veuillez entrer un poids valide.\n";
const std::string VOLUME_INVALIDE = "\t Veuillez entrer un volume valide.\n";
const std::string PRIX_INVALIDE = "\t Veuillez entrer un prix valide.\n";
const std::string ARTICLE_EXISTANT = "\t /!/ Article déjà existant. /!/ \n";
const std::string SUPPR_REF =
    "\t Quelle est la référence de l'article que vous voulez supprimer ?\n";
const std::string MODIF_REF =
    "\t Quelle est la référence de l'article que vous voulez modifier ?\n";
const std::string MODIF_POIDS = "\t Quel est le nouveau poids à entrer ?\n";
const std::string MODIF_VOLUME = "\t Quel est le nouveau volume à entrer ?\n";
const std::string MODIF_PRIX = "\t Quel est le nouveau prix à entrer ?\n";
const std::string MODIF_TOUT = MODIF_REF + MODIF_POIDS + MODIF_VOLUME + MODIF_PRIX;
const std::string NON_TROUVE = "\t Article non trouvé.\n";

// Customer screens.
const std::string AJ_CLIENT = "\t Veuillez entrer le numéro du nouveau client\n";
const std::string NUMERO_INVALIDE = "Entrez un numéro valide !\n";
const std::string CLIENT_EXISTANT = "\t /!/ Client déjà existant. /!/\n";
const std::string NUMERO_CLIENT = "\tEntrez le numéro du client : ";
const std::string VALEUR_INVALIDE = "\t Entrez une valeur valide ! \n";
const std::string CHOIX_INVALIDE = "\t Veuillez entrer un choix valide ! \n";
// Ends with a space after the last line break, while the question built by reactiver() ends at the
// line break. The comparison covers the full text, so the two endings must not be made alike.
const std::string SUSPENDRE =
    "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non = 1 )\n ";
// The question for a customer whose state is not 0: it is expected for customer 2, in state 1, and
// for customer 3, in state 2. Unlike SUSPENDRE it names the customer.
std::string reactiver(int numero) {
  return "\t La cagnotte du client " + std::to_string(numero) +
         " est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n";
}
const std::string INCHANGEE = "\t La cagnotte n'a pas été changé. Au revoir ! \n";
const std::string SUSPENDUE = "\t La cagnotte est maintenant suspendu\n";
const std::string REACTIVEE = "\t La cagnotte n'est plus suspendu\n";
const std::string SUPPRIMER_CLIENT =
    "\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n";
std::string introuvable(int numero) {
  return "\t Le client " + std::to_string(numero) + " n'a pas été trouvé. \n";
}

// Password change.
const std::string MDP_ENTREE =
    "\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n"
    "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n";
// Has no line break at its end, so refused answers in a row run together on one line. The tests
// join the pieces with nothing between them for that reason.
const std::string MDP_REFUS_REPONSE = "/!/ Entrez une valeur valide /!/";
const std::string MDP_QUITTE = "\t Vous quittez le menu de modification du mot de passe.\n";
const std::string MDP_NOUVEAU =
    "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t";
const std::string MDP_TROP_LONG = "\t /!/ Mot de passe trop long /!/ \n";
const std::string MDP_CONFIRMER = "Veuillez entrer à nouveau le mot de passe.\n\t";
const std::string MDP_DECALAGE = "\t Veuillez entrer le nouveau décalage\n";
const std::string MDP_DECALAGE_INVALIDE = "\t Veuillez entrer un nombre valide : ";
const std::string MDP_MODIFIE = "\t Mot de passe modifié !\n";
const std::string MDP_ECHEC = "\t/!/ Erreur lors du changement de mot de passe. /!/\n";
// Told once the shift has been entered, not straight after the second word. A mismatch therefore
// still goes through MDP_DECALAGE and its refusals.
const std::string MDP_DIFFERENTS = "\tLes mot de passe ne sont pas identiques !\n";
// The whole dialogue up to the shift, for a word and its confirmation.
const std::string MDP_DIALOGUE = MDP_ENTREE + MDP_NOUVEAU + MDP_CONFIRMER + MDP_DECALAGE;

// The data: the password is "secret", shifted by 3.
const std::string MDP = "vhfuhw 3";
// These rows are already in the layout the save writes: two spaces before the weight, one before
// the other figures, two decimals. A session that changes nothing and exits with 12 thus rewrites
// the same bytes. Tests that must notice a rewrite use hand-written rows instead.
const std::string A10 = "\t 10\t  1.50\t 2.00\t 3.25\n";
const std::string A20 = "\t 20\t  0.50\t 1.00\t 9.99\n";
const std::string A30 = "\t 30\t  2.00\t 4.00\t 1.00\n";
const std::string A40 = "\t 40\t  3.00\t 3.00\t 3.00\n";
const std::string A50 = "\t 50\t  5.00\t 5.00\t 5.00\n";
const std::string ARTICLES = A10 + A20 + A30 + A40 + A50;
// A customer line is number, pot, state. The five lines cover state 0, state 1 and the odd state
// 2, which the dialogue handles like a suspended pot.
const std::string C1 = "1 0.00 0\n";
const std::string C2 = "2 5.50 1\n";
const std::string C3 = "3 1.25 2\n";
const std::string C4 = "4 2.00 0\n";
const std::string C5 = "5 3.00 1\n";
const std::string CLIENTS = C1 + C2 + C3 + C4 + C5;

// A data directory with the password file and the two data files.
class SessionResp : public ::testing::Test {
 protected:
  // The member d is built before this body runs, so the directory exists when the files are
  // written. A test that needs other contents overwrites them before it starts a session.
  SessionResp() {
    d.ecrire("donnee/mdp.txt", MDP);
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", CLIENTS);
  }
  // Runs the program from the choice screen through the login.
  static Journal session(const std::string& saisie) {
    // The prefix answers the choice screen and the password, so saisie starts at the first menu
    // prompt. Input that stops before a final 12 ends in the FIN_SAISIE message and saves nothing.
    return essai::lancer("1\nsecret\n" + saisie);
  }
  // What a session prints up to its first menu prompt.
  static Attendu debut() { return o(CHOIX + CONNEXION + BIENVENUE + CHOISIR); }
  // Compares with the starting contents, so it also passes after an exit through 12 without edits,
  // since that save writes the same bytes. It shows that nothing changed, not that nothing was
  // written.
  void fichiersSontIntacts() const {
    EXPECT_EQ(d.lire("donnee/mdp.txt"), MDP);
    EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES);
    EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
  }
  // Built anew for each test, as gtest creates one fixture object per test; edits saved by one
  // test cannot reach the next.
  DossierDonnees d;
};

// ---------------------------------------------------------------- login

struct CasConnexion {
  // A null pointer and an empty string are different cases: the first leaves the file absent, the
  // second creates it with no contents. Both end in PROBLEME_FICHIER, as does a file holding the
  // word without its shift.
  const char* mdp;  // nullptr: no password file
  const char* saisie;
  std::string attendu;  // on standard output after the choice screen
};

TEST(ConnexionResp, UneSeuleTentative) {
  // The rows also fix how input is cut into words. In "1 secret" the rest of the line answers the
  // password prompt, blank lines and leading spaces are skipped, and in "secret 12" the 12 becomes
  // the menu choice. Case counts, a longer word is refused, and the stored form vhfuhw does not
  // open the session.
  const CasConnexion cas[] = {
      {"vhfuhw 3", "1 secret\n12\n", CONNEXION + BIENVENUE + CHOISIR + AU_REVOIR},
      {"vhfuhw 3", "1\n\n   secret\n12\n", CONNEXION + BIENVENUE + CHOISIR + AU_REVOIR},
      {"vhfuhw\n3\n", "1\nsecret 12\n", CONNEXION + BIENVENUE + CHOISIR + AU_REVOIR},
      {"vhfuhw 3", "1\nSecret\n12\n", CONNEXION + REFUS},
      {"vhfuhw 3", "1\nsecretx\n12\n", CONNEXION + REFUS},
      {"vhfuhw 3", "1 vhfuhw\n", CONNEXION + REFUS},
      {nullptr, "1\nsecret\n12\n", CONNEXION + PROBLEME_FICHIER},
      {"vhfuhw", "1\nsecret\n12\n", CONNEXION + PROBLEME_FICHIER},
      {"", "1\nsecret\n12\n", CONNEXION + PROBLEME_FICHIER},
  };
  for (const CasConnexion& c : cas) {
    SCOPED_TRACE(c.saisie);
    // A fresh directory for each row, so that a save made by one accepted login cannot supply the
    // files of the next row.
    DossierDonnees d;
    if (c.mdp != nullptr) d.ecrire("donnee/mdp.txt", c.mdp);
    // Hand-written data files: only a save would rewrite them.
    d.ecrire("donnee/articles.txt", "10 1.5 2 3.25\n");
    d.ecrire("donnee/client.txt", "1 0 0\n");
    // A wrong word, and it alone, waits a second before its verdict.
    essai::ConsoleMemoire cm(c.saisie);
    HorlogeFixe horloge;
    // The exit code is 0 for a refused password and a missing file too; the outcome shows in the
    // text and not in the code.
    EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
    essai::verifier(cm.resultat(), o(CHOIX + c.attendu));
    // The wait is read from the fixed clock handed to the program. A missing or unreadable
    // password file must give 0, like a successful login.
    EXPECT_EQ(horloge.attenduMillisecondes(),
              c.attendu.find(REFUS) != std::string::npos ? 1000 : 0);
    // Each accepted row ends with choice 12, which rewrites both files: "10 1.5 2 3.25" comes back
    // as A10 and "1 0 0" as C1. After a refusal the hand-written bytes must still be there.
    const bool session = c.attendu.find(BIENVENUE) != std::string::npos;
    EXPECT_EQ(d.lire("donnee/articles.txt"), session ? A10 : "10 1.5 2 3.25\n");
    EXPECT_EQ(d.lire("donnee/client.txt"), session ? C1 : "1 0 0\n");
  }
}

TEST_F(SessionResp, FinDeSaisieNEnregistreRien) {
  struct Cas {
    const char* saisie;
    Attendu attendu;
  };
  // Input stops at a different depth in each row: at the password, at the menu, or inside a
  // dialogue. A last word without a line break still counts: the bare 7 opens the modification
  // dialogue before the end is noticed. The half-entered article 60 and the unconfirmed password
  // are dropped.
  const Cas cas[] = {
      {"1\n", o(CHOIX + CONNEXION) + e(FIN_SAISIE)},
      {"1\nsecret\n", debut() + e(FIN_SAISIE)},
      {"1\nsecret\nabc\n", debut() + o(REDESSIN) + e(FIN_SAISIE)},
      {"1\nsecret\n7", debut() + o(MODIF_REF) + e(FIN_SAISIE)},
      {"1\nsecret\n5\n60\n1.5\n", debut() + o(AJ_REF + AJ_POIDS + AJ_VOLUME) + e(FIN_SAISIE)},
      {"1\nsecret\n9\n1\n", debut() + o(NUMERO_CLIENT + SUSPENDRE) + e(FIN_SAISIE)},
      {"1\nsecret\n11\n0\nnouveau\n",
       debut() + o(MDP_ENTREE + MDP_NOUVEAU + MDP_CONFIRMER) + e(FIN_SAISIE)},
      {"1\nsecret\n8\nabc", debut() + o(AJ_CLIENT + NUMERO_INVALIDE) + e(FIN_SAISIE)},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.saisie);
    essai::verifier(essai::lancer(c.saisie), c.attendu);
    fichiersSontIntacts();
  }
}

TEST_F(SessionResp, AutreSessionEnCoursRienNEstCharge) {
  {
    // The other session's console gets no input; it is there because the storage object needs one.
    essai::ConsoleMemoire autre("");
    HorlogeFixe horloge;
    StockageTexte ailleurs(autre.console, horloge);
    // This storage object holds the manager session until the end of the block. The program under
    // test still accepts the password and prints the welcome, then stops before the menu, which is
    // why debut() does not fit here.
    ASSERT_TRUE(ailleurs.ouvrirSessionResponsable().ok());
    essai::verifier(
        session("12\n"),
        o(CHOIX + CONNEXION + BIENVENUE) +
            e("Les données sont utilisées par une autre session. Réessayez plus tard.\n"));
    fichiersSontIntacts();
  }
  // Released with its holder.
  essai::verifier(session("12\n"), debut() + o(AU_REVOIR));
}

// A customer shopping at another till is not deleted: no question, nothing
// changes; another customer is deleted.
TEST_F(SessionResp, ClientEnSessionAilleursPasSupprime) {
  essai::ConsoleMemoire autre("");
  HorlogeFixe horloge;
  StockageTexte ailleurs(autre.console, horloge);
  // An open customer session elsewhere does not keep the manager out, unlike a second manager
  // session: the menu appears as usual, and the conflict arises for customer 2 alone.
  ASSERT_TRUE(ailleurs.ouvrirSessionClient().ok());
  ASSERT_TRUE(ailleurs.prendreClient(2).ok());
  essai::verifier(
      session("10\n2\n10\n4\n0\n12\n"),
      debut() + o(NUMERO_CLIENT) +
          e("\t /!/ Le client 2 est en session sur un autre poste : il ne peut pas être "
            "supprimé. /!/\n") +
          o(CHOISIR + NUMERO_CLIENT + SUPPRIMER_CLIENT + "Le client 4 a été supprimé.\n" + CHOISIR +
            AU_REVOIR));
  // C2 is kept because it was held, and C4 is gone after the answer 0. Customer 3 is still listed,
  // which the second session below needs.
  EXPECT_EQ(d.lire("donnee/client.txt"), C1 + C2 + C3 + C5);
  // Answered no, the hold is let go at once.
  essai::verifier(session("10\n3\n1\n12\n"),
                  debut() + o(NUMERO_CLIENT + SUPPRIMER_CLIENT +
                              "\t Le client 3 n'a pas été supprimé.\n" + CHOISIR + AU_REVOIR));
  // Customer 3 can be taken from the other till after the manager answered no, so asking the
  // question left no hold behind.
  EXPECT_TRUE(ailleurs.prendreClient(3).ok());
}

// ---------------------------------------------------------------- menu

TEST_F(SessionResp, MenuRedessineSurRefusEtRefuseZero) {
  // Three redraws answer 13, -1 and "abc 5". The 5 is thrown away with its line, otherwise it
  // would open the article dialogue. The blank line brings no redraw, and the spaces before 12 are
  // skipped.
  essai::verifier(session("0\n13\n-1\nabc 5\n\n  12\n"),
                  debut() + o(CHOIX_ZERO + CHOISIR + REDESSIN + REDESSIN + REDESSIN + AU_REVOIR));
  fichiersSontIntacts();
}

TEST_F(SessionResp, SortieImmediateReecritLesDeuxFichiersAuFormat) {
  // Records are read as words, whatever the line breaks: article 20 is split over two lines and
  // has no final line break, and the next file puts customer 3 on the line of customer 2. The save
  // brings back one record per line.
  d.ecrire("donnee/articles.txt", "10 1.5 2 3.25\n20\n.5 1 9.99");
  d.ecrire("donnee/client.txt", "2 5.5 1 3 1.25\n2\n");
  essai::verifier(session("12\n"), debut() + o(AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/articles.txt"), A10 + A20);
  EXPECT_EQ(d.lire("donnee/client.txt"), C2 + C3);
  EXPECT_EQ(d.lire("donnee/mdp.txt"), MDP);
}

// ---------------------------------------------------------------- articles

TEST_F(SessionResp, AjoutArticle) {
  // One line answers the whole dialogue; the article goes at the end.
  essai::verifier(session("5\n60 1.5 2 3.25\n12\n"), debut() + o(AJ_TOUT + CHOISIR + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES + "\t 60\t  1.50\t 2.00\t 3.25\n");
}

TEST_F(SessionResp, VirguleDecimaleDansLesDialoguesArticle) {
  // The comma is accepted wherever a point would be: ",5" is 0.50, "4," is 4.00 and "1,5e1" is
  // 15.00.
  essai::verifier(session("5\n60 1,5 2,0 3,25\n7\n20 ,5 4, 1,5e1\n12\n"),
                  debut() + o(AJ_TOUT + CHOISIR + MODIF_TOUT + CHOISIR + AU_REVOIR));
  // The file keeps the point.
  EXPECT_EQ(d.lire("donnee/articles.txt"), A10 + "\t 20\t  0.50\t 4.00\t 15.00\n" + A30 + A40 +
                                               A50 + "\t 60\t  1.50\t 2.00\t 3.25\n");
}

TEST_F(SessionResp, AjoutArticleRefusDesValeurs) {
  // Reference: 0, "-4 7" and x are refused, and the 7 goes with its line, or it would have been
  // taken as the reference. Weight: 0, -2, -0 and nan are refused, then 1.5 passes. Volume: inf
  // passes at once. Price: -1 and abc are refused, then 3 passes.
  essai::verifier(
      session("5\n0\n-4 7\nx\n60\n0\n-2\n-0\nnan\n1.5\ninf\n-1\nabc\n3\n12\n"),
      debut() + o(AJ_REF + REF_INVALIDE + REF_INVALIDE + REF_INVALIDE + AJ_POIDS + POIDS_INVALIDE +
                  POIDS_INVALIDE + POIDS_INVALIDE + POIDS_INVALIDE + AJ_VOLUME + AJ_PRIX +
                  PRIX_INVALIDE + PRIX_INVALIDE + CHOISIR + AU_REVOIR));
  // An infinite volume is a value like any other; it is saved as printf shows it.
  EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES + "\t 60\t  1.50\t inf\t 3.00\n");
}

TEST_F(SessionResp, AjoutArticleDejaExistantNeDemandeQueLaReference) {
  // The reference is checked before the other questions, so the 12 that follows is read by the
  // menu and not as a weight.
  essai::verifier(session("5\n30\n12\n"),
                  debut() + o(AJ_REF) + e(ARTICLE_EXISTANT) + o(CHOISIR + AU_REVOIR));
  fichiersSontIntacts();
}

TEST_F(SessionResp, SuppressionArticle) {
  // Row 0, then the last row, then one that is gone, then refusals.
  essai::verifier(session("6\n10\n6\n50\n6\n10\n6\n0\n-3\nx\n30\n12\n"),
                  debut() + o(SUPPR_REF + CHOISIR + SUPPR_REF + CHOISIR + SUPPR_REF) +
                      e(NON_TROUVE) +
                      o(CHOISIR + SUPPR_REF + REF_INVALIDE + REF_INVALIDE + REF_INVALIDE + CHOISIR +
                        AU_REVOIR));
  // Rows 10, 50 and 30 are gone. Row 30 was deleted in the same dialogue that first refused 0, -3
  // and x, so a refusal asks again without going back to the menu.
  EXPECT_EQ(d.lire("donnee/articles.txt"), A20 + A40);
}

TEST_F(SessionResp, ModificationArticle) {
  // Article 99 does not exist, yet its weight, volume and price are all asked, and refused values
  // asked again, before NON_TROUVE appears. The add dialogue differs: it looks the reference up
  // first.
  essai::verifier(
      session("7\n20 4 5 6\n7\n0\n99\n-0\n1\nnan\n2\n0\n3\n12\n"),
      debut() +
          o(MODIF_TOUT + CHOISIR + MODIF_REF + "\t Veuillez entrer une référence correcte !\n" +
            MODIF_POIDS + "\t Veuillez entrer un poids correct !\n" + MODIF_VOLUME +
            "\t Veuillez entrer un volume correct !\n" + MODIF_PRIX +
            "\t Veuillez entrer un prix correct !\n") +
          e(NON_TROUVE) + o(CHOISIR + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/articles.txt"), A10 + "\t 20\t  4.00\t 5.00\t 6.00\n" + A30 + A40 + A50);
}

TEST_F(SessionResp, ArticlesEnDoubleLaPremiereLigneCompte) {
  d.ecrire("donnee/articles.txt", A10 + A20 + A10);
  essai::verifier(session("7\n10 7 8 9\n6\n10\n12\n"),
                  debut() + o(MODIF_TOUT + CHOISIR + SUPPR_REF + CHOISIR + AU_REVOIR));
  // The change to 7 8 9 went to the first row 10, and the deletion then removed that same row. The
  // untouched second row 10 is what remains.
  EXPECT_EQ(d.lire("donnee/articles.txt"), A20 + A10);
}

TEST_F(SessionResp, TableArticlesVide) {
  // The path is relative, so this relies on the test's data directory being the current one.
  fs::remove("donnee/articles.txt");
  // The missing file is reported by the load; the table is empty from then on.
  essai::verifier(session("6\n10\n7\n10 1 1 1\n5\n10 1 1 1\n12\n"),
                  o(CHOIX + CONNEXION + BIENVENUE) + e("fopen: No such file or directory\n") +
                      o(CHOISIR + SUPPR_REF) + e(NON_TROUVE) + o(CHOISIR + MODIF_TOUT) +
                      e(NON_TROUVE) + o(CHOISIR + AJ_TOUT + CHOISIR + AU_REVOIR));
  // The exit choice creates the missing file again, holding the article added to the empty table.
  EXPECT_EQ(d.lire("donnee/articles.txt"), "\t 10\t  1.00\t 1.00\t 1.00\n");
}

// ---------------------------------------------------------------- customers

TEST_F(SessionResp, AjoutClient) {
  // The values 0, -1 and abc are refused before 9 is accepted. The existing number 3 goes straight
  // back to the menu without a second try.
  essai::verifier(
      session("8\n0\n-1\nabc\n9\n8\n3\n12\n"),
      debut() +
          o(AJ_CLIENT + NUMERO_INVALIDE + NUMERO_INVALIDE + NUMERO_INVALIDE + CHOISIR + AJ_CLIENT) +
          e(CLIENT_EXISTANT) + o(CHOISIR + AU_REVOIR));
  // A new customer is placed last, with an empty pot and state 0.
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS + "9 0.00 0\n");
}

TEST_F(SessionResp, StatutDuClient) {
  // For customer 3 the answers 2, -1 and abc are refused and the question is not printed again,
  // just the refusal. At the number prompt 0 and x are refused, while 7 is well formed but absent
  // and returns to the menu.
  essai::verifier(
      session("9\n1\n0\n9\n2\n0\n9\n3\n2\n-1\nabc\n0\n9\n4\n1\n9\n0\nx\n7\n12\n"),
      debut() + o(NUMERO_CLIENT + SUSPENDRE + SUSPENDUE + CHOISIR +                     // 0 -> 1
                  NUMERO_CLIENT + reactiver(2) + REACTIVEE + CHOISIR +                  // 1 -> 0
                  NUMERO_CLIENT + reactiver(3) + CHOIX_INVALIDE + CHOIX_INVALIDE +      // 2 -> 0
                  CHOIX_INVALIDE + REACTIVEE + CHOISIR +                                //
                  NUMERO_CLIENT + SUSPENDRE + INCHANGEE + CHOISIR +                     // kept
                  NUMERO_CLIENT + VALEUR_INVALIDE + VALEUR_INVALIDE + introuvable(7) +  // absent
                  CHOISIR + AU_REVOIR));
  // Only the states changed, never the pots.
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 1\n2 5.50 0\n3 1.25 0\n" + C4 + C5);
}

TEST_F(SessionResp, SuppressionClient) {
  // Once customer 1 is deleted, both the status dialogue and the deletion dialogue report it as
  // not found without asking their question, so no answer is supplied for them in the input.
  essai::verifier(session("10\n1\n2\n-1\nabc\n0\n10\n5\n0\n10\n3\n1\n9\n1\n10\n1\n12\n"),
                  debut() + o(NUMERO_CLIENT + SUPPRIMER_CLIENT + CHOIX_INVALIDE + CHOIX_INVALIDE +
                              CHOIX_INVALIDE + "Le client 1 a été supprimé.\n" + CHOISIR +  // row 0
                              NUMERO_CLIENT + SUPPRIMER_CLIENT + "Le client 5 a été supprimé.\n" +
                              CHOISIR +  // the last row
                              NUMERO_CLIENT + SUPPRIMER_CLIENT +
                              "\t Le client 3 n'a pas été supprimé.\n" + CHOISIR +  // kept
                              NUMERO_CLIENT + introuvable(1) + CHOISIR +            // gone
                              NUMERO_CLIENT + introuvable(1) + CHOISIR + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), C2 + C3 + C4);
}

TEST_F(SessionResp, RegistreVide) {
  // An empty register loads without a message, so debut() still applies here, in contrast to the
  // missing article file in TableArticlesVide.
  d.ecrire("donnee/client.txt", "");
  essai::verifier(session("9\n1\n10\n1\n8\n4\n12\n"),
                  debut() + o(NUMERO_CLIENT + introuvable(1) + CHOISIR + NUMERO_CLIENT +
                              introuvable(1) + CHOISIR + AJ_CLIENT + CHOISIR + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/client.txt"), "4 0.00 0\n");
}

// ---------------------------------------------------------------- password change

TEST_F(SessionResp, ChangementDeMotDePasseRefuse) {
  // The word in the second attempt has 21 letters, one over the limit, and is refused before any
  // confirmation is asked. In the third, bonjour and Bonjour differ by case alone; the shifts -1
  // and x are refused and 4 accepted before the mismatch is told.
  essai::verifier(session("11\n2\n-1\nabc\n1\n"
                          "11\n0 abcdefghijklmnopqrstu\n"
                          "11\n0\nbonjour\nBonjour\n-1\nx\n4\n12\n"),
                  debut() +
                      o(MDP_ENTREE + MDP_REFUS_REPONSE + MDP_REFUS_REPONSE + MDP_REFUS_REPONSE +
                        MDP_QUITTE + CHOISIR + MDP_ENTREE + MDP_NOUVEAU + MDP_TROP_LONG + CHOISIR +
                        MDP_DIALOGUE + MDP_DECALAGE_INVALIDE + MDP_DECALAGE_INVALIDE) +
                      e(MDP_DIFFERENTS) + o(MDP_ECHEC + CHOISIR + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/mdp.txt"), MDP);
}

TEST(ChangementDeMotDePasse, PrisEnCompteALaConnexionSuivante) {
  struct Cas {
    // Inserted between the answer 0 and the closing 12, so each entry must supply the word, its
    // confirmation and the shift, and end with a line break.
    const char* lignes;  // what follows the answer 0
    const char* mot;
    const char* fichier;
  };
  const Cas cas[] = {
      // Twenty characters, the longest; the shift stored whole.
      {"abcdefghijklmnopqrst\nabcdefghijklmnopqrst\n26\n", "abcdefghijklmnopqrst",
       "abcdefghijklmnopqrst 26"},
      // Both words on one line; no shift at all.
      {"Mot2passe Mot2passe\n0\n", "Mot2passe", "Mot2passe 0"},
      {"Zebre\nZebre 52\n", "Zebre", "Zebre 52"},
      // The largest shift that keeps letters letters: 2147483622 % 26 is 24.
      {"azAZ\nazAZ\n2147483622\n", "azAZ", "yxYX 2147483622"},
      // A shift beyond int saturates; past the largest safe value the sum wraps:
      // b and c become the characters 24 and 23 before 'a'.
      {"abc\nabc\n99999999999\n", "abc", "xIJ 2147483647"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.lignes);
    DossierDonnees d;
    d.ecrire("donnee/mdp.txt", MDP);
    d.ecrire("donnee/articles.txt", "");
    d.ecrire("donnee/client.txt", "");
    essai::verifier(essai::lancer(std::string("1\nsecret\n11\n0\n") + c.lignes + "12\n"),
                    o(CHOIX + CONNEXION + BIENVENUE + CHOISIR + MDP_DIALOGUE + MDP_MODIFIE +
                      CHOISIR + AU_REVOIR));
    // The file keeps the shift as entered, not reduced modulo 26: Zebre with 52 is two full turns,
    // so the letters stay the same but 52 is stored.
    EXPECT_EQ(d.lire("donnee/mdp.txt"), c.fichier);
    // A new run reads the file again, so it proves that the stored word and shift work together.
    // The run after it proves that the old word no longer opens a session.
    essai::verifier(essai::lancer(std::string("1\n") + c.mot + "\n12\n"),
                    o(CHOIX + CONNEXION + BIENVENUE + CHOISIR + AU_REVOIR));
    essai::verifier(essai::lancer("1\nsecret\n"), o(CHOIX + CONNEXION + REFUS));
  }
}

TEST_F(SessionResp, ChangementDeMotDePasseEchecDEcriture) {
  Journal j;
  {
    // With a shift of 1, bonjour is stored as "cpokpvs 1", nine bytes, over the limit of four. The
    // inner block ends the limit before the results are compared.
    essai::LimiteTailleFichiers disquePlein(4);
    // There is no final 12: the input simply ends, so no save of articles or customers is tried
    // under the limit and the password file is the one write attempted.
    j = session("11\n0\nbonjour\nbonjour\n1\n");
  }
  essai::verifier(j, debut() + o(MDP_DIALOGUE) + e("Erreur lors de l'ouverture du fichier.\n") +
                         o(MDP_ECHEC + CHOISIR) + e(FIN_SAISIE));
  fichiersSontIntacts();
}

// ---------------------------------------------------------------- exit

// Typed input in two parts, with something done to the data directory in
// between, while the session is running.
class EntreeEnDeuxTemps final : public Entree {
 public:
  EntreeEnDeuxTemps(std::string avant, std::function<void()> action, std::string apres)
      : avant_(std::move(avant)), action_(std::move(action)), apres_(std::move(apres)) {}
  // Serves the first part until it is used up. The next call runs the action and then hands out
  // the second part, so the program cannot see later input before the action has happened.
  std::size_t lire(char* tampon, std::size_t taille) override {
    // A reference and not a copy: the erase below has to shorten the member itself, or the same
    // text would be served again on the next call.
    std::string& texte = avant_.empty() ? apres_ : avant_;
    if (&texte == &apres_ && action_) {
      action_();
      // Emptied so that it runs once, however many calls the second part takes.
      action_ = nullptr;
    }
    // A small buffer gets the text in pieces. When both parts are used up this is 0, which the
    // console takes as the end of input.
    const std::size_t n = std::min(taille, texte.size());
    texte.copy(tampon, n);
    texte.erase(0, n);
    return n;
  }

 private:
  std::string avant_;
  std::function<void()> action_;
  std::string apres_;
};

// Runs the whole program on that input and gives what it printed.
Journal lancerEnDeuxTemps(EntreeEnDeuxTemps& entree) {
  Journal j;
  // Both streams write to the same journal, which keeps their relative order. The mixed o(...) and
  // e(...) expectations depend on it.
  essai::SortieMemoire sortie(j, Flux::Sortie);
  essai::SortieMemoire erreur(j, Flux::Erreur);
  {
    // The inner block ends the console before the journal is returned, so the result is read when
    // the console can no longer write to it.
    Console console(entree, sortie, erreur);
    EXPECT_EQ(essai::demarrerTexte(console), 0);
  }
  return j;
}

TEST_F(SessionResp, ListagesDepuisLeMenuVoientLesAjoutsAvantLaSauvegarde) {
  // The screens are spaced differently from the file and from each other: the full list puts two
  // spaces before weight and volume, a search result one, and both add a blank line. A10 to A50
  // therefore cannot be reused here.
  const std::string entete = "\t Ref\t Poids\t Volume\t Prix\n";
  const std::string enteteClients = "\t NumClient\t Cagnotte\t Etat\n";
  const std::string chercherArticle = "\tQuelle est la référence de l'article à rechercher ?\n";
  const std::string chercherClient = "\tVeuillez entrer le numéro du client à rechercher\n";
  // The first part ends with choice 1, so both additions have been made by the time the program
  // asks for more input and the lambda inspects the files.
  EntreeEnDeuxTemps entree(
      "1\nsecret\n5\n60 1.5 2 3.25\n8\n9\n1\n",
      [this] {
        // The additions live in memory only until the exit choice.
        EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES);
        EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
      },
      "2\n60 2\n20\n3\n2 4\n12\n");
  essai::verifier(
      lancerEnDeuxTemps(entree),
      debut() + o(AJ_TOUT + CHOISIR + AJ_CLIENT + CHOISIR +
                  // 1: the whole catalogue, the new article last.
                  "\t Liste des articles\n\n" + entete + "\t 10\t  1.50\t  2.00\t  3.25\n\n" +
                  "\t 20\t  0.50\t  1.00\t  9.99\n\n" + "\t 30\t  2.00\t  4.00\t  1.00\n\n" +
                  "\t 40\t  3.00\t  3.00\t  3.00\n\n" + "\t 50\t  5.00\t  5.00\t  5.00\n\n" +
                  "\t 60\t  1.50\t  2.00\t  3.25\n\n" + CHOISIR +
                  // 2 with '60 2': the 2 left on the line is the next choice.
                  chercherArticle + entete + "\t 60\t 1.50\t 2.00\t  3.25\n\n" + CHOISIR +
                  chercherArticle + entete + "\t 20\t 0.50\t 1.00\t  9.99\n\n" + CHOISIR +
                  // 3 with '2 4', then the register with the new customer last.
                  chercherClient + enteteClients + "\t 2\t\t 5.50\t\t 1\n\n" + CHOISIR +
                  "\t Liste des clients\n" + enteteClients + "\t 1\t\t 0.00\t\t 0\n\n" +
                  "\t 2\t\t 5.50\t\t 1\n\n" + "\t 3\t\t 1.25\t\t 2\n\n" +
                  "\t 4\t\t 2.00\t\t 0\n\n" + "\t 5\t\t 3.00\t\t 1\n\n" +
                  "\t 9\t\t 0.00\t\t 0\n\n" + "\t Fin de la liste !\n" + CHOISIR + AU_REVOIR));
  EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES + "\t 60\t  1.50\t 2.00\t 3.25\n");
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS + "9 0.00 0\n");
}

TEST_F(SessionResp, SauvegardeQuiEchoueAnnonceeNonEffectuee) {
  EntreeEnDeuxTemps entree(
      "1\nsecret\n8\n9\n",
      [] {
        fs::remove("donnee/client.txt");
        // A directory under the register's name makes opening it for writing fail, while the
        // articles can still be saved. This gives one success and one failure in the same exit.
        fs::create_directory("donnee/client.txt");
      },
      "12\n");
  // The fopen error comes before both verdicts, so the two saves are attempted first and reported
  // afterwards. The program then shows the menu again and stops because the input is over.
  essai::verifier(lancerEnDeuxTemps(entree),
                  debut() + o(AJ_CLIENT + CHOISIR) + e("fopen: Is a directory\n") +
                      o("Sauvegarde des articles effectuée.\n") +
                      e("Sauvegarde des clients non effectuée.\n" + RESSAYER) + o(CHOISIR) +
                      e(essai::FIN_SAISIE));
  EXPECT_TRUE(fs::is_directory("donnee/client.txt"));
  EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES);
}

// A register read in part keeps its copy even when the new one cannot be
// written: the copy is made before the failure is told.
TEST_F(SessionResp, DisquePleinRegistreLuEnPartieGardeSaCopie) {
  d.ecrire("donnee/articles.txt", A10);
  // The second record cannot be read, so the load keeps customer 1 and warns. The damaged file is
  // 12 bytes long and its copy fits under the limit of 16 set below.
  d.ecrire("donnee/client.txt", "1 0.00 0\nzz\n");
  Journal j;
  {
    essai::LimiteTailleFichiers disquePlein(16);  // the copy fits, the new register not
    // Adding customer 9 matters: the register grows to two lines of 9 bytes, 18 in all, and no
    // longer fits, whereas customer 1 alone would. The single article row takes 24 bytes and fails
    // as well.
    j = session("8\n9\n12\n");
  }
  essai::verifier(j, o(CHOIX + CONNEXION + BIENVENUE) +
                         e("Attention : donnee/client.txt : enregistrement 2 illisible, la suite "
                           "du fichier est ignorée.\n") +
                         o(CHOISIR + AJ_CLIENT + CHOISIR) +
                         e("\n Problème ouverture ficher\n"
                           "Ancien fichier conservé sous donnee/client.txt.bak\n"
                           "fopen: File too large\n"
                           "Sauvegarde des articles non effectuée.\n"
                           "Sauvegarde des clients non effectuée.\n" +
                           RESSAYER) +
                         o(CHOISIR) + e(essai::FIN_SAISIE));
  EXPECT_EQ(d.lire("donnee/articles.txt"), A10);
  // The failed save left the unreadable record in place, so the original and its copy are the
  // same.
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\nzz\n");
  EXPECT_EQ(d.lire("donnee/client.txt.bak"), "1 0.00 0\nzz\n");
}

TEST_F(SessionResp, DisquePleinLesDeuxSauvegardesNonEffectuees) {
  Journal j;
  {
    // Set after the fixture has written its files, which are themselves larger than 16 bytes.
    essai::LimiteTailleFichiers disquePlein(16);
    j = session("5\n60 1 1 1\n8\n9\n12\n");
  }
  essai::verifier(j, debut() + o(AJ_TOUT + CHOISIR + AJ_CLIENT + CHOISIR) +
                         e("\n Problème ouverture ficher\n"
                           "fopen: File too large\n"
                           "Sauvegarde des articles non effectuée.\n"
                           "Sauvegarde des clients non effectuée.\n" +
                           RESSAYER) +
                         o(CHOISIR) + e(essai::FIN_SAISIE));
  // Neither failed save cut short the file it was meant to replace: the old contents are still
  // complete.
  fichiersSontIntacts();
}

}  // namespace
