// SPDX-License-Identifier: GPL-3.0-or-later
// The receipt's layouts: text at 32, 48 and 80 columns and ESC/POS, against
// golden files; the wrapping of names, widths in characters, the copies'
// mark, the printer's code page.

#include "app/core_logic/ticket.h"
#include "app/core_logic/escpos.h"
#include "app/core_logic/utf8.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/recu_essai.h"

namespace {

namespace fs = std::filesystem;

// The golden files live beside this test. DRIVE_ECRIRE_ORS=1 writes them
// afresh from the layouts (then read them before committing).
fs::path chemin_or(const std::string& nom) {
  return fs::path(DRIVE_RACINE) / "tests/app/core_logic/tickets" / nom;
}

std::string lire_or(const std::string& nom) {
  // Binary mode keeps the bytes as they are, which the ESC/POS files need. A file that cannot be
  // opened reads as an empty string, so a missing golden file fails the comparison of a ticket
  // that holds text.
  std::ifstream fichier(chemin_or(nom), std::ios::binary);
  std::ostringstream contenu;
  contenu << fichier.rdbuf();
  return contenu.str();
}

void comparer_or(const std::string& nom, const std::string& produit) {
  const char* ecrire = std::getenv("DRIVE_ECRIRE_ORS");
  // Only the exact value "1" rewrites the file. The temporary stream closes at the end of its
  // statement, so the comparison below reads the file just written and then only shows that the
  // write worked.
  if (ecrire != nullptr && std::string(ecrire) == "1") {
    std::ofstream(chemin_or(nom), std::ios::binary) << produit;
  }
  EXPECT_EQ(produit, lire_or(nom)) << "golden file " << nom;
}

TEST(Ticket, TexteAuxTroisLargeurs) {
  for (const int largeur : LARGEURS_TICKET) {
    comparer_or("vente_" + std::to_string(largeur) + ".txt",
                ticket_texte(essai::recu_essai(), essai::boutique_essai(), 0, largeur));
  }
}

// These two receipts are pinned at one width each; the test on line widths runs them through the
// other widths.
TEST(Ticket, PaiementParLaCagnotteEtCorrection) {
  comparer_or("paiement_48.txt",
              ticket_texte(essai::recu_essai_paiement(), essai::boutique_essai(), 0, 48));
  comparer_or("correction_32.txt",
              ticket_texte(essai::recu_essai_correction(), essai::boutique_essai(), 0, 32));
}

TEST(Ticket, EscPos) {
  comparer_or("vente_48.escpos",
              ticket_escpos(essai::recu_essai(), essai::boutique_essai(), 0, 48));
  // Copy number 2, so that the golden bytes also cover the DUPLICATA line, which the sale above,
  // printed as an original with 0, lacks.
  comparer_or("correction_32.escpos",
              ticket_escpos(essai::recu_essai_correction(), essai::boutique_essai(), 2, 32));
}

TEST(Ticket, AucuneLigneNeDepasseLaLargeur) {
  for (const Recu& recu :
       {essai::recu_essai(), essai::recu_essai_paiement(), essai::recu_essai_correction()}) {
    for (const int largeur : LARGEURS_TICKET) {
      // Transliteration can lengthen a text (Œ becomes OE, … becomes three dots), so the limit is
      // checked with and without it. Copy number 3 puts the mark's line under the same check.
      for (const bool pc858 : {false, true}) {
        for (const LigneImprimee& l :
             composer_ticket(recu, essai::boutique_essai(), 3, largeur, pc858)) {
          EXPECT_LE(largeur_texte(l.texte), largeur) << l.texte;
          EXPECT_FALSE(l.texte.ends_with(' ')) << l.texte;
        }
      }
    }
  }
}

// A copy is the original with its mark: one line more, under the header.
TEST(Ticket, UnDuplicataNeDiffereQueParSaMarque) {
  const Recu recu = essai::recu_essai();
  const Boutique boutique = essai::boutique_essai();
  for (const int largeur : LARGEURS_TICKET) {
    const std::vector<LigneImprimee> original = composer_ticket(recu, boutique, 0, largeur);
    for (const int n : {1, 2, 17}) {
      std::vector<LigneImprimee> copie = composer_ticket(recu, boutique, n, largeur);
      ASSERT_EQ(copie.size(), original.size() + 1);
      // The offset holds only while the test shop's header fills five lines at each width. A
      // header line added to it, or an address that wraps at 32 columns, moves the mark and must
      // change this 5.
      const auto marque = copie.begin() + 5;  // name, two address lines, SIRET, VAT number
      // Leading spaces are skipped because the padding before the mark may change with the width.
      EXPECT_EQ(marque->texte.substr(marque->texte.find_first_not_of(' ')),
                "DUPLICATA " + std::to_string(n));
      EXPECT_TRUE(marque->gras);
      // Erasing invalidates `marque`, so its checks come first. With the mark gone the copy has
      // the original's size, and both can be walked with one index.
      copie.erase(marque);
      for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(copie[i].texte, original[i].texte);
        EXPECT_EQ(copie[i].gras, original[i].gras);
      }
    }
  }
}

TEST(Ticket, LesLignesFacultativesNApparaissentQuAvecLeurMontant) {
  Recu recu = essai::recu_essai();
  recu.ecartArrondi = 0;
  recu.cagnotteUtilisee = 0;
  // Keeps the receipt's sums true once the two amounts are zero: the total is the lines plus the
  // rounding difference, and what is left to pay is the total less the pot.
  recu.total = recu.reste = recu.sommeLignes;
  const std::string texte = ticket_texte(recu, essai::boutique_essai(), 0, 48);
  EXPECT_EQ(texte.find("Écart d'arrondi"), std::string::npos);
  EXPECT_EQ(texte.find("Remise cagnotte"), std::string::npos);
  EXPECT_EQ(texte.find("Sous-total"), std::string::npos);
  EXPECT_EQ(texte.find("Réglé avec la cagnotte"), std::string::npos);
  EXPECT_EQ(texte.find("corrige"), std::string::npos);
  // The line fills the 48 columns: 5 characters for TOTAL, 36 spaces and 7 for the amount. The
  // euro sign counts as one character though UTF-8 gives it three bytes.
  EXPECT_NE(texte.find("\nTOTAL" + std::string(36, ' ') + "30,78 €\n"), std::string::npos);
  // The pot's remise comes before the table per rate; its payment after.
  const std::string remise = ticket_texte(essai::recu_essai(), essai::boutique_essai(), 0, 48);
  // A missing remise line would make find return npos, the largest value, and fail here too.
  EXPECT_LT(remise.find("Remise cagnotte"), remise.find("Taux"));
  const std::string paiement =
      ticket_texte(essai::recu_essai_paiement(), essai::boutique_essai(), 0, 48);
  EXPECT_GT(paiement.find("Réglé avec la cagnotte"), paiement.find("Taux"));
  EXPECT_EQ(paiement.find("Remise cagnotte"), std::string::npos);
}

TEST(Ticket, CoupureDesNoms) {
  struct Cas {
    std::string texte;
    int largeur;
    std::vector<std::string> attendu;
  };
  // Continuation lines begin with two spaces that count in the width: the 25 letters at width 10
  // split into 10, 8 and 7. Runs of spaces shrink to one, and an empty text still gives one empty
  // line. In the last case "n°" alone would fit, at 30 characters, but "n° 42" stays whole and
  // would need 33, so both parts move down.
  const Cas cas[] = {
      {"Pommes", 10, {"Pommes"}},
      {"", 10, {""}},
      {"Lait demi-écrémé bio", 16, {"Lait demi-écrémé", "  bio"}},  // 16 characters, 18 bytes
      {"un deux trois quatre", 9, {"un deux", "  trois", "  quatre"}},
      {"Anticonstitutionnellement", 10, {"Anticonsti", "  tutionne", "  llement"}},
      {"été   à  la  mer", 6, {"été à", "  la", "  mer"}},
      {"œœœœœœ", 4, {"œœœœ", "  œœ"}},
      {"Ce ticket corrige le ticket n° 42", 32, {"Ce ticket corrige le ticket", "  n° 42"}},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(couper_texte(c.texte, c.largeur, 2), c.attendu) << c.texte;
  }
}

TEST(Ticket, Montants) {
  EXPECT_EQ(texte_montant_ticket(0), "0,00");
  EXPECT_EQ(texte_montant_ticket(1250), "12,50");
  // Dividing -40 by 100 in integers gives 0 and loses the sign, so this amount checks that the
  // minus survives under one euro.
  EXPECT_EQ(texte_montant_ticket(-40), "-0,40");
  EXPECT_EQ(texte_montant_ticket(123456789), "1234567,89");
  EXPECT_TRUE(largeur_ticket_valide(32));
  EXPECT_TRUE(largeur_ticket_valide(80));
  // 40 lies between two accepted widths: the check is for the listed widths, not for a range.
  EXPECT_FALSE(largeur_ticket_valide(40));
}

TEST(Escpos, TableEtTranslitteration) {
  EXPECT_EQ(encoder_pc858("€"), "\xD5");
  EXPECT_EQ(encoder_pc858("é à ç ° É"), "\x82 \x85 \x87 \xF8 \x90");
  EXPECT_EQ(translitterer_pc858("Œuf, cœur"), "OEuf, coeur");
  // Only what the code page lacks is replaced: ó stays, while Ł and ź lose their marks.
  EXPECT_EQ(translitterer_pc858("Łódź Šťastný ı"), "Lódz Stastný i");
  EXPECT_EQ(translitterer_pc858("l’été — “bio”…"), "l'été - \"bio\"...");
  // ESC @ resets an ESC/POS printer, so a control byte left in a name would act as a command; it
  // becomes a question mark, as DEL does.
  EXPECT_EQ(translitterer_pc858("a\x1b@b\x7f"), "a?@b?");
  // One question mark for each character, not for each of its three bytes; below, each byte that
  // is not valid UTF-8 gives one of its own.
  EXPECT_EQ(translitterer_pc858("日本"), "??");
  EXPECT_EQ(translitterer_pc858("\xff\xc3"), "??");
  // Every character transliteration keeps is one PC858 holds.
  EXPECT_EQ(encoder_pc858(translitterer_pc858("ŷ ḯ ą Ȯ")).find('?'), std::string::npos);
}

TEST(Escpos, DocumentRemetZeroChoisitLaTableMetEnGrasEtCoupe) {
  // The explicit length of 30 is needed because the bytes contain NULs, where a plain C string
  // would stop. The literals are split before E, which would otherwise be read as one more
  // hexadecimal digit of \x1b. Bold is switched off before the line feed, so the second line
  // starts plain.
  const std::string octets = document_escpos({{"Drive", true}, {"Prix 5 €", false}});
  EXPECT_EQ(octets, std::string("\x1b@\x1bt\x13\x1b"
                                "E\x01"
                                "Drive\x1b"
                                "E\x00\n"
                                "Prix 5 \xD5\n\x1dVB\x00",
                                30));
}

}  // namespace
