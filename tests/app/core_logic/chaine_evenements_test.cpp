// SPDX-License-Identifier: GPL-3.0-or-later
// The events log signed and closed daily: what its appends write, and what
// `drive --evenements` catches of a log someone rewrote, with and without
// the key and anchors.

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/chaine_evenements.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "app/rapports/rapports.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using Champs = std::vector<std::string>;
using Lignes = std::vector<std::string>;

// In Paris: 10:00 and 11:00 on 2026-12-30, 09:00 on 2026-12-31, 2027-01-02.
constexpr std::time_t J30 = 1798621200;
constexpr std::time_t J30B = 1798624800;
constexpr std::time_t J31 = 1798704000;
constexpr std::time_t J2 = 1798876800;

void sansAttente(int /*ms*/) {}

bool ajouter(const std::vector<Evenement>& evenements, std::time_t quand,
             const std::string& cle = "cle.pem") {
  ConsoleMemoire cm("");
  ReglagesJournal reglages;
  reglages.cle = cle;
  return ajouter_evenements(cm.console, evenements, quand, sansAttente, nullptr, reglages);
}

Evenement client(int n) { return {TypeEvenement::ClientAjoute, "client " + std::to_string(n)}; }

Lignes lignesDe(const std::string& texte) {
  Lignes l;
  std::stringstream s(texte);
  for (std::string x; std::getline(s, x);) l.push_back(x);
  return l;
}

std::string texteDe(const Lignes& l) {
  std::string t;
  for (const std::string& x : l) t += x + "\n";
  return t;
}

Champs champsDe(const std::string& ligne) {
  Champs c;
  std::stringstream s(ligne);
  for (std::string x; std::getline(s, x, '\t');) c.push_back(x);
  return c;
}

std::string ligneDe(const Champs& c) {
  std::string l;
  for (const std::string& x : c) l += (l.empty() ? "" : "\t") + x;
  return l;
}

// The whole chain recomputed, as whoever writes the file can: each digest
// from the previous one, computed here apart from the program's code. With
// `cle`, each line signed again by it; else the signatures dropped.
void rechainer(Lignes& lignes, CleSignature* cle = nullptr) {
  std::string precedente(64, '0');
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    Champs c = champsDe(lignes[i]);
    c.resize(CHAMPS_EVENEMENT);
    c[0] = std::to_string(i + 1);
    std::string corps;
    for (std::size_t k = 0; k + 2 < c.size(); ++k) corps += c[k] + "\t";
    c[6] = precedente;
    c[7] = sha256_hexadecimal(precedente + "\t" + corps);
    if (cle != nullptr) {
      std::string signature;
      ASSERT_TRUE(cle->signer(c[7], signature));
      c.push_back(signature);
    }
    precedente = c[7];
    lignes[i] = ligneDe(c);
  }
}

struct Rapport {
  int statut;
  essai::Journal journal;
};

Rapport rapport(const OptionsJournal& options = {}) {
  ConsoleMemoire cm("");
  const int statut = essai::rapportEvenements(cm.console, options);
  return {statut, cm.resultat()};
}

class ChaineEvenements : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
    ASSERT_TRUE(cle_.charger("donnee/journal.pub"));
    // Two events on the 30th, one on the 31st, two on the 2nd.
    ASSERT_TRUE(ajouter({client(1)}, J30));
    ASSERT_TRUE(ajouter({client(2)}, J30B));
    ASSERT_TRUE(ajouter({client(3)}, J31));
    ASSERT_TRUE(ajouter({client(4), client(5)}, J2));
    origine_ = d_.lire("donnee/evenements.txt");
  }
  essai::FuseauParis fuseau_;
  DossierDonnees d_;
  CleVerification cle_;
  std::string origine_;
};

TEST_F(ChaineEvenements, SigneEtCloturesParJour) {
  const auto lignes = essai::champsDuJournal(origine_);
  const std::vector<Champs> attendus = {
      {"1", "2026-12-30T10:00:00+01:00", "CLIENT_AJOUTE", "client 1", "-", "-"},
      {"2", "2026-12-30T11:00:00+01:00", "CLIENT_AJOUTE", "client 2", "-", "-"},
      {"3", "2026-12-31T09:00:00+01:00", "CLOTURE_JOUR", "2026-12-30", "-", "2 événements"},
      {"4", "2026-12-31T09:00:00+01:00", "CLIENT_AJOUTE", "client 3", "-", "-"},
      {"5", "2027-01-02T09:00:00+01:00", "CLOTURE_JOUR", "2026-12-31", "-", "1 événements"},
      {"6", "2027-01-02T09:00:00+01:00", "CLIENT_AJOUTE", "client 4", "-", "-"},
      {"7", "2027-01-02T09:00:00+01:00", "CLIENT_AJOUTE", "client 5", "-", "-"},
  };
  ASSERT_EQ(lignes.size(), attendus.size());
  std::string precedente(64, '0');
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_EQ(lignes[i].size(), 9u);
    EXPECT_EQ(Champs(lignes[i].begin(), lignes[i].begin() + 6), attendus[i]);
    EXPECT_EQ(lignes[i][6], precedente);
    // The signature is the digest's, by the shop's key.
    EXPECT_TRUE(cle_.verifier(lignes[i][7], lignes[i][8]));
    precedente = lignes[i][7];
  }
  // The same chain recomputed here: the program's digests are SHA-256's.
  Lignes l = lignesDe(origine_);
  rechainer(l);
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(champsDe(l[i])[7], lignes[i][7]);

  const Rapport r = rapport({.empreinteCle = cle_.empreinte()});
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_EQ(r.journal.erreur, "");
  EXPECT_NE(r.journal.sortie.find("    3 2026-12-31 09:00 CLOTURE_JOUR 2026-12-30\n"
                                  "      après : 2 événements\n"),
            std::string::npos)
      << r.journal.sortie;
  EXPECT_TRUE(r.journal.sortie.ends_with(
      "Clôtures du jour : 2.\nÉvénements signés : 7, vérifiés avec la clé d'empreinte " +
      cle_.empreinte() +
      ".\nJournal des événements intègre : 7 enregistrements, chaîne vérifiée.\n"))
      << r.journal.sortie;
}

// What is changed, with which options, and what the report says (empty:
// nothing caught, status 0).
TEST_F(ChaineEvenements, ContrefaconsAvecEtSansCle) {
  // A foreign key pair, its public half kept apart, the shop's put back.
  const std::string pub = d_.lire("donnee/journal.pub");
  std::filesystem::remove("donnee/journal.pub");
  CleSignature autre;
  {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "autre.pem"), 0);
    ASSERT_TRUE(autre.charger("autre.pem"));
  }
  d_.ecrire("autre.pub", d_.lire("donnee/journal.pub"));
  CleVerification cleAutre;
  ASSERT_TRUE(cleAutre.charger("autre.pub"));
  const std::string altere = "\033[31mERREUR : Journal des événements altéré à l'enregistrement ";
  const auto retoucher = [](Lignes& l, std::size_t i, std::size_t champ, const std::string& v) {
    Champs c = champsDe(l[i]);
    c[champ] = v;
    l[i] = ligneDe(c);
  };
  const std::string empreinte = cle_.empreinte();
  const std::string derniere = champsDe(lignesDe(origine_).back())[7].substr(0, 16);
  struct Cas {
    const char* nom;
    std::function<void(Lignes&)> changer;
    OptionsJournal options;
    std::string erreur;  // empty: not caught
  };
  const Cas cas[] = {
      {"un objet changé",
       [&](Lignes& l) { retoucher(l, 3, 3, "client 9"); },
       {},
       altere + "4 (empreinte).\033[0m\n"},
      {"un événement ôté",
       [](Lignes& l) { l.erase(l.begin() + 3); },
       {},
       altere + "4 (numéro de séquence).\033[0m\n"},
      {"deux événements échangés",
       [](Lignes& l) { std::swap(l[5], l[6]); },
       {},
       altere + "6 (numéro de séquence).\033[0m\n"},
      {"un objet changé, la chaîne recalculée, les signatures gardées",
       [&](Lignes& l) {
         const Lignes avant = l;
         retoucher(l, 3, 3, "client 9");
         rechainer(l);
         for (std::size_t i = 0; i < l.size(); ++i) l[i] += "\t" + champsDe(avant[i])[8];
       },
       {},
       altere + "4 (signature invalide).\033[0m\n"},
      {"la même chose, sans clé publique : rien ne le voit",
       [&](Lignes& l) {
         const Lignes avant = l;
         retoucher(l, 3, 3, "client 9");
         rechainer(l);
         for (std::size_t i = 0; i < l.size(); ++i) l[i] += "\t" + champsDe(avant[i])[8];
         std::filesystem::remove("donnee/journal.pub");
       },
       {},
       ""},
      {"un événement d'un jour clos ôté, la chaîne recalculée : sa clôture",
       [](Lignes& l) {
         l.erase(l.begin() + 3);
         rechainer(l);
       },
       {},
       altere + "4 (clôture du jour 2026-12-31 différente des événements qu'elle "
                "clôt).\033[0m\n"},
      {"le dernier événement coupé : son ancre",
       [](Lignes& l) { l.pop_back(); },
       {.ancres = {derniere}},
       "\033[31mERREUR : Ancre " + derniere +
           " absente du journal des événements : il a été coupé avant elle ou réécrit.\033[0m\n"},
      {"le dernier événement coupé, sans ancre : rien ne le voit",
       [](Lignes& l) { l.pop_back(); },
       {.empreinteCle = empreinte},
       ""},
      {"le dernier événement ôté, la chaîne recalculée sans signatures : la clé attendue",
       [](Lignes& l) {
         l.pop_back();
         rechainer(l);
       },
       {.empreinteCle = empreinte},
       altere + "1 (non signé, ni suivi d'un événement signé, alors que la clé est "
                "attendue).\033[0m\n"},
      {"la même chose, sans la clé attendue : rien ne le voit",
       [](Lignes& l) {
         l.pop_back();
         rechainer(l);
       },
       {},
       ""},
      {"tout resigné d'une autre clé",
       [&](Lignes& l) { rechainer(l, &autre); },
       {},
       altere + "1 (signature invalide).\033[0m\n"},
      {"tout resigné d'une autre clé, sa clé publique mise à la place : l'empreinte",
       [&](Lignes& l) {
         rechainer(l, &autre);
         d_.ecrire("donnee/journal.pub", d_.lire("autre.pub"));
       },
       {.empreinteCle = empreinte},
       "\033[31mERREUR : La clé publique donnee/journal.pub n'a pas l'empreinte " + empreinte +
           " (elle a " + cleAutre.empreinte() + ").\033[0m\n"},
      {"tout resigné d'une autre clé, donnée avec --cle-publique, sans empreinte",
       [&](Lignes& l) { rechainer(l, &autre); },
       {.clePublique = "autre.pub"},
       ""},
      {"un événement non signé glissé au milieu, la suite resignée",
       [&](Lignes& l) {
         l.insert(l.begin() + 4, l[3]);
         rechainer(l);
         CleSignature propre;
         ASSERT_TRUE(propre.charger("cle.pem"));
         for (std::size_t i = 0; i < l.size(); ++i) {
           if (i == 4) continue;
           std::string s;
           ASSERT_TRUE(propre.signer(champsDe(l[i])[7], s));
           l[i] += "\t" + s;
         }
       },
       {},
       altere + "5 (événement non signé après un événement signé, sans CLE_ILLISIBLE).\033[0m\n"},
      {"une clôture ôtée, la chaîne recalculée",
       [](Lignes& l) {
         l.erase(l.begin() + 4);
         rechainer(l);
       },
       {},
       altere + "5 (clôture du jour 2026-12-31 manquante).\033[0m\n"},
      {"une clôture qui compte faux, la chaîne recalculée",
       [&](Lignes& l) {
         retoucher(l, 2, 5, "3 événements");
         rechainer(l);
       },
       {},
       altere + "3 (clôture du jour 2026-12-30 différente des événements qu'elle clôt).\033[0m\n"},
      {"un jour de plus glissé avant sa clôture",
       [&](Lignes& l) {
         retoucher(l, 1, 1, "2026-12-31T08:00:00+01:00");
         rechainer(l);
       },
       {},
       altere + "3 (clôture du jour 2026-12-30 différente des événements qu'elle clôt).\033[0m\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    d_.ecrire("donnee/journal.pub", pub);
    Lignes l = lignesDe(origine_);
    c.changer(l);
    d_.ecrire("donnee/evenements.txt", texteDe(l));
    const Rapport r = rapport(c.options);
    EXPECT_EQ(r.statut, c.erreur.empty() ? 0 : 1);
    EXPECT_EQ(r.journal.erreur, c.erreur.empty() ? "" : c.erreur);
  }
}

// Anchors: several, each a prefix of any event's digest, all required.
TEST_F(ChaineEvenements, PlusieursAncres) {
  const auto lignes = essai::champsDuJournal(origine_);
  const std::string a2 = lignes[1][7].substr(0, 16);
  const std::string a5 = lignes[4][7].substr(0, 24);
  const std::string a7 = lignes[6][7];  // a whole digest
  {
    const Rapport r = rapport({.ancres = {a5, a2, a7}});
    EXPECT_EQ(r.statut, 0) << r.journal.erreur;
    EXPECT_TRUE(r.journal.sortie.ends_with("Ancre " + a5 + " trouvée : événement 5.\nAncre " + a2 +
                                           " trouvée : événement 2.\nAncre " + a7 +
                                           " trouvée : événement 7.\n"))
        << r.journal.sortie;
  }
  const std::string absente = "0123456789abcdef";
  const std::string texte = "\033[31mERREUR : Ancre " + absente +
                            " absente du journal des événements : il a été coupé avant elle ou "
                            "réécrit.\033[0m\n";
  {
    const Rapport r = rapport({.ancres = {a2, absente}});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.erreur, texte);
    EXPECT_EQ(r.journal.sortie.find("trouvée"), std::string::npos);
  }
  // The log cut after the 5th event: the 7th's anchor is missing.
  Lignes l = lignesDe(origine_);
  l.resize(5);
  d_.ecrire("donnee/evenements.txt", texteDe(l));
  const Rapport r = rapport({.ancres = {a2, a7}});
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.journal.erreur, "\033[31mERREUR : Ancre " + a7 +
                                  " absente du journal des événements : il a été coupé avant "
                                  "elle ou réécrit.\033[0m\n");
}

// A key named that cannot be read: the events go on unsigned, the stretch
// opened by CLE_ILLISIBLE, and signed again once it can be.
TEST_F(ChaineEvenements, CleIllisibleOuvreUnTronconNonSigne) {
  ASSERT_TRUE(ajouter({client(6)}, J2, "absente.pem"));
  ASSERT_TRUE(ajouter({client(7)}, J2));
  const auto lignes = essai::champsDuJournal(d_.lire("donnee/evenements.txt"));
  ASSERT_EQ(lignes.size(), 10u);
  EXPECT_EQ(Champs(lignes[7].begin() + 2, lignes[7].begin() + 6),
            (Champs{"CLE_ILLISIBLE", "DRIVE_CLE", "événements", "No such file or directory"}));
  EXPECT_EQ(lignes[7].size(), 8u);
  EXPECT_EQ(lignes[8].size(), 8u);
  EXPECT_EQ(lignes[9].size(), 9u);
  const Rapport r = rapport({.empreinteCle = cle_.empreinte()});
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("Événements signés : 8, vérifiés"), std::string::npos);

  // The unsigned stretch last: not proven by the key expected.
  ASSERT_TRUE(ajouter({client(8)}, J2, "absente.pem"));
  const Rapport fin = rapport({.empreinteCle = cle_.empreinte()});
  EXPECT_EQ(fin.statut, 1);
  EXPECT_EQ(fin.journal.erreur,
            "\033[31mERREUR : Journal des événements altéré à l'enregistrement 11 (non signé, ni "
            "suivi d'un événement signé, alors que la clé est attendue).\033[0m\n");
  EXPECT_EQ(rapport().statut, 0);
}

// A log written before the signatures and the closures (chained, 8 fields)
// is read whole; the next event closes its days and is signed.
TEST(ChaineEvenementsAncienne, JournalAncienAccepte) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ASSERT_TRUE(ajouter({client(1)}, J30, ""));
  ASSERT_TRUE(ajouter({client(2)}, J31, ""));
  ASSERT_TRUE(ajouter({client(3)}, J31, ""));
  // What the program wrote before: no closure, no signature.
  Lignes ancien = lignesDe(d.lire("donnee/evenements.txt"));
  ancien.erase(ancien.begin() + 1);  // the closure of the 30th
  rechainer(ancien);
  d.ecrire("donnee/evenements.txt", texteDe(ancien));
  {
    const Rapport r = rapport();
    EXPECT_EQ(r.statut, 0) << r.journal.erreur;
    EXPECT_TRUE(r.journal.sortie.ends_with(
        "Journal des événements intègre : 3 enregistrements, chaîne vérifiée.\n"));
  }
  {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
  }
  ASSERT_TRUE(ajouter({client(4)}, J2));
  const auto lignes = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(lignes.size(), 6u);
  EXPECT_EQ(Champs(lignes[3].begin() + 2, lignes[3].begin() + 6),
            (Champs{"CLOTURE_JOUR", "2026-12-30", "-", "1 événements"}));
  EXPECT_EQ(Champs(lignes[4].begin() + 2, lignes[4].begin() + 6),
            (Champs{"CLOTURE_JOUR", "2026-12-31", "-", "2 événements"}));
  EXPECT_EQ(lignes[5][3], "client 4");
  for (std::size_t i = 0; i < lignes.size(); ++i) EXPECT_EQ(lignes[i].size(), i < 3 ? 8u : 9u);
  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  const Rapport r = rapport({.empreinteCle = cle.empreinte()});
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_TRUE(r.journal.sortie.ends_with(
      "Clôtures du jour : 2.\nÉvénements signés : 3, vérifiés avec la clé d'empreinte " +
      cle.empreinte() +
      ".\nJournal des événements intègre : 6 enregistrements, chaîne vérifiée.\n"))
      << r.journal.sortie;
}

// The sales journal's anchors likewise: several, any record's prefix.
TEST(AncresDuJournal, PlusieursEtNImporteQuelEnregistrement) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ConsoleMemoire cm("");
  ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, Panier{}, J30, sansAttente));
  ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, Panier{}, J31, sansAttente));
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 3u);  // a sale, the closure of the 30th, a sale
  const std::string a1 = essai::empreinte(lignes[0]).substr(0, 16);
  const std::string a3 = essai::empreinte(lignes[2]).substr(0, 40);
  const essai::Rapport r = essai::rapport({.ancres = {a3, a1}});
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_TRUE(r.journal.sortie.ends_with("Ancre " + a3 + " trouvée : enregistrement 3.\nAncre " +
                                         a1 + " trouvée : enregistrement 1.\n"))
      << r.journal.sortie;
  const std::string absente = std::string(16, 'f');
  const essai::Rapport manque = essai::rapport({.ancres = {a1, absente}});
  EXPECT_EQ(manque.statut, 1);
  EXPECT_EQ(manque.journal.erreur, "\033[31mERREUR : Ancre " + absente +
                                       " absente du journal : il a été coupé avant elle ou "
                                       "réécrit.\033[0m\n");
}

}  // namespace
