// SPDX-License-Identifier: GPL-3.0-or-later
// `drive --rapport-z` and `drive --rapport-x` through the real binary: a day
// of real checkouts over two rates (the pot spent, a refusal, a correction),
// its X while it runs, its Z once closed; the Z's figures against the sum of
// the day's receipts as `drive --ticket` prints them; the copies counted in
// the events log; every way it fails.

#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/ticket.h"
#include "support/dossier.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;

const std::string USAGE = "Essayez « drive --help ».\n";

// Customer 2 (pot 12.50) buys 2 Lait (5.5 %) and a Vin rouge (20 %), 10.00
// of it from the pot; customer 3's cart is too heavy for the vehicle
// (refused), then buys 2 Café (10 %) and a Lait; sale 1 is corrected by a
// Lait and the Vin rouge.
struct Journee : DossierDonnees {
  Journee() {
    ecrire("donnee/articles.txt",
           "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n"
           "\t 3\t 500.00\t 900.00\t 5.00\n\t 4\t 0.25\t 0.30\t 4.80\n");
    ecrire("donnee/libelles.txt", "1\t5.5\tLait\n2\t20\tVin rouge\n3\t10\tFonte\n4\t10\tCafé\n");
    ecrire("donnee/client.txt", "2 12.50 0\n3 0.00 0\n");
    ecrire("donnee/mdp.txt", "sdwurq 3");
    ecrire("donnee/boutique.txt",
           "nom = Drive des Lilas\nadresse = 1 rue des Lilas\nsiret = 12345678900012\n");
    for (const char* saisie :
         {"2\n2\n0\n1000\n1000\n3\n1\n2\n3\n2\n1\n9\n1\n10\n", "2\n3\n0\n100\n100\n3\n3\n1\n9\n",
          "2\n3\n0\n1000\n1000\n3\n4\n2\n3\n1\n1\n9\n0\n"}) {
      const essai::Issue r = drive({}, saisie);
      EXPECT_EQ(r.statut, 0) << r.erreur;
    }
    const essai::Issue correction = drive({"--corriger=1"}, "patron\n0\n1\n1\n");
    EXPECT_EQ(correction.statut, 0) << correction.erreur;
  }
  essai::Issue drive(std::vector<std::string> arguments, std::string saisie = "",
                     std::string sortieVers = "") const {
    return essai::lancerProgramme({.dossier = racine(),
                                   .arguments = std::move(arguments),
                                   .saisie = std::move(saisie),
                                   .fluxSepares = true,
                                   .sortieVers = std::move(sortieVers),
                                   .delaiMaxSecondes = 60});
  }
  // The records' kinds and the day of the first.
  std::vector<std::vector<std::string>> enregistrements() const {
    return essai::champsDuJournal(lire(CHEMIN_JOURNAL));
  }
  std::string jour() const { return enregistrements().front()[1].substr(0, 10); }
  // A record the next day closes this one, as the next day's first sale does.
  static void clore() {
    essai::ConsoleMemoire cm("");
    ASSERT_TRUE(
        ajouter_vente(cm.console, Vente{.numeroClient = 3}, Panier{}, std::time(nullptr) + 86400));
  }
  // The events log's RAPPORT_Z_IMPRIME lines: object and value after.
  std::vector<std::pair<std::string, std::string>> impressionsZ() const {
    std::vector<std::pair<std::string, std::string>> r;
    if (!existe(CHEMIN_EVENEMENTS)) return r;
    for (const auto& champs : essai::champsDuJournal(lire(CHEMIN_EVENEMENTS))) {
      if (champs.size() == CHAMPS_EVENEMENT && champs[2] == "RAPPORT_Z_IMPRIME") {
        r.emplace_back(champs[3], champs[5]);
      }
    }
    return r;
  }
};

std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> r;
  std::istringstream flux(texte);
  for (std::string l; std::getline(flux, l);) r.push_back(l);
  return r;
}

// "-12,50" in cents.
long long centimes(std::string texte) {
  const bool negatif = texte.starts_with('-');
  if (negatif) texte.erase(0, 1);
  const std::size_t virgule = texte.find(',');
  long long c = std::stoll(texte.substr(0, virgule)) * 100;
  if (virgule != std::string::npos) c += std::stoll(texte.substr(virgule + 1));
  return negatif ? -c : c;
}

// The amount at the end of the first line that begins with `libelle`
// followed by blanks (0 when none).
long long montant(const std::vector<std::string>& texte, const std::string& libelle) {
  for (const std::string& l : texte) {
    if (l.starts_with(libelle + "  ")) {
      std::string fin = l.substr(l.find_last_of(' ') + 1);
      if (fin == "€") {
        const std::string avant = l.substr(0, l.size() - std::string(" €").size());
        fin = avant.substr(avant.find_last_of(' ') + 1);
      }
      return centimes(fin);
    }
  }
  return 0;
}

struct Taux {
  long long ht = 0;
  long long tva = 0;
  long long ttc = 0;
  bool operator==(const Taux&) const = default;
};
using TableTaux = std::map<std::string, Taux>;

// The first table per rate of a printed text, its total row left out.
TableTaux table_taux(const std::vector<std::string>& texte) {
  TableTaux t;
  bool dedans = false;
  for (const std::string& l : texte) {
    if (l.starts_with("Taux ")) {
      dedans = true;
      continue;
    }
    if (!dedans) continue;
    if (l.starts_with("---")) break;
    std::istringstream flux(l);
    std::string taux;
    std::string ht;
    std::string tva;
    std::string ttc;
    flux >> taux >> ht >> tva >> ttc;
    if (taux == "Total") continue;
    t[taux] = {centimes(ht), centimes(tva), centimes(ttc)};
  }
  return t;
}

// What a Z or an X prints from its counts to its footer: their figures.
std::string chiffres(const std::string& rapport) {
  const std::size_t debut = rapport.find("\nVentes  ");
  const std::size_t fin = rapport.rfind("\n---");
  return rapport.substr(debut, fin - debut);
}

TEST(ProgrammeRapportZ, LeXPuisLeZEgalALaSommeDesTickets) {
  Journee j;
  const auto journal = j.enregistrements();
  ASSERT_EQ(journal.size(), 4U);
  const std::string jour = j.jour();
  const std::string evenements = j.lire(CHEMIN_EVENEMENTS);

  // The day in progress: an X, which changes nothing.
  const essai::Issue x = j.drive({"--rapport-x"});
  ASSERT_EQ(x.statut, 0) << x.erreur;
  EXPECT_EQ(x.erreur, "");
  EXPECT_NE(x.sortie.find("RAPPORT X\n"), std::string::npos) << x.sortie;
  EXPECT_NE(x.sortie.find("\nDernier enregistrement n° 4\n"), std::string::npos) << x.sortie;
  EXPECT_EQ(j.lire(CHEMIN_EVENEMENTS), evenements);
  EXPECT_EQ(j.enregistrements(), journal);
  // Not closed yet.
  const essai::Issue pasClose = j.drive({"--rapport-z=" + jour});
  EXPECT_EQ(pasClose.statut, 1);
  EXPECT_EQ(pasClose.sortie, "");
  EXPECT_EQ(pasClose.erreur, "drive: la journée du " + jour +
                                 " n'est pas encore close ; pour la journée en cours : drive "
                                 "--rapport-x\n");

  Journee::clore();
  const essai::Issue z = j.drive({"--rapport-z=" + jour});
  ASSERT_EQ(z.statut, 0) << z.erreur;
  EXPECT_EQ(z.erreur, "");
  EXPECT_NE(z.sortie.find("RAPPORT Z\n"), std::string::npos) << z.sortie;
  EXPECT_EQ(z.sortie.find("DUPLICATA"), std::string::npos);
  // The X said what the closure says.
  EXPECT_EQ(chiffres(x.sortie), chiffres(z.sortie));
  // The closure's number and anchor.
  for (const auto& champs : j.enregistrements()) {
    if (champs[2] != "CLOTURE_JOUR") continue;
    EXPECT_EQ(champs[3], jour);
    EXPECT_NE(z.sortie.find("\nClôture n° " + champs[0] + "\n"), std::string::npos);
    EXPECT_NE(z.sortie.find("Empreinte " + essai::empreinte(champs).substr(0, 16) + "\n"),
              std::string::npos);
  }

  // Every receipt of the day, printed, summed.
  TableTaux taux;
  long long ventes = 0;
  long long cagnotte = 0;
  long long paye = 0;
  long long creditee = 0;
  int paiements = 0;
  int corrections = 0;
  int refus = 0;
  for (const auto& champs : journal) {
    if (champs[2] == "REFUS") ++refus;
    if (champs[2] != "PAIEMENT" && champs[2] != "CORRECTION") continue;
    ++(champs[2] == "PAIEMENT" ? paiements : corrections);
    const essai::Issue ticket = j.drive({"--ticket=" + champs[0]});
    ASSERT_EQ(ticket.statut, 0) << ticket.erreur;
    const std::vector<std::string> t = lignes(ticket.sortie);
    for (const auto& [un, t1] : table_taux(t)) {
      taux[un].ht += t1.ht;
      taux[un].tva += t1.tva;
      taux[un].ttc += t1.ttc;
    }
    const long long sousTotal = montant(t, "Sous-total");
    ventes += sousTotal != 0 ? sousTotal : montant(t, "TOTAL");
    cagnotte += -montant(t, "Remise cagnotte") + montant(t, "Réglé avec la cagnotte");
    paye += montant(t, "Montant payé");
    creditee += montant(t, "Cagnotte créditée");
  }
  ASSERT_EQ(paiements, 2);
  ASSERT_EQ(corrections, 1);
  ASSERT_EQ(refus, 1);
  const std::vector<std::string> rz = lignes(z.sortie);
  EXPECT_EQ(montant(rz, "Ventes"), paiements * 100);  // a count reads as hundredths
  EXPECT_EQ(montant(rz, "Ventes refusées"), refus * 100);
  EXPECT_EQ(montant(rz, "Corrections"), corrections * 100);
  EXPECT_EQ(taux.size(), 3U);
  EXPECT_EQ(table_taux(rz), taux);
  EXPECT_EQ(montant(rz, "Ventes nettes"), ventes);
  EXPECT_EQ(montant(rz, "  Cagnotte"), cagnotte);
  EXPECT_EQ(montant(rz, "  Autres moyens"), paye);
  EXPECT_EQ(montant(rz, "Cagnotte créditée"), creditee);
  EXPECT_EQ(montant(rz, "Cagnotte dépensée"), cagnotte);
  EXPECT_NE(cagnotte, 0);

  // Copies: marked and counted; a copy to a printer the same.
  const essai::Issue copie = j.drive({"--rapport-z=" + jour, "--largeur=32"});
  ASSERT_EQ(copie.statut, 0) << copie.erreur;
  EXPECT_NE(copie.sortie.find("DUPLICATA 1\n"), std::string::npos) << copie.sortie;
  const essai::Issue escpos =
      j.drive({"--rapport-z=" + jour, "--format=escpos", "--imprimante=lp.bin"});
  ASSERT_EQ(escpos.statut, 0) << escpos.erreur;
  EXPECT_EQ(escpos.sortie, "");
  const std::string octets = j.lire("lp.bin");
  EXPECT_TRUE(octets.starts_with("\x1b@\x1bt\x13")) << octets;
  EXPECT_NE(octets.find("DUPLICATA 2"), std::string::npos);
  EXPECT_TRUE(octets.ends_with(std::string("\x1dV\x42\0", 4)));
  // A write that fails counts nothing.
  const essai::Issue plein = j.drive({"--rapport-z=" + jour}, "", "/dev/full");
  EXPECT_EQ(plein.statut, 1);
  EXPECT_EQ(plein.erreur, "drive: erreur d'écriture : No space left on device\n");
  const std::string objet = "jour " + jour;
  EXPECT_EQ(j.impressionsZ(),
            (std::vector<std::pair<std::string, std::string>>{
                {objet, "original"}, {objet, "duplicata 1"}, {objet, "duplicata 2"}}));
  // The X of the next day (its record of nothing sold, dated later than
  // the clock) starts afresh and keeps the totals.
  const essai::Issue lendemain = j.drive({"--rapport-x"});
  ASSERT_EQ(lendemain.statut, 0) << lendemain.erreur;
  const std::vector<std::string> rx = lignes(lendemain.sortie);
  EXPECT_EQ(montant(rx, "Ventes"), 100);
  EXPECT_EQ(montant(rx, "Ventes nettes"), 0);
  EXPECT_NE(lendemain.sortie.find("Montant des ventes                         " +
                                  texte_montant_ticket(montant(rz, "Montant des ventes"))),
            std::string::npos);
  EXPECT_EQ(j.impressionsZ().size(), 3U);
}

TEST(ProgrammeRapportZ, SansClotureOuJournalAltere) {
  DossierDonnees d;
  const essai::Issue vide = essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = {"--rapport-z=2026-12-22"}, .fluxSepares = true});
  EXPECT_EQ(vide.statut, 1);
  EXPECT_EQ(vide.sortie, "");
  EXPECT_EQ(vide.erreur,
            "drive: aucun enregistrement le 2026-12-22 : cette journée n'a pas de clôture\n");
  // An X of a shop with nothing recorded yet.
  const essai::Issue x = essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = {"--rapport-x", "--largeur=80"}, .fluxSepares = true});
  EXPECT_EQ(x.statut, 0) << x.erreur;
  EXPECT_NE(x.sortie.find("\nAucun enregistrement\n"), std::string::npos) << x.sortie;
  EXPECT_FALSE(d.existe(CHEMIN_EVENEMENTS));

  essai::ConsoleMemoire cm("");
  ASSERT_TRUE(ajouter_vente(cm.console, Vente{.numeroClient = 3, .prix = 5.0f}, Panier{},
                            std::time(nullptr)));
  std::string journal = d.lire(CHEMIN_JOURNAL);
  journal[journal.find("5.00")] = '6';
  d.ecrire(CHEMIN_JOURNAL, journal);
  for (const char* option : {"--rapport-x", "--rapport-z=2026-12-22"}) {
    const essai::Issue r =
        essai::lancerProgramme({.dossier = d.racine(), .arguments = {option}, .fluxSepares = true});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur,
              "drive: journal des ventes altéré à l'enregistrement 1 (empreinte) : aucun rapport "
              "n'est imprimé\n");
  }
  EXPECT_FALSE(d.existe(CHEMIN_EVENEMENTS));
}

TEST(ProgrammeRapportZ, LigneDeCommandeRefusee) {
  DossierDonnees d;
  struct Cas {
    std::vector<std::string> arguments;
    std::string erreur;
  };
  const Cas cas[] = {
      {{"--rapport-z=2026-13-01"}, "drive: date invalide « 2026-13-01 » (AAAA-MM-JJ attendu)\n"},
      {{"--rapport-z"}, "drive: l'option « --rapport-z » demande un argument\n"},
      {{"--rapport-x=1"}, "drive: l'option « --rapport-x » ne prend pas d'argument\n"},
      {{"--rapport-x", "--format=csv"},
       "drive: le format « csv » ne va pas avec « --rapport-x »\n"},
      {{"--rapport-x", "--format=pdf"},
       "drive: format inconnu « pdf » (texte ou escpos attendu)\n"},
      {{"--rapport-x", "--largeur=40"}, "drive: largeur invalide « 40 » (32, 48 ou 80 attendu)\n"},
      {{"--rapport-x", "--ticket=1"},
       "drive: l'option « --rapport-x » ne va pas avec « --ticket »\n"},
      {{"--rapport-z=2026-12-22", "-j"}, "drive: l'option « --rapport-z » ne va pas avec « -j »\n"},
      {{"--rapport-x", "--depuis=2026-12-22"},
       "drive: l'option « --depuis » ne sert qu'avec --journal ou --evenements\n"},
      {{"--rapport-x", "lundi"}, "drive: opérande inattendu « lundi »\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.erreur);
    const essai::Issue r = essai::lancerProgramme(
        {.dossier = d.racine(), .arguments = c.arguments, .fluxSepares = true});
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(r.erreur, c.erreur + USAGE);
  }
}

}  // namespace
