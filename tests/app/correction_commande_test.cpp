// SPDX-License-Identifier: GPL-3.0-or-later
// drive --corriger through the real binary: the dialogue, the status, the
// journal's CORRECTION record and the customer's pot afterwards.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dossier.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;

constexpr char INVITE[] = "Entrer le mot de passe responsable : ";
const std::string BIENVENUE(essai::BIENVENUE_RESPONSABLE);
constexpr char REFUSE[] =
    "+--------------------------------------------------+\n"
    "|| \tMot de passe incorrect, Au revoir ! \t||\n"
    "+--------------------------------------------------+\n";
constexpr char VENTE_1[] =
    "Vente n°1 du client 2 :\n"
    "  Lait : 2 x 3.25 €, 0 déjà corrigé(s)\n"
    "  Vin rouge : 1 x 24.90 €, 0 déjà corrigé(s)\n"
    "Corriger toute la vente ? (1 : oui, 0 : non) : ";

// Customer 2 (pot 12.50) bought 2 Lait at 3.25 and 1 Vin rouge at 24.90
// (31.40), paid 10.00 of it with the pot and was credited 3.14: pot 5.64.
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
  // The journal's records, each as its fields from the kind to the pot after.
  std::vector<std::string> enregistrements() const {
    std::vector<std::string> r;
    const std::string j = lire("donnee/journal.txt");
    std::size_t debut = 0;
    while (debut < j.size()) {
      const std::size_t fin = j.find('\n', debut);
      std::string ligne = j.substr(debut, fin - debut);
      // Fields 3 to 13: kind, customer, cart, amounts, pots.
      std::size_t p = 0;
      for (int i = 0; i < 2; ++i) p = ligne.find('\t', p) + 1;
      std::size_t q = p;
      for (int i = 0; i < 11; ++i) q = ligne.find('\t', q) + 1;
      r.push_back(ligne.substr(p, q - p - 1));
      debut = fin + 1;
    }
    return r;
  }
};

constexpr char PAIEMENT[] =
    "PAIEMENT\t2\t1*2 2*1\t31.40\t44.00\t15.00\t-\t12.50\t3.14\t10.00\t5.64";

TEST(ProgrammeCorrection, ToutLaVente) {
  Magasin m;
  const essai::Issue r = m.drive({"--corriger=1"}, "patron\n1\n");
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.sortie, std::string(INVITE) + BIENVENUE + VENTE_1 +
                          "Correction enregistrée : ticket n° 2 (drive --ticket=2).\n"
                          "Cagnotte du client 2 : 12.50 € (avant : 5.64 €).\n");
  EXPECT_EQ(r.erreur, "");
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 12.50 0\n");
  EXPECT_EQ(m.enregistrements(),
            (std::vector<std::string>{
                PAIEMENT,
                "CORRECTION\t2\t1*-2 2*-1\t-31.40\t0.00\t0.00\t-\t5.64\t-3.14\t-10.00\t12.50"}));
  // The events log tells it after the login and the program's version.
  const std::string evenements = m.lire("donnee/evenements.txt");
  EXPECT_NE(evenements.find("\tCORRECTION_ENREGISTREE\tvente 1\t-\tenregistrement 2 montant -31.40 "
                            "client 2 cagnotte 5.64 à 12.50\t"),
            std::string::npos)
      << evenements;
  EXPECT_EQ(m.drive({"--evenements"}).statut, 0);
  // The journal verifies; the receipt names the sale it corrects.
  EXPECT_EQ(m.drive({"--journal"}).statut, 0);
  const essai::Issue ticket = m.drive({"--ticket=2"});
  EXPECT_EQ(ticket.statut, 0) << ticket.erreur;
  EXPECT_NE(ticket.sortie.find("Ce ticket corrige le ticket n° 1\n"), std::string::npos);
  EXPECT_NE(ticket.sortie.find("Vin rouge                  -1 24,90  -24,90  20%\n"),
            std::string::npos)
      << ticket.sortie;
  // The customer's next session keeps the pot given back: the sale before
  // the correction is no unfinished checkout, though the pot is the one it
  // started from.
  const essai::Issue visite = m.drive({}, "2\n2\n0\n1000\n1000\n9\n0\n");
  EXPECT_EQ(visite.statut, 0) << visite.erreur;
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 12.50 0\n");
  for (const std::string& e : m.enregistrements()) EXPECT_FALSE(e.starts_with("REPRISE")) << e;
  // Nothing left to correct.
  const essai::Issue encore = m.drive({"--corriger=1"}, "patron\n");
  EXPECT_EQ(encore.statut, 1);
  EXPECT_EQ(encore.erreur, "drive: la vente n°1 est déjà entièrement corrigée\n");
}

// One Lait of two: its share of the pot spent (207 of 1000 cents over
// 6.50 and 24.90, half of it) comes back, its share of the credits (65 of
// 314, half) goes.
TEST(ProgrammeCorrection, UnePartieDeLaVente) {
  Magasin m;
  const essai::Issue r = m.drive({"--corriger=1"}, "patron\n0\n1\n0\n");
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_EQ(r.sortie, std::string(INVITE) + BIENVENUE + VENTE_1 +
                          "Quantité à reprendre de Lait (0 à 2) : "
                          "Quantité à reprendre de Vin rouge (0 à 1) : "
                          "Correction enregistrée : ticket n° 2 (drive --ticket=2).\n"
                          "Cagnotte du client 2 : 6.35 € (avant : 5.64 €).\n");
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 6.35 0\n");
  EXPECT_EQ(m.enregistrements().back(),
            "CORRECTION\t2\t1*-1\t-3.25\t0.00\t0.00\t-\t5.64\t-0.32\t-1.03\t6.35");
  // The next one knows the first: one Lait left, and more is asked again.
  const essai::Issue r2 = m.drive({"--corriger=1"}, "patron\n0\n2\n1\n0\n");
  EXPECT_EQ(r2.statut, 0) << r2.erreur;
  EXPECT_NE(r2.sortie.find("  Lait : 2 x 3.25 €, 1 déjà corrigé(s)\n"), std::string::npos);
  EXPECT_NE(r2.sortie.find("Quantité à reprendre de Lait (0 à 1) : Quantité à reprendre de Lait "
                           "(0 à 1) : Quantité à reprendre de Vin rouge (0 à 1) : "),
            std::string::npos)
      << r2.sortie;
  // Beyond what is left of the line: refused and asked again.
  EXPECT_EQ(r2.erreur,
            "\033[31mERREUR : Cette quantité dépasse ce qui reste de la ligne vendue.\033[0m\n");
  // The whole line back now: its shares of 207 and 65 cents, to the cent.
  EXPECT_EQ(m.enregistrements().back(),
            "CORRECTION\t2\t1*-1\t-3.25\t0.00\t0.00\t-\t6.35\t-0.33\t-1.04\t7.06");
  EXPECT_EQ(m.drive({"--journal"}).statut, 0);
}

// The pot spent since cannot pay back the credits: refused, nothing changed.
TEST(ProgrammeCorrection, CagnotteNegativeRefusee) {
  Magasin m;
  m.ecrire("donnee/client.txt", "2 0.00 0\n");
  // A second sale that spends none of the pot and credits 2.49.
  const essai::Issue achat = m.drive({}, "2\n2\n0\n1000\n1000\n3\n2\n1\n9\n0\n");
  ASSERT_EQ(achat.statut, 0) << achat.erreur;
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 2.49 0\n");
  m.ecrire("donnee/client.txt", "2 1.00 0\n");
  const std::string avant = m.lire("donnee/journal.txt");
  const essai::Issue r = m.drive({"--corriger=2"}, "patron\n1\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreur,
            "\033[31mERREUR : La correction rendrait la cagnotte du client 2 négative ; rien n'a "
            "été modifié.\033[0m\n");
  EXPECT_EQ(m.lire("donnee/journal.txt"), avant);
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 1.00 0\n");
}

// A customer in session elsewhere: the busy text, nothing changed.
TEST(ProgrammeCorrection, ClientEnSession) {
  Magasin m;
  const std::string avant = m.lire("donnee/journal.txt");
  essai::Processus client({.dossier = m.racine()});
  client.taper("2\n2\n");
  ASSERT_TRUE(client.attendre("budget à ne pas dépasser"));
  const essai::Issue r = m.drive({"--corriger=1"}, "patron\n1\n");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.sortie, std::string(INVITE) + BIENVENUE);
  EXPECT_EQ(r.erreur,
            "\033[31mERREUR : Le client 2 est déjà en session sur un autre poste.\033[0m\n");
  EXPECT_EQ(m.lire("donnee/journal.txt"), avant);
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 5.64 0\n");
  client.finir();
}

TEST(ProgrammeCorrection, MauvaisMotDePasseEtVenteInconnue) {
  Magasin m;
  const std::string avant = m.lire("donnee/journal.txt");
  const essai::Issue refus = m.drive({"--corriger=1"}, "voleur\n1\n");
  EXPECT_EQ(refus.statut, 1);
  EXPECT_EQ(refus.sortie, std::string(INVITE) + REFUSE);
  EXPECT_EQ(refus.erreur, "");
  const essai::Issue inconnue = m.drive({"--corriger=7"}, "patron\n");
  EXPECT_EQ(inconnue.statut, 1);
  EXPECT_EQ(inconnue.sortie, std::string(INVITE) + BIENVENUE);
  EXPECT_EQ(inconnue.erreur, "drive: vente n°7 introuvable\n");
  EXPECT_EQ(m.lire("donnee/journal.txt"), avant);
  EXPECT_EQ(m.lire("donnee/client.txt"), "2 5.64 0\n");
  const essai::Issue ligne = m.drive({"--corriger=x"});
  EXPECT_EQ(ligne.statut, 2);
}

}  // namespace
