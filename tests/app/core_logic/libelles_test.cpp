// SPDX-License-Identifier: GPL-3.0-or-later
// libelles.txt, boutique.txt and the catalogue's spreadsheet: each reader
// by a table of lines, what it reports, and what a save gives back.

#include "app/core_logic/libelles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/catalogue_csv.h"
#include "app/core_logic/fichier.h"
#include "support/transcript.h"

namespace {

using essai::e;

std::string avertissement(const char* chemin, int ligne, const char* raison) {
  return std::string("Attention : ") + chemin + " : ligne " + std::to_string(ligne) +
         " illisible (" + raison + "), elle est ignorée.\n";
}

// Feeds one line at a time to lire_ligne_libelle, without a file or a console. A readable row
// checks the three values produced, a refused row checks the false result and the reason text.
TEST(Libelles, UneLigneParCas) {
  struct Cas {
    const char* ligne;
    bool lisible;
    int reference;
    TauxTva taux;
    const char* nom;
    const char* raison;
  };
  // These strings are named variables because the table stores only their c_str() pointers. They
  // must stay alive and unmodified until the loop over the cases ends.
  const std::string soixante(60, 'a');
  const std::string soixanteEtUn(61, 'a');
  // 60 characters of two bytes each: the bound counts characters.
  std::string accents;
  // In UTF-8 each "é" takes two bytes, so the accepted name is 60 characters in 120 bytes. A limit
  // counted in bytes would wrongly refuse it, and the 61-character variant shows that the limit
  // still applies to accented text.
  for (int i = 0; i < 60; ++i) accents += "é";
  const std::string l60 = "3\t20\t" + soixante;
  const std::string l61 = "3\t20\t" + soixanteEtUn;
  const std::string lAccents = "4\t20\t" + accents;
  const std::string lAccents61 = "4\t20\t" + accents + "é";
  // Rates are integers in hundredths of a percent: "5.5" gives 550, "13.00" gives 1300 and "30"
  // gives 3000, the highest rate accepted here. "30.01" is just over the limit, "5.555" has one
  // decimal too many, and the decimal sign must be a point in this format.
  const Cas cas[] = {
      {"7\t5.5\tLait demi-écrémé 1 l", true, 7, 550, "Lait demi-écrémé 1 l", ""},
      {"12\t20\tVin rouge", true, 12, 2000, "Vin rouge", ""},
      {"13\t2.1\tJournal", true, 13, 210, "Journal", ""},
      {"14\t8.5\tPain (DOM)", true, 14, 850, "Pain (DOM)", ""},
      {"15\t0\tTimbre", true, 15, 0, "Timbre", ""},
      {"16\t30\tMaximum", true, 16, 3000, "Maximum", ""},
      {"17\t13.00\tCorse", true, 17, 1300, "Corse", ""},
      {l60.c_str(), true, 3, 2000, soixante.c_str(), ""},
      {lAccents.c_str(), true, 4, 2000, accents.c_str(), ""},
      {"7\t30.01\tTrop", false, 0, 0, "", "taux de TVA invalide"},
      {"7\t5,5\tVirgule", false, 0, 0, "", "taux de TVA invalide"},
      {"7\t5.555\tTrois décimales", false, 0, 0, "", "taux de TVA invalide"},
      {"7\t-1\tNégatif", false, 0, 0, "", "taux de TVA invalide"},
      {"7\t\tVide", false, 0, 0, "", "taux de TVA invalide"},
      {l61.c_str(), false, 0, 0, "", "libellé de plus de 60 caractères"},
      {lAccents61.c_str(), false, 0, 0, "", "libellé de plus de 60 caractères"},
      {"7\t20\tavec\ttabulation", false, 0, 0, "", "tabulation dans le libellé"},
      {"7\t20\t", false, 0, 0, "", "libellé vide"},
      {"7\t20\t\xC3(", false, 0, 0, "", "UTF-8 invalide"},
      {"7\t20\tfin\r", false, 0, 0, "", "caractère de contrôle"},
      {"x7\t20\tNom", false, 0, 0, "", "référence invalide"},
      {"7 20 Nom", false, 0, 0, "",
       "référence, taux et libellé séparés par des tabulations attendus"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    // The outputs are reset for each row, so a value left by the previous line cannot make the
    // next one pass.
    int reference = 0;
    TauxTva taux = 0;
    std::string nom;
    const char* raison = "";
    EXPECT_EQ(lire_ligne_libelle(c.ligne, reference, taux, nom, raison), c.lisible);
    if (c.lisible) {
      EXPECT_EQ(reference, c.reference);
      EXPECT_EQ(taux, c.taux);
      EXPECT_EQ(nom, c.nom);
    } else {
      // The reason is a C string, so its text is compared and not its address. The other outputs
      // are not checked after a refusal, and callers should not count on their content.
      EXPECT_STREQ(raison, c.raison);
    }
  }
}

// An unreadable line is reported with its number, skipped, and given back
// verbatim where it stood by the next save; the others are kept in order.
TEST(Libelles, UneLigneIllisibleEstSignaleeSauteeEtRendue) {
  const std::string texte =
      "1\t5.5\tLait\n"
      "2\t40\tTrop taxé\n"
      "3\t20\tVin\n"
      "\n"
      "4\t20\tBière\n"
      "5\t20";
  essai::ConsoleMemoire cm("");
  Libelles l;
  lire_libelles(cm.console, texte, CHEMIN_LIBELLES, l);
  essai::verifier(
      cm.resultat(),
      e(avertissement(CHEMIN_LIBELLES, 2, "taux de TVA invalide") +
        avertissement(CHEMIN_LIBELLES, 4,
                      "référence, taux et libellé séparés par des tabulations attendus") +
        avertissement(CHEMIN_LIBELLES, 6,
                      "référence, taux et libellé séparés par des tabulations attendus")));
  EXPECT_EQ(l.reference, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(l.nom, (std::vector<std::string>{"Lait", "Vin", "Bière"}));
  ASSERT_EQ(l.illisibles.size(), 3U);
  // The save gives every line back (the last one with its newline now).
  EXPECT_EQ(texte_libelles(l), texte + "\n");
  // The first line of a reference names it; a reference without one is
  // "Article N" at the shop's rate.
  Boutique b;
  // Set to 2000 because a new Boutique starts at 550: the rate found below for article 2 can then
  // only come from this field.
  b.tauxDefaut = 2000;
  EXPECT_EQ(libelle_article(l, b, 3).nom, "Vin");
  // The only line for reference 2 was refused for its rate, so its name "Trop taxé" is not used
  // either and the fallback applies.
  EXPECT_EQ(libelle_article(l, b, 2).nom, "Article 2");
  EXPECT_EQ(libelle_article(l, b, 2).taux, 2000);
}

// A missing file is no name at all, and says nothing.
TEST(Libelles, FichierAbsentSansRienDire) {
  essai::DossierDonnees d;
  essai::ConsoleMemoire cm("");
  Libelles l;
  Boutique b;
  // Both loaders return 1 when the file is absent and, as the end of the test shows for the names,
  // 0 once it has been read.
  EXPECT_EQ(charger_libelles(cm.console, l), 1);
  EXPECT_EQ(charger_boutique(cm.console, b), 1);
  essai::verifier(cm.resultat(), {});
  EXPECT_EQ(l.size(), 0);
  // The absent file leaves the shop with its initial default rate, so callers can go on with the
  // object as it is.
  EXPECT_EQ(b.tauxDefaut, TAUX_TVA_DEFAUT_BOUTIQUE);
  d.ecrire(CHEMIN_LIBELLES, "9\t10\tCafé\n");
  EXPECT_EQ(charger_libelles(cm.console, l), 0);
  EXPECT_EQ(l.nom, (std::vector<std::string>{"Café"}));
}

TEST(Boutique, LesClesEtLesLignesRefusees) {
  const std::string texte =
      "# La boutique\n"
      "nom = Drive des Lilas   # le nom commercial\n"
      "  adresse=12 rue des Lilas\n"
      "adresse = 69000 Lyon\n"
      "siret = 123 456 789 00012\n"
      "tva_intracommunautaire =FR12345678901\n"
      "taux_tva_defaut = 20\n"
      "cagnotte = paiement\n"
      "\n"
      "sans egal\n"
      "couleur = bleu\n"
      "nom = Autre\n"
      "taux_tva_defaut = 5,5\n"
      "cagnotte = cadeau\n"
      " = vide\n";
  essai::ConsoleMemoire cm("");
  Boutique b;
  lire_boutique(cm.console, texte, CHEMIN_BOUTIQUE, b);
  essai::verifier(cm.resultat(), e(avertissement(CHEMIN_BOUTIQUE, 10, "« clé = valeur » attendu") +
                                   avertissement(CHEMIN_BOUTIQUE, 11, "clé inconnue") +
                                   avertissement(CHEMIN_BOUTIQUE, 12, "clé déjà donnée") +
                                   avertissement(CHEMIN_BOUTIQUE, 13, "clé déjà donnée") +
                                   avertissement(CHEMIN_BOUTIQUE, 14, "clé déjà donnée") +
                                   avertissement(CHEMIN_BOUTIQUE, 15, "clé inconnue")));
  EXPECT_EQ(b.nom, "Drive des Lilas");
  EXPECT_EQ(b.adresse, (std::vector<std::string>{"12 rue des Lilas", "69000 Lyon"}));
  EXPECT_EQ(b.siret, "123 456 789 00012");
  EXPECT_EQ(b.tvaIntracommunautaire, "FR12345678901");
  EXPECT_EQ(b.tauxDefaut, 2000);
  EXPECT_EQ(b.cagnotte, TraitementCagnotte::Paiement);
}

TEST(Boutique, ValeursParDefautEtValeursRefusees) {
  struct Cas {
    const char* texte;
    TauxTva taux;
    TraitementCagnotte cagnotte;
    const char* raison;  // of line 1, or "" when it is read
  };
  // An empty value is accepted silently and keeps the default, while a bad one keeps the default
  // and gives a warning. The words for the pot are case-sensitive, so "Paiement" is refused where
  // "paiement" is read.
  const Cas cas[] = {
      {"", 550, TraitementCagnotte::Remise, ""},
      {"taux_tva_defaut =\n", 550, TraitementCagnotte::Remise, ""},
      {"taux_tva_defaut = 8.5\n", 850, TraitementCagnotte::Remise, ""},
      {"taux_tva_defaut = 31\n", 550, TraitementCagnotte::Remise, "taux de TVA invalide"},
      {"cagnotte = remise\n", 550, TraitementCagnotte::Remise, ""},
      {"cagnotte = Paiement\n", 550, TraitementCagnotte::Remise,
       "« remise » ou « paiement » attendu"},
      {"nom = a\tb\n", 550, TraitementCagnotte::Remise, "tabulation dans le libellé"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    essai::ConsoleMemoire cm("");
    // A new Boutique for each row, since the expected 550 and Remise are its initial values and
    // not something the reader writes.
    Boutique b;
    lire_boutique(cm.console, c.texte, CHEMIN_BOUTIQUE, b);
    EXPECT_EQ(cm.resultat().erreur,
              c.raison[0] == '\0' ? "" : avertissement(CHEMIN_BOUTIQUE, 1, c.raison));
    EXPECT_EQ(b.tauxDefaut, c.taux);
    EXPECT_EQ(b.cagnotte, c.cagnotte);
  }
}

// What --initialiser writes reads back the same.
TEST(Boutique, LeTexteEcritSeRelitDeMeme) {
  Boutique b;
  b.nom = "Drive des Lilas";
  b.adresse = {"12 rue des Lilas", "69000 Lyon"};
  b.siret = "12345678900012";
  // The rate and the pot's treatment both differ from the defaults, so a line missing from the
  // written text would show up as a difference. The VAT number is left empty on purpose, and must
  // come back empty without a warning.
  b.tauxDefaut = 1000;
  b.cagnotte = TraitementCagnotte::Paiement;
  essai::ConsoleMemoire cm("");
  Boutique relue;
  lire_boutique(cm.console, texte_boutique(b), CHEMIN_BOUTIQUE, relue);
  EXPECT_EQ(cm.resultat().erreur, "");
  EXPECT_EQ(relue.nom, b.nom);
  EXPECT_EQ(relue.adresse, b.adresse);
  EXPECT_EQ(relue.siret, b.siret);
  EXPECT_EQ(relue.tvaIntracommunautaire, "");
  EXPECT_EQ(relue.tauxDefaut, 1000);
  EXPECT_EQ(relue.cagnotte, TraitementCagnotte::Paiement);
}

// ---------------------------------------------------------------- spreadsheet

constexpr char ENTETE[] = "référence;libellé;poids;volume;prix;tva\n";

TEST(CatalogueCsv, LitLesDeuxFormes) {
  // The first text has a byte order mark, semicolons, decimal commas and CRLF line ends. The
  // second has commas as separators, decimal points, an unaccented header, and quotes around
  // "1,03" so that its comma is not taken for a separator. Both must load the same catalogue.
  for (const std::string& texte :
       {std::string("\xEF\xBB\xBF") + ENTETE +
            "1;Lait demi-écrémé;1,03;1;0,99;5,5\r\n"
            "2;\"Vin \"\"rouge\"\"; 75 cl\";1.5;0.75;6;20\r\n"
            "3;;2;2;2;\r\n\r\n",
        std::string("reference,libelle,poids,volume,prix,tva\n"
                    "1,Lait demi-écrémé,\"1,03\",1,0.99,5.5\n"
                    "2,\"Vin \"\"rouge\"\"; 75 cl\",1.5,0.75,6.00,\"20\"\n"
                    "3,,2,2,2,\n")}) {
    SCOPED_TRACE(texte);
    TableArticles a;
    Libelles l;
    ErreurCsv erreur;
    ASSERT_TRUE(lire_catalogue_csv(texte, a, l, erreur)) << erreur.raison;
    ASSERT_EQ(a.nbArticles, 3);
    EXPECT_EQ(a.reference[1], 2);
    EXPECT_FLOAT_EQ(a.poids[0], 1.03f);
    EXPECT_FLOAT_EQ(a.prix[1], 6.0f);
    // Article 3 has neither name nor rate, so it is in the table but has no entry here. The two
    // structures therefore do not share indexes and must be matched by reference.
    EXPECT_EQ(l.reference, (std::vector<int>{1, 2}));
    EXPECT_EQ(l.nom, (std::vector<std::string>{"Lait demi-écrémé", "Vin \"rouge\"; 75 cl"}));
    EXPECT_EQ(l.taux, (std::vector<TauxTva>{550, 2000}));
    // Written back in the csv-fr form, then read again: the same.
    const std::string ecrit = texte_catalogue_csv(a, l);
    // Both inputs give this one text: figures with two decimals, rates without needless zeros, and
    // quotes only around the name that contains a quote or a separator.
    EXPECT_EQ(ecrit,
              "\xEF\xBB\xBFréférence;libellé;poids;volume;prix;tva\r\n"
              "1;Lait demi-écrémé;1,03;1,00;0,99;5,5\r\n"
              "2;\"Vin \"\"rouge\"\"; 75 cl\";1,50;0,75;6,00;20\r\n"
              "3;;2,00;2,00;2,00;\r\n");
    TableArticles a2;
    Libelles l2;
    ASSERT_TRUE(lire_catalogue_csv(ecrit, a2, l2, erreur));
    // Comparing the texts shows that a second pass changes nothing.
    EXPECT_EQ(texte_catalogue_csv(a2, l2), ecrit);
  }
}

TEST(CatalogueCsv, RefuseLaPremiereLigneFautive) {
  struct Cas {
    const char* ligne;
    int colonne;
    const char* raison;
  };
  // The column says where to look. When only one of name and rate is given, it is the empty one: 6
  // for a missing rate, 2 for a missing name. With too few fields it is the last one found, 5. "0"
  // is a number but not positive, whereas "-2" is already refused as a number.
  const Cas cas[] = {
      {"x;Lait;1;1;1;5,5", 1, "référence invalide « x »"},
      {"0;Lait;1;1;1;5,5", 1, "référence invalide « 0 »"},
      {"1;Lait;1;1;1;5,5", 1, "référence 1 déjà donnée ligne 2"},
      {"4;Lait;1,234;1;1;5,5", 3, "nombre invalide « 1,234 »"},
      {"4;Lait;1;abc;1;5,5", 4, "nombre invalide « abc »"},
      {"4;Lait;1;1;0;5,5", 5, "valeur non positive « 0 »"},
      {"4;Lait;1;1;-2;5,5", 5, "nombre invalide « -2 »"},
      {"4;Lait;1;1;1234567;5,5", 5, "nombre invalide « 1234567 »"},
      {"4;Lait;1;1;1;31", 6, "taux de TVA invalide « 31 »"},
      {"4;Lait;1;1;1;", 6, "libellé et tva vont ensemble (ou tous deux vides)"},
      {"4;;1;1;1;20", 2, "libellé et tva vont ensemble (ou tous deux vides)"},
      {"4;Lait;1;1;1", 5, "6 colonnes attendues, 5 trouvées"},
      {"4;\"Lait;1;1;1;20", 1, "guillemet non fermé"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    const std::string texte = std::string(ENTETE) + "1;Lait;1;1;1;5,5\n" + c.ligne + "\n";
    TableArticles a;
    Libelles l;
    ErreurCsv erreur;
    EXPECT_FALSE(lire_catalogue_csv(texte, a, l, erreur));
    EXPECT_EQ(erreur.ligne, 3);
    EXPECT_EQ(erreur.colonne, c.colonne);
    EXPECT_EQ(erreur.raison, c.raison);
    // Nothing of a refused text is kept.
    EXPECT_EQ(a.nbArticles, 0);
    EXPECT_EQ(l.size(), 0);
  }
  // A name too long, in characters.
  std::string texte = std::string(ENTETE) + "1;";
  for (int i = 0; i < 61; ++i) texte += "é";
  texte += ";1;1;1;20\n";
  TableArticles a;
  Libelles l;
  ErreurCsv erreur;
  EXPECT_FALSE(lire_catalogue_csv(texte, a, l, erreur));
  EXPECT_EQ(erreur.ligne, 2);
  EXPECT_EQ(erreur.colonne, 2);
  EXPECT_EQ(erreur.raison, "libellé de plus de 60 caractères");
  EXPECT_FALSE(lire_catalogue_csv("", a, l, erreur));
  EXPECT_EQ(erreur.ligne, 1);
}

}  // namespace
