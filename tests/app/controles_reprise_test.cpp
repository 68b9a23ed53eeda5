// SPDX-License-Identifier: GPL-3.0-or-later
// Through the real binary: the journal's report refuses a counter-entry
// beyond its sale; a correction whose pot did not reach the register is
// completed by the next session of that customer, the next correction or
// the manager's start; a pot changed by hand is logged once and warned by
// the report, a pot the manager's acts explain is not.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dossier.h"
#include "support/journal_essai.h"
#include "support/processus.h"

namespace {

using essai::DossierDonnees;

constexpr char FIN_DE_SAISIE[] = "\nFin de la saisie, le programme s'arrête sans enregistrer.\n";

// Customer 2 (pot 12.50) bought 2 Lait at 3.25 and 1 Vin rouge at 24.90,
// paid 10.00 of it with the pot and was credited 3.14: pot 5.64.
struct Magasin : DossierDonnees {
  Magasin() {
    ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n");
    ecrire("donnee/libelles.txt", "1\t5.5\tLait\n2\t20\tVin rouge\n");
    ecrire("donnee/client.txt", "2 12.50 0\n");
    ecrire("donnee/mdp.txt", "sdwurq 3");
    const essai::Issue achat = drive({}, "2\n2\n0\n1000\n1000\n3\n1\n2\n3\n2\n1\n9\n1\n10\n");
    EXPECT_EQ(achat.statut, 0) << achat.erreur;
    EXPECT_EQ(lire("donnee/client.txt"), "2 5.64 0\n");
  }
  essai::Issue drive(std::vector<std::string> arguments, std::string saisie = "") const {
    return essai::lancerProgramme({.dossier = racine(),
                                   .arguments = std::move(arguments),
                                   .saisie = std::move(saisie),
                                   .fluxSepares = true,
                                   .delaiMaxSecondes = 60});
  }
  // A visit that buys nothing.
  essai::Issue visite() const { return drive({}, "2\n2\n0\n1000\n1000\n9\n0\n"); }
  std::vector<std::vector<std::string>> journal() const {
    return essai::champsDuJournal(lire("donnee/journal.txt"));
  }
  // The events of a kind, each as its object, value before and after.
  std::vector<std::string> evenements(const std::string& type) const {
    std::vector<std::string> r;
    for (const auto& e : essai::champsDuJournal(lire("donnee/evenements.txt"))) {
      if (e.size() > 5 && e[2] == type) r.push_back(e[3] + " | " + e[4] + " | " + e[5]);
    }
    return r;
  }
};

// The journal rewritten with its digests made again, as whoever can write
// the file can.
void falsifier(Magasin& m, const std::function<void(std::vector<std::vector<std::string>>&)>& f) {
  auto champs = m.journal();
  f(champs);
  std::vector<std::string> lignes;
  for (const auto& c : champs) {
    std::string l;
    for (std::size_t i = 0; i < c.size(); ++i) l += (i > 0 ? "\t" : "") + c[i];
    lignes.push_back(l);
  }
  essai::rechainer(lignes);
  std::string texte;
  for (const std::string& l : lignes) texte += l + "\n";
  m.ecrire("donnee/journal.txt", texte);
}

// A correction's line: the cart's field, then the first line's reference
// and quantity.
constexpr std::size_t PANIER = 4;
constexpr std::size_t CLIENT = 3;
constexpr std::size_t VENTE_LIEE = 17;
constexpr std::size_t REFERENCE = 19;
constexpr std::size_t QUANTITE = 20;

TEST(ControleCorrections, AucuneCorrectionAuDelaDeSaVente) {
  struct Cas {
    const char* nom;
    std::function<void(std::vector<std::vector<std::string>>&)> falsification;
    std::string erreur;  // empty: the journal is sound
  };
  const std::string au_dela = "correction au-delà de ce que la vente n°1 a vendu";
  const auto altere = [](int n, const std::string& pourquoi) {
    return "\033[31mERREUR : Journal altéré à l'enregistrement " + std::to_string(n) + " (" +
           pourquoi + ").\033[0m\n";
  };
  const std::vector<Cas> cas = {
      {"intact", [](auto&) {}, ""},
      // Two Lait sold, one taken back by each correction: a third is beyond.
      {"cumul",
       [](auto& j) {
         j[2][PANIER] = "1*-2";
         j[2][QUANTITE] = "-2";
       },
       altere(3, au_dela)},
      {"une fois trop",
       [](auto& j) {
         j[1][PANIER] = "1*-3";
         j[1][QUANTITE] = "-3";
       },
       altere(2, au_dela)},
      {"article non vendu",
       [](auto& j) {
         j[1][PANIER] = "3*-1";
         j[1][REFERENCE] = "3";
       },
       altere(2, au_dela)},
      {"quantité ajoutée",
       [](auto& j) {
         j[1][PANIER] = "1*1";
         j[1][QUANTITE] = "1";
       },
       altere(2, au_dela)},
      {"autre client", [](auto& j) { j[2][CLIENT] = "5"; },
       altere(3, "correction de la vente n°1 d'un autre client")},
      {"pas une vente", [](auto& j) { j[2][VENTE_LIEE] = "2"; },
       altere(3, "correction de l'enregistrement n°2, qui n'est pas une vente payée")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Magasin m;
    // One Lait back, then the other: each correction within the sale.
    for (int i = 0; i < 2; ++i) {
      const essai::Issue r = m.drive({"--corriger=1"}, "patron\n0\n1\n0\n");
      ASSERT_EQ(r.statut, 0) << r.erreur;
    }
    ASSERT_EQ(m.journal().size(), 3u);
    falsifier(m, c.falsification);
    const essai::Issue j = m.drive({"--journal"});
    EXPECT_EQ(j.statut, c.erreur.empty() ? 0 : 1);
    EXPECT_EQ(j.erreur, c.erreur);
    // The records are listed before the verdict, as for any alteration found at the end.
    EXPECT_NE(j.sortie.find("CORRECTION"), std::string::npos);
  }
}

// The correction is recorded, its pot lost (the register as before it): the
// customer's next session completes it once, logged as a sale's completion.
TEST(RepriseCorrection, ParLaSessionSuivanteDuClient) {
  Magasin m;
  ASSERT_EQ(m.drive({"--corriger=1"}, "patron\n1\n").statut, 0);
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 12.50 0\n");
  m.ecrire("donnee/client.txt", "2 5.64 0\n");

  const essai::Issue v = m.visite();
  EXPECT_EQ(v.statut, 0) << v.erreur;
  EXPECT_EQ(v.erreur,
            "Attention : la correction n°2 du client 2 n'avait pas été enregistrée dans "
            "donnee/client.txt ; c'est fait.\n");
  EXPECT_NE(v.sortie.find("Cagnotte totale : 12.50 euros"), std::string::npos) << v.sortie;
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 12.50 0\n");
  const auto j = m.journal();
  ASSERT_GE(j.size(), 3u);
  EXPECT_EQ(j[2][2], "REPRISE");
  EXPECT_EQ(j[2][4], "#2");
  EXPECT_EQ(m.evenements("VENTE_REPRISE"),
            (std::vector<std::string>{"client 2 | vente n°2 | cagnotte 12.50 état 0"}));

  // Once: the next visit finds it settled.
  const essai::Issue encore = m.visite();
  EXPECT_EQ(encore.erreur, "");
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 12.50 0\n");
  EXPECT_EQ(m.evenements("VENTE_REPRISE").size(), 1u);
  EXPECT_EQ(m.evenements("CAGNOTTE_MODIFIEE_HORS_CAISSE"), std::vector<std::string>{});
  EXPECT_EQ(m.drive({"--journal"}).statut, 0);
}

// The next correction of that customer, and the manager's start, complete it
// too: a correction never starts from the pot before an unfinished one.
TEST(RepriseCorrection, ParLaCorrectionSuivanteEtLeResponsable) {
  Magasin m;
  ASSERT_EQ(m.drive({"--corriger=1"}, "patron\n0\n1\n0\n").statut, 0);
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 6.35 0\n");
  m.ecrire("donnee/client.txt", "2 5.64 0\n");
  const essai::Issue r = m.drive({"--corriger=1"}, "patron\n0\n1\n0\n");
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.erreur,
            "Attention : la correction n°2 du client 2 n'avait pas été enregistrée dans "
            "donnee/client.txt ; c'est fait.\n");
  EXPECT_NE(r.sortie.find("Cagnotte du client 2 : 7.06 € (avant : 6.35 €).\n"), std::string::npos)
      << r.sortie;
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 7.06 0\n");

  // The second correction's pot lost in turn: the manager's start.
  m.ecrire("donnee/client.txt", "2 6.35 0\n");
  const essai::Issue resp = m.drive({}, "1\npatron\n12\n");
  EXPECT_EQ(resp.statut, 0) << resp.erreur;
  EXPECT_EQ(resp.erreur,
            "Attention : la correction n°4 du client 2 n'avait pas été enregistrée dans "
            "donnee/client.txt ; c'est fait.\n");
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 7.06 0\n");
  EXPECT_EQ(m.drive({}, "1\npatron\n12\n").erreur, "");
  EXPECT_EQ(m.drive({"--journal"}).statut, 0);
}

// A pot edited by hand in the register: logged at the customer's next
// session start, once, and warned by the report; the session's screens are
// those of the same pot come by honestly.
TEST(CagnotteHorsCaisse, SignaleeUneFoisEtAvertieParLeRapport) {
  Magasin m;
  Magasin temoin;
  m.ecrire("donnee/client.txt", "2 20.00 0\n");
  temoin.ecrire("donnee/client.txt", "2 20.00 0\n");
  temoin.ecrire("donnee/journal.txt", "");
  // A session cut short at the budget: it records nothing, so the pot still
  // differs from the journal's at the next start.
  const std::string interrompue = "2\n2\n";
  const essai::Issue v = m.drive({}, interrompue);
  const essai::Issue t = temoin.drive({}, interrompue);
  EXPECT_EQ(v.sortie, t.sortie);
  EXPECT_EQ(v.erreur, t.erreur);
  const std::vector<std::string> attendu = {
      "client 2 | cagnotte 5.64 enregistrement n°1 | cagnotte 20.00"};
  EXPECT_EQ(m.evenements("CAGNOTTE_MODIFIEE_HORS_CAISSE"), attendu);
  m.drive({}, interrompue);
  EXPECT_EQ(m.evenements("CAGNOTTE_MODIFIEE_HORS_CAISSE"), attendu);
  // Changed again: told again.
  m.ecrire("donnee/client.txt", "2 30.00 0\n");
  m.drive({}, interrompue);
  EXPECT_EQ(m.evenements("CAGNOTTE_MODIFIEE_HORS_CAISSE"),
            (std::vector<std::string>{attendu[0],
                                      "client 2 | cagnotte 5.64 enregistrement n°1 | cagnotte "
                                      "30.00"}));

  const essai::Issue j = m.drive({"--journal"});
  EXPECT_EQ(j.statut, 0) << j.erreur;
  EXPECT_NE(j.erreur.find("Attention : la cagnotte du client 2 a été modifiée hors caisse : 5.64 "
                          "euros au journal (enregistrement 1), 20.00 euros dans "
                          "donnee/client.txt, constaté le "),
            std::string::npos)
      << j.erreur;
  EXPECT_NE(j.erreur.find("30.00 euros dans donnee/client.txt"), std::string::npos);
  EXPECT_NE(j.sortie.find("Journal intègre : 1 enregistrements, chaîne vérifiée.\n"),
            std::string::npos)
      << j.sortie;
  // The visit that pays settles it: its record names the pot it found.
  EXPECT_EQ(m.visite().statut, 0);
  m.drive({}, interrompue);
  EXPECT_EQ(m.evenements("CAGNOTTE_MODIFIEE_HORS_CAISSE").size(), 2u);
}

// The manager gives the number to a new customer (pot 0.00): the journal's
// pot is the former customer's, and nothing is flagged. A correction moves
// the pot by a record: nothing either.
TEST(CagnotteHorsCaisse, ActesDuResponsableNonSignales) {
  Magasin m;
  const essai::Issue resp = m.drive({}, "1\npatron\n10\n2\n0\n8\n2\n12\n");
  ASSERT_EQ(resp.statut, 0) << resp.erreur;
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 0.00 0\n");
  EXPECT_EQ(m.drive({}, "2\n2\n").erreur, FIN_DE_SAISIE);
  EXPECT_EQ(m.evenements("CAGNOTTE_MODIFIEE_HORS_CAISSE"), std::vector<std::string>{});

  Magasin c;
  ASSERT_EQ(c.drive({"--corriger=1"}, "patron\n1\n").statut, 0);
  EXPECT_EQ(c.drive({}, "2\n2\n").erreur, FIN_DE_SAISIE);
  EXPECT_EQ(c.evenements("CAGNOTTE_MODIFIEE_HORS_CAISSE"), std::vector<std::string>{});
  EXPECT_EQ(c.drive({"--journal"}).erreur, "");
}

}  // namespace
