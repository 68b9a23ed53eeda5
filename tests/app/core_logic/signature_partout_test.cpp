// SPDX-License-Identifier: GPL-3.0-or-later
// Every record signed with the key the program is given: a key that cannot
// be read leaves sales unsigned, never refused, and the stretch is named by a
// signed SIGNATURE_ABSENTE when it can be read again; what the report makes
// of unsigned records, named or not, and of a SIGNATURE_ABSENTE forged.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using Champs = std::vector<std::string>;

constexpr std::time_t MIDI = 1798714800;  // 2026-12-31 12:00 in Paris

void sansAttente(int /*secondes*/) {}

// Sells at MIDI plus `i` seconds with the key `cle`; what it said in red.
std::string vendre(const std::string& cle, int i) {
  ConsoleMemoire cm("");
  const ReglagesJournal reglages{.cle = cle};
  EXPECT_TRUE(ajouter_vente(cm.console,
                            {.type = TypeVente::Paiement, .numeroClient = 1, .prix = 2.0f},
                            Panier{}, MIDI + i, sansAttente, nullptr, reglages));
  return cm.resultat().erreur;
}

std::string joindre(const Champs& c) {
  std::string l;
  for (const std::string& x : c) l += (l.empty() ? "" : "\t") + x;
  return l;
}

std::string sansSignature(const Champs& c) { return joindre(Champs(c.begin(), c.end() - 1)); }

class SignaturePartout : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
    ASSERT_TRUE(publique_.charger(CHEMIN_CLE_PUBLIQUE));
    ASSERT_TRUE(privee_.charger("cle.pem"));
  }
  essai::Rapport verifier() { return essai::rapport({.empreinteCle = publique_.empreinte()}); }

  essai::FuseauParis fuseau_;
  DossierDonnees d_;
  CleVerification publique_;
  CleSignature privee_;
};

TEST_F(SignaturePartout, CleIllisiblePuisRevenue) {
  EXPECT_EQ(vendre("cle.pem", 0), "");
  const std::string illisible =
      "\033[31mERREUR : La clé de signature (DRIVE_CLE) n'a pas pu être lue : la vente est "
      "enregistrée sans signature.\033[0m\n";
  EXPECT_EQ(vendre("absente.pem", 1), illisible);
  EXPECT_EQ(vendre("absente.pem", 2), illisible);
  EXPECT_EQ(vendre("cle.pem", 3), "");
  EXPECT_EQ(vendre("cle.pem", 4), "");
  const auto l = essai::champsDuJournal(d_.lire("donnee/journal.txt"));
  essai::verifierChaine(l);
  Champs genres;
  for (const auto& x : l) genres.push_back(x[2] + (essai::signee(x) ? "+" : ""));
  EXPECT_EQ(genres, (Champs{"PAIEMENT+", "PAIEMENT", "PAIEMENT", "SIGNATURE_ABSENTE+", "PAIEMENT+",
                            "PAIEMENT+"}));
  EXPECT_EQ(Champs(l[3].begin() + 3, l[3].end() - 3),
            (Champs{"2", "3", essai::empreinte(l[1]), essai::empreinte(l[2])}));
  const essai::Rapport r = verifier();
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("    4 2026-12-31 12:00 Signature absente des enregistrements 2 "
                                  "à 3, empreinte " +
                                  essai::empreinte(l[3]).substr(0, 16) + "\n"),
            std::string::npos)
      << r.journal.sortie;
  EXPECT_NE(r.journal.sortie.find("Enregistrements signés : 4, vérifiés. Tronçons non signés : 1, "
                                  "chacun nommé par un SIGNATURE_ABSENTE signé.\n"),
            std::string::npos);
  // Named or not, the stretch counts for nothing in the sums.
  EXPECT_NE(r.journal.sortie.find("Total : 5 paiements"), std::string::npos);

  // The CSV names the stretch in the period's column, the signature last.
  const essai::Rapport csv = essai::rapport({.csv = true});
  EXPECT_NE(csv.journal.sortie.find("4,2026-12-31T12:00:03+01:00,SIGNATURE_ABSENTE,,,,,,,,,,," +
                                    essai::precedente(l[3]) + "," + essai::empreinte(l[3]) +
                                    ",2-3,,,," + l[3].back() + "\r\n"),
            std::string::npos)
      << csv.journal.sortie;
}

// What is wrong with a journal whose records are all signed but for a
// stretch its SIGNATURE_ABSENTE names, once changed.
TEST_F(SignaturePartout, NonSignesNonNommesOuFauxNoms) {
  vendre("cle.pem", 0);
  vendre("absente.pem", 1);
  vendre("cle.pem", 2);
  vendre("cle.pem", 3);
  const std::string origine = d_.lire("donnee/journal.txt");
  using Lignes = std::vector<Champs>;
  // A SIGNATURE_ABSENTE made again, chain and signature, naming `de` to `a`.
  const auto renommer = [&](Lignes& l, const std::string& de, const std::string& a) {
    l[2][3] = de;
    l[2][4] = a;
    std::vector<std::string> texte;
    for (const Champs& c : l) texte.push_back(essai::signee(c) ? sansSignature(c) : joindre(c));
    essai::rechainer(texte);
    l.clear();
    for (const std::string& t : texte) {
      Champs c = essai::champsDuJournal(t + "\n")[0];
      if (c[0] != "2") {
        std::string signature;
        EXPECT_TRUE(privee_.signer(essai::empreinte(c), signature));
        c.push_back(signature);
      }
      l.push_back(c);
    }
  };
  const std::string altere = "\033[31mERREUR : Journal altéré à l'enregistrement ";
  const std::string nonCouvert =
      " (enregistrement non signé après un enregistrement signé, sans SIGNATURE_ABSENTE).\033[0m\n";
  const struct Cas {
    const char* quoi;
    std::function<void(Lignes&)> changer;
    std::string erreur;
  } cas[] = {
      {"a sale's signature taken off", [](Lignes& l) { l[3].pop_back(); },
       altere + "4" + nonCouvert},
      {"the last record's signature taken off", [](Lignes& l) { l[4].pop_back(); },
       altere + "5" + nonCouvert},
      {"the SIGNATURE_ABSENTE's signature taken off", [](Lignes& l) { l[2].pop_back(); },
       altere + "3 (champ illisible).\033[0m\n"},
      {"a SIGNATURE_ABSENTE naming another stretch, signed",
       [&](Lignes& l) { renommer(l, "1", "2"); },
       altere + "3 (SIGNATURE_ABSENTE autre que les enregistrements non signés avant "
                "elle).\033[0m\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    Lignes l = essai::champsDuJournal(origine);
    c.changer(l);
    std::string texte;
    for (const Champs& x : l) texte += joindre(x) + "\n";
    d_.ecrire("donnee/journal.txt", texte);
    const essai::Rapport r = verifier();
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.erreur, c.erreur);
  }
}

// A journal written before every record was signed: sales unsigned, then
// with the key. Nothing names the old records; they stand.
TEST_F(SignaturePartout, AncienJournalAccepte) {
  vendre("", 0);
  vendre("", 1);
  vendre("cle.pem", 2);
  const auto l = essai::champsDuJournal(d_.lire("donnee/journal.txt"));
  ASSERT_EQ(l.size(), 3U);
  EXPECT_TRUE(essai::signee(l[2]));
  const essai::Rapport r = verifier();
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("Tronçons non signés : 0.\n"), std::string::npos);
}

}  // namespace
