// SPDX-License-Identifier: GPL-3.0-or-later
// drive --initialiser: a new shop's donnee/, asked with the password change
// screen's questions; refused, and nothing left behind, in every other case.

#include "app/interface/initialisation.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/stockage/horloge.h"
#include "app/stockage/texte/nouvelle_boutique_texte.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/transcript.h"

namespace {

using essai::Attendu;
using essai::DossierDonnees;
using essai::e;
using essai::o;
namespace fs = std::filesystem;

const std::string MOT =
    "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES "
    "LETTRES\n\t";
const std::string CONFIRMATION = "Veuillez entrer à nouveau le mot de passe.\n\t";
const std::string DECALAGE = "\t Veuillez entrer le nouveau décalage\n";
const std::string QUESTIONS = MOT + CONFIRMATION + DECALAGE;
// The shop's first question, where the input ends: the rest is left empty.
const std::string BOUTIQUE_SANS_REPONSE = "Nom de la boutique : ";
// boutique.txt with every field empty.
const std::string BOUTIQUE_VIDE =
    "nom = \nsiret = \ntva_intracommunautaire = \ntaux_tva_defaut = 5.5\ncagnotte = remise\n";
const std::string REFUS =
    "\033[31mERREUR : donnee/ contient déjà des données ; rien n'a été modifié.\033[0m\n";

// The last line of a shop created in `repertoire`.
std::string prete(const fs::path& repertoire) {
  return "La boutique est prête dans " + (repertoire / "donnee").string() + " ; lancez drive -C " +
         repertoire.string() + ".\n";
}

// initialiser on the text files, in memory.
int initialiserEnMemoire(essai::ConsoleMemoire& cm) {
  HorlogeFixe horloge;
  StockageTexte stockage(cm.console, horloge);
  NouvelleBoutiqueTexte nouvelle(cm.console);
  return initialiser(cm.console, stockage, nouvelle);
}

// Every entry below donnee/, with its content.
std::string contenu(const DossierDonnees& d) {
  std::string r;
  if (!fs::exists(d.racine() / "donnee")) return "(absent)";
  for (const fs::directory_entry& f : fs::directory_iterator(d.racine() / "donnee")) {
    r += f.path().filename().string() + "=" +
         (f.is_regular_file() ? d.lire("donnee/" + f.path().filename().string()) : "") + ";";
  }
  return r;
}

TEST(Initialisation, CreeUneBoutiqueNeuve) {
  for (const bool dossierAbsent : {true, false}) {
    SCOPED_TRACE(dossierAbsent ? "no donnee/" : "empty donnee/");
    DossierDonnees d;
    if (dossierAbsent) fs::remove(d.racine() / "donnee");
    // A refused shift is asked again, as on the change screen.
    essai::ConsoleMemoire cm("caisse\ncaisse\n-1\n3\n");
    EXPECT_EQ(initialiserEnMemoire(cm), 0);
    essai::verifier(cm.resultat(),
                    o(QUESTIONS + "\t Veuillez entrer un nombre valide : " + BOUTIQUE_SANS_REPONSE +
                      "\t Mot de passe modifié !\n" + prete(fs::current_path())));
    EXPECT_EQ(d.lire("donnee/mdp.txt"), "fdlvvh 3");
    EXPECT_EQ(d.lire("donnee/articles.txt"), "");
    EXPECT_EQ(d.lire("donnee/client.txt"), "");
    EXPECT_EQ(d.lire("donnee/boutique.txt"), BOUTIQUE_VIDE);
    struct stat etat {};
    ASSERT_EQ(::stat("donnee/mdp.txt", &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0600U);
    // The four files, the sessions' lock file, taken for the password's
    // save, and the events log, which records that the password was set.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.racine() / "donnee"), {}), 6);
    EXPECT_NE(d.lire("donnee/evenements.txt").find("\tMOT_DE_PASSE_MODIFIE\tdonnee/mdp.txt\t"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(d.racine() / "donnee/.verrou"));
  }
}

// The new shop opens with the chosen password, empty.
TEST(Initialisation, LeProgrammeOuvreLaBoutiqueCreee) {
  DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  const essai::Issue creation = essai::lancerProgramme({.dossier = d.racine(),
                                                        .arguments = {"--initialiser"},
                                                        .saisie = "Tiroir\nTiroir\n25\n",
                                                        .fluxSepares = true});
  EXPECT_EQ(creation.statut, 0);
  EXPECT_EQ(creation.sortie, QUESTIONS + BOUTIQUE_SANS_REPONSE + "\t Mot de passe modifié !\n" +
                                 prete(fs::current_path()));
  EXPECT_EQ(creation.erreur, "");
  EXPECT_EQ(d.lire("donnee/mdp.txt"), "Shqnhq 25");
  const essai::Issue session =
      essai::lancerProgramme({.dossier = d.racine(), .saisie = "1\nTiroir\n1\n4\n12\n"});
  EXPECT_EQ(session.statut, 0);
  EXPECT_NE(session.combine.find("bienvenue patron"), std::string::npos) << session.combine;
  EXPECT_NE(session.combine.find("Au revoir !\n"), std::string::npos) << session.combine;
  EXPECT_EQ(d.lire("donnee/articles.txt") + d.lire("donnee/client.txt"), "");
}

// In -C DIR, given relative, the last line names both places absolute.
TEST(Initialisation, LaDerniereLigneNommeLaBoutiqueEnCheminsAbsolus) {
  DossierDonnees d;
  fs::create_directories(d.racine() / "magasins/nord");
  const essai::Issue r =
      essai::lancerProgramme({.dossier = d.racine(),
                              .arguments = {"-C", "magasins", "-C", "nord", "--initialiser"},
                              .saisie = "Tiroir\nTiroir\n25\n",
                              .fluxSepares = true});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.erreur, "");
  const fs::path boutique = fs::current_path() / "magasins/nord";
  EXPECT_TRUE(r.sortie.ends_with("\t Mot de passe modifié !\nLa boutique est prête dans " +
                                 boutique.string() + "/donnee ; lancez drive -C " +
                                 boutique.string() + ".\n"))
      << r.sortie;
  EXPECT_EQ(d.lire("magasins/nord/donnee/mdp.txt"), "Shqnhq 25");
}

// Whatever donnee/ already holds, nothing is asked and nothing changes.
TEST(Initialisation, RefuseUnDossierQuiContientDejaQuelqueChose) {
  for (const char* fichier :
       {"articles.txt", "client.txt", "mdp.txt", "journal.txt", ".verrou", "notes"}) {
    SCOPED_TRACE(fichier);
    DossierDonnees d;
    d.ecrire(std::string("donnee/") + fichier, "x");
    essai::ConsoleMemoire cm("caisse\ncaisse\n3\n");
    EXPECT_EQ(initialiserEnMemoire(cm), 1);
    essai::verifier(cm.resultat(), e(REFUS));
    EXPECT_EQ(contenu(d), std::string(fichier) + "=x;");
  }
  // donnee as a file: refused the same way, through the binary, in -C DIR.
  DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  d.ecrire("donnee", "x");
  DossierDonnees ailleurs;
  const essai::Issue r =
      essai::lancerProgramme({.dossier = ailleurs.racine(),
                              .arguments = {"-C", d.racine().string(), "--initialiser"},
                              .saisie = "caisse\ncaisse\n3\n",
                              .fluxSepares = true});
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.sortie, "");
  EXPECT_EQ(r.erreur, REFUS);
  EXPECT_EQ(d.lire("donnee"), "x");
}

// A word too long, two words that differ, the end of input: the change
// screen's texts, status 1, and donnee/ as it was.
TEST(Initialisation, EchecsSansRienLaisser) {
  struct Cas {
    const char* saisie;
    Attendu attendu;
  };
  const Cas cas[] = {
      {"abcdefghijklmnopqrstu\n", o(MOT + "\t /!/ Mot de passe trop long /!/ \n")},
      {"caisse\ncaisses\n3\n", o(QUESTIONS) + e("\tLes mot de passe ne sont pas identiques !\n") +
                                   o("\t/!/ Erreur lors du changement de mot de passe. /!/\n")},
      {"caisse\ncaisse\n", o(QUESTIONS) + e(std::string(essai::FIN_SAISIE))},
      {"", o(MOT) + e(std::string(essai::FIN_SAISIE))},
  };
  for (const Cas& c : cas) {
    for (const bool dossierAbsent : {true, false}) {
      SCOPED_TRACE(std::string(c.saisie) + (dossierAbsent ? " (no donnee/)" : ""));
      DossierDonnees d;
      if (dossierAbsent) fs::remove(d.racine() / "donnee");
      essai::ConsoleMemoire cm(c.saisie);
      EXPECT_EQ(initialiserEnMemoire(cm), 1);
      essai::verifier(cm.resultat(), c.attendu);
      EXPECT_EQ(contenu(d), dossierAbsent ? "(absent)" : "");
    }
  }
}

}  // namespace

namespace {

// The shop asked for after the password, through the binary: the address
// line by line until an empty answer, a bad rate, a bad pot and a '#'
// asked again, then boutique.txt as its reader takes it back.
TEST(Initialisation, DemandeLaBoutiqueApresLeMotDePasse) {
  DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  const std::string saisie =
      "Tiroir\nTiroir\n25\n"
      "Drive des Lilas\n"
      "12 rue des Lilas\n69000 Lyon # centre\n69000 Lyon\n\n"
      "12345678900012\n"
      "FR12345678901\n"
      "35\n20,5\n"
      "don\npaiement\n";
  const essai::Issue r = essai::lancerProgramme({.dossier = d.racine(),
                                                 .arguments = {"--initialiser"},
                                                 .saisie = saisie,
                                                 .fluxSepares = true});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(r.sortie, QUESTIONS +
                          "Nom de la boutique : "
                          "Adresse, ligne 1 (vide pour finir) : "
                          "Adresse, ligne 2 (vide pour finir) : "
                          "\t Veuillez entrer un texte valide (sans # ni tabulation) : "
                          "Adresse, ligne 3 (vide pour finir) : "
                          "SIRET : "
                          "Numéro de TVA intracommunautaire : "
                          "Taux de TVA par défaut en % (vide : 5.5) : "
                          "\t Veuillez entrer un taux valide (0 à 30, deux décimales au plus) : "
                          "Cagnotte, remise ou paiement (vide : remise) : "
                          "\t Veuillez entrer remise ou paiement : "
                          "\t Mot de passe modifié !\n" +
                          prete(fs::current_path()));
  EXPECT_EQ(d.lire("donnee/boutique.txt"),
            "nom = Drive des Lilas\n"
            "adresse = 12 rue des Lilas\n"
            "adresse = 69000 Lyon\n"
            "siret = 12345678900012\n"
            "tva_intracommunautaire = FR12345678901\n"
            "taux_tva_defaut = 20.5\n"
            "cagnotte = paiement\n");
}

// Every answer empty: the fields empty, the default rate and pot.
TEST(Initialisation, ReponsesVidesGardentLesChampsVides) {
  DossierDonnees d;
  fs::remove(d.racine() / "donnee");
  essai::ConsoleMemoire cm("caisse\ncaisse\n3\n\n\n\n\n\n\n");
  EXPECT_EQ(initialiserEnMemoire(cm), 0);
  EXPECT_EQ(cm.resultat().sortie,
            QUESTIONS +
                "Nom de la boutique : Adresse, ligne 1 (vide pour finir) : SIRET : Numéro de TVA "
                "intracommunautaire : Taux de TVA par défaut en % (vide : 5.5) : Cagnotte, remise "
                "ou paiement (vide : remise) : \t Mot de passe modifié !\n" +
                prete(fs::current_path()));
  EXPECT_EQ(d.lire("donnee/boutique.txt"), BOUTIQUE_VIDE);
}

}  // namespace
