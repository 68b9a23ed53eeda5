// SPDX-License-Identifier: GPL-3.0-or-later
// A day closed at the first session after it: the closures a sale would owe
// are written when a customer's or the manager's session opens, with every
// screen what it was; and drive -j requires them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/signature.h"
#include "app/interface/accueil.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;
using Champs = std::vector<std::string>;

// Paris times.
constexpr std::time_t LE_30_DECEMBRE = 1798624800;  // 2026-12-30T11:00:00+01:00
constexpr std::time_t LE_31_DECEMBRE = 1798711200;  // 2026-12-31T11:00:00+01:00
constexpr std::time_t LE_1ER_JANVIER = 1798797600;  // 2027-01-01T11:00:00+01:00

constexpr char ARTICLES[] = "\t 7\t  2.00\t 3.00\t 10.00\n";
constexpr char CLIENTS[] = "1 0.00 0\n2 12.50 0\n";
constexpr char ACHAT[] = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n";
const std::string CLOTURES_NON_SIGNEES =
    "\033[31mERREUR : La clé de signature (DRIVE_CLE) n'a pas pu être lue : les clôtures "
    "sont enregistrées sans signature.\033[0m\n";
constexpr char VENTE_NON_SIGNEE[] =
    "\033[31mERREUR : La clé de signature (DRIVE_CLE) n'a pas pu être lue : la vente est "
    "enregistrée sans signature.\033[0m\n";

essai::Journal session(const std::string& saisie, std::time_t quand, const std::string& cle = {}) {
  essai::ConsoleMemoire cm(saisie);
  HorlogeFixe horloge(quand);
  StockageTexte stockage(cm.console, horloge, ReglagesJournal{.cle = cle});
  EXPECT_EQ(demarrer(cm.console, stockage), 0);
  return cm.resultat();
}

// Each record's kind and period (a sale's customer) and time.
std::vector<Champs> genres(const DossierDonnees& d) {
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  essai::verifierChaine(lignes);
  std::vector<Champs> r;
  for (const auto& l : lignes) r.push_back({l[2], l[3], l[1]});
  return r;
}

void preparer(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
}

// Whatever the session, the first of a day closes the days before it as it
// opens, and its screens are those of the same session with nothing owed.
TEST(CloturesSession, LaPremiereSessionDuJourClotLesJoursDAvant) {
  struct Cas {
    const char* nom;
    std::string saisie;
    bool vente;  // the session records a sale
  };
  const Cas cas[] = {
      {"un client qui achète", ACHAT, true},
      {"un client qui s'arrête au numéro", "2\n", false},
      {"un numéro inconnu", "2\n9\n", false},
      {"le responsable", "1\npatron\n12\n", false},
      {"un mot de passe refusé", "1\nfaux\n", false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::FuseauParis fuseau;
    // The same session on the day of the journal's last record: nothing owed.
    essai::Journal attendu;
    {
      DossierDonnees d;
      preparer(d);
      session(ACHAT, LE_30_DECEMBRE - 3600);
      attendu = session(c.saisie, LE_30_DECEMBRE);
    }
    DossierDonnees d;
    preparer(d);
    session(ACHAT, LE_30_DECEMBRE - 3600);
    const essai::Journal j = session(c.saisie, LE_31_DECEMBRE);
    EXPECT_EQ(j.sortie, attendu.sortie);
    EXPECT_EQ(j.erreur, attendu.erreur);
    EXPECT_TRUE(j.ordre == attendu.ordre) << "the order of the streams differs";
    // A refused password opens no session.
    const bool ouverte = c.saisie != "1\nfaux\n";
    std::vector<Champs> attendus = {{"PAIEMENT", "1", "2026-12-30T10:00:00+01:00"}};
    if (ouverte) attendus.push_back({"CLOTURE_JOUR", "2026-12-30", "2026-12-31T11:00:00+01:00"});
    if (c.vente) attendus.push_back({"PAIEMENT", "1", "2026-12-31T11:00:00+01:00"});
    EXPECT_EQ(genres(d), attendus);
    EXPECT_EQ(essai::rapport().statut, 0);
  }
}

// A new year's first session closes the day, the month and the year; the
// next session of that day owes nothing; the reports write nothing.
TEST(CloturesSession, MoisEtAnneeCloses) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  preparer(d);
  session(ACHAT, LE_31_DECEMBRE);
  const std::string avant = d.lire("donnee/journal.txt");
  ASSERT_EQ(essai::rapport().statut, 0);
  ASSERT_EQ(essai::rapport({.ancres = {"0000000000000000"}}).statut, 1);
  EXPECT_EQ(d.lire("donnee/journal.txt"), avant);
  session("1\npatron\n12\n", LE_1ER_JANVIER);
  session("2\n", LE_1ER_JANVIER + 60);
  const std::string t = "2027-01-01T11:00:00+01:00";
  EXPECT_EQ(genres(d), (std::vector<Champs>{{"PAIEMENT", "1", "2026-12-31T11:00:00+01:00"},
                                            {"CLOTURE_JOUR", "2026-12-31", t},
                                            {"CLOTURE_MOIS", "2026-12", t},
                                            {"CLOTURE_ANNEE", "2026", t}}));
}

// What a session's start leaves to the next sale, saying nothing: a clock put
// back, a line a crash left unfinished, a key that cannot be read (the sale
// says that once, as it always did).
TEST(CloturesSession, LaisseALaVenteCeQuElleDit) {
  essai::FuseauParis fuseau;
  {
    SCOPED_TRACE("horloge qui recule");
    DossierDonnees d;
    preparer(d);
    session(ACHAT, LE_31_DECEMBRE);
    const std::string avant = d.lire("donnee/journal.txt");
    const essai::Journal j = session("2\n", LE_30_DECEMBRE);
    EXPECT_EQ(j.erreur, essai::FIN_SAISIE);
    EXPECT_EQ(d.lire("donnee/journal.txt"), avant);
  }
  {
    SCOPED_TRACE("dernière ligne inachevée");
    DossierDonnees d;
    preparer(d);
    session(ACHAT, LE_30_DECEMBRE);
    const std::string avant = d.lire("donnee/journal.txt") + "7\t2026-12-30T12:00";
    d.ecrire("donnee/journal.txt", avant);
    const essai::Journal j = session("2\n", LE_31_DECEMBRE);
    EXPECT_EQ(j.erreur, essai::FIN_SAISIE);
    EXPECT_EQ(d.lire("donnee/journal.txt"), avant);
    EXPECT_FALSE(d.existe("donnee/journal.txt.partiel"));
  }
  {
    SCOPED_TRACE("clé illisible");
    DossierDonnees d;
    preparer(d);
    {
      essai::ConsoleMemoire cm("");
      ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
    }
    session(ACHAT, LE_30_DECEMBRE - 86400, "cle.pem");
    session(ACHAT, LE_30_DECEMBRE, "cle.pem");
    const std::string avant = d.lire("donnee/journal.txt");
    // The day's first session closes the 30th all the same, unsigned, as a
    // sale would be: a closure that waited would stay missing for ever once
    // the 31st's sale is written.
    const essai::Journal arret = session("2\n", LE_31_DECEMBRE, "absente.pem");
    EXPECT_EQ(arret.erreur, CLOTURES_NON_SIGNEES + std::string(essai::FIN_SAISIE));
    const std::string apres = d.lire("donnee/journal.txt");
    ASSERT_TRUE(apres.starts_with(avant));
    const auto cloture = essai::champsDuJournal(apres.substr(avant.size()));
    ASSERT_EQ(cloture.size(), 1U);
    EXPECT_EQ(cloture[0][2], "CLOTURE_JOUR");
    EXPECT_EQ(cloture[0][3], "2026-12-30");
    EXPECT_FALSE(essai::signee(cloture[0]));
    const essai::Journal achat = session(ACHAT, LE_31_DECEMBRE, "absente.pem");
    EXPECT_EQ(achat.erreur, VENTE_NON_SIGNEE);
    // Until it is named, the unsigned stretch is what the report says.
    const essai::Rapport r = essai::rapport();
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.erreur,
              "\033[31mERREUR : Journal altéré à l'enregistrement 4 (enregistrement non signé "
              "après un enregistrement signé, sans SIGNATURE_ABSENTE).\033[0m\n");
    // The key back, the next day's first session names the unsigned
    // closure and sale, then closes the 31st, signed.
    session("2\n", LE_1ER_JANVIER, "cle.pem");
    const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
    ASSERT_EQ(lignes.size(), 9U);
    EXPECT_EQ(lignes[5][2], "SIGNATURE_ABSENTE");
    EXPECT_EQ(Champs(lignes[5].begin() + 3, lignes[5].begin() + 5), (Champs{"4", "5"}));
    EXPECT_EQ(lignes[6][2], "CLOTURE_JOUR");
    EXPECT_EQ(lignes[6][3], "2026-12-31");
    for (std::size_t i = 5; i < lignes.size(); ++i) EXPECT_TRUE(essai::signee(lignes[i])) << i;
    EXPECT_EQ(essai::rapport().statut, 0);
  }
}

// Record times never go back: a sale dated before the one preceding it, the
// chain recomputed, is an alteration at its record.
TEST(CloturesSession, DatesQuiReculentRefusees) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  preparer(d);
  session(ACHAT, LE_30_DECEMBRE);
  session(ACHAT, LE_30_DECEMBRE + 60);
  std::vector<std::string> lignes;
  for (const auto& l : essai::champsDuJournal(d.lire("donnee/journal.txt"))) {
    std::string ligne;
    for (std::size_t i = 0; i < l.size(); ++i) {
      ligne += (i == 0 ? "" : "\t") +
               (i == 1 && lignes.size() == 1 ? "2026-12-30T10:59:00+01:00" : l[i]);
    }
    lignes.push_back(ligne);
  }
  essai::rechainer(lignes);
  d.ecrire("donnee/journal.txt", lignes[0] + "\n" + lignes[1] + "\n");
  const essai::Rapport r = essai::rapport();
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.journal.erreur,
            "\033[31mERREUR : Journal altéré à l'enregistrement 2 (date antérieure à celle de "
            "l'enregistrement précédent).\033[0m\n");
}

}  // namespace
