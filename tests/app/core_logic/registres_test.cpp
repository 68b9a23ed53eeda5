// SPDX-License-Identifier: GPL-3.0-or-later
// The records a till keeps: closures with perpetual totals over a fixed clock,
// their signatures and anchors, what the report counts, and the faults of
// amounts, dates and the last line.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "app/rapports/rapports.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::o;
using essai::Rapport;
using essai::rapport;
using Champs = std::vector<std::string>;

// In Paris (UTC+1 in winter): 10:00 and 11:00 on 2026-12-30, 09:00 on
// 2026-12-31, 2027-01-02 and 2027-02-01.
constexpr std::time_t J30 = 1798621200;
constexpr std::time_t J30B = 1798624800;
constexpr std::time_t J31 = 1798704000;
constexpr std::time_t J2 = 1798876800;
constexpr std::time_t F1 = 1801468800;

Vente paiement(int client, float prix, float credits = 0.0f, float deduit = 0.0f) {
  return {.type = TypeVente::Paiement,
          .numeroClient = client,
          .prix = prix,
          .volume = 1.0f,
          .poids = 1.0f,
          .budget = -1.0f,
          .cagnotteInitiale = 0.0f,
          .credits = credits,
          .deduit = deduit,
          .cagnotteFinale = credits - deduit};
}

void sansAttente(int /*secondes*/) {}

// The key the program is given at start (DRIVE_CLE), for the sales below.
ReglagesJournal reglagesEssai;

void vendre(const Vente& v, std::time_t quand, const essai::Attendu& attendu = {}) {
  ConsoleMemoire cm("");
  ASSERT_TRUE(ajouter_vente(cm.console, v, Panier{}, quand, sansAttente, nullptr, reglagesEssai));
  essai::verifier(cm.resultat(), attendu);
}

std::vector<std::string> lignesDe(const std::string& texte) {
  std::vector<std::string> l;
  std::stringstream s(texte);
  for (std::string x; std::getline(s, x);) l.push_back(x);
  return l;
}

void ecrireLignes(const DossierDonnees& d, const std::vector<std::string>& l) {
  std::string t;
  for (const std::string& x : l) t += x + "\n";
  d.ecrire("donnee/journal.txt", t);
}

// Two days of December, a day of January after a day without sales, then
// February: the closures come before each first sale of a new day, day then
// month then year, and the grand total is carried from closure to closure.
void ventesAuxFrontieres() {
  vendre(paiement(1, 10.0f, 1.0f), J30);
  Vente refus = paiement(2, 6.0f);
  refus.type = TypeVente::Refus;
  vendre(refus, J30B);
  vendre(paiement(1, 20.0f, 2.0f, 1.5f), J31);
  vendre(paiement(3, 5.0f), J2);
  vendre(paiement(3, 1.0f), F1);
}

TEST(Clotures, AuxFrontieresDuJourDuMoisEtDeLAnnee) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  ventesAuxFrontieres();
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  essai::verifierChaine(lignes);
  const std::vector<Champs> attendus = {
      {"1", "2026-12-30T10:00:00+01:00", "PAIEMENT"},
      {"2", "2026-12-30T11:00:00+01:00", "REFUS"},
      {"3", "2026-12-31T09:00:00+01:00", "CLOTURE_JOUR", "2026-12-30", "1", "1", "10.00", "1.00",
       "0.00", "10.00"},
      {"4", "2026-12-31T09:00:00+01:00", "PAIEMENT"},
      {"5", "2027-01-02T09:00:00+01:00", "CLOTURE_JOUR", "2026-12-31", "1", "0", "20.00", "2.00",
       "1.50", "30.00"},
      {"6", "2027-01-02T09:00:00+01:00", "CLOTURE_MOIS", "2026-12", "2", "1", "30.00", "3.00",
       "1.50", "30.00"},
      {"7", "2027-01-02T09:00:00+01:00", "CLOTURE_ANNEE", "2026", "2", "1", "30.00", "3.00", "1.50",
       "30.00"},
      {"8", "2027-01-02T09:00:00+01:00", "PAIEMENT"},
      {"9", "2027-02-01T09:00:00+01:00", "CLOTURE_JOUR", "2027-01-02", "1", "0", "5.00", "0.00",
       "0.00", "35.00"},
      {"10", "2027-02-01T09:00:00+01:00", "CLOTURE_MOIS", "2027-01", "1", "0", "5.00", "0.00",
       "0.00", "35.00"},
      {"11", "2027-02-01T09:00:00+01:00", "PAIEMENT"},
  };
  ASSERT_EQ(lignes.size(), attendus.size());
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(Champs(lignes[i].begin(), lignes[i].begin() + static_cast<long>(attendus[i].size())),
              attendus[i]);
    EXPECT_FALSE(essai::signee(lignes[i]));
  }

  const Rapport r = rapport();
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.journal.erreur, "");
  const std::string& s = r.journal.sortie;
  for (const std::string& l : lignesDe(s)) {
    // The table fits 80 columns (é and friends take two bytes, one column).
    std::size_t colonnes = 0;
    for (unsigned char c : l) colonnes += (c & 0xC0) != 0x80 ? 1 : 0;
    if (l.find(" : ") == std::string::npos || l.starts_with(" ")) {
      EXPECT_LE(colonnes, 80u) << l;
    }
  }
  EXPECT_NE(s.find("    7 2027-01-02 09:00 Clôture de l'année 2026, empreinte " +
                   essai::empreinte(lignes[6]).substr(0, 16) +
                   "\n      2 paiements, 1 refus, chiffre d'affaires 30.00, grand total 30.00\n"
                   "      cagnotte créditée 3.00, dépensée 1.50, non signée\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("Grand total perpétuel : 36.00 euros\nClôtures : 6, non signées.\n"
                   "Journal intègre : 11 enregistrements, chaîne vérifiée.\n"),
            std::string::npos)
      << s;
}

// The tamper cases a recomputed chain defeats, and what catches them: a
// signed closure, an anchor kept on paper.
TEST(Clotures, SignaturesEtAncres) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
  }
  reglagesEssai.cle = "cle.pem";
  ventesAuxFrontieres();
  reglagesEssai.cle.clear();
  const std::string origine = d.lire("donnee/journal.txt");
  const auto champs = essai::champsDuJournal(origine);
  for (std::size_t i : {2u, 4u, 5u, 6u, 8u, 9u}) EXPECT_TRUE(essai::signee(champs[i])) << i;
  const std::string ancre = essai::empreinte(champs[9]).substr(0, 16);  // the last closure's

  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  {
    const Rapport r = rapport({.ancres = {ancre}, .empreinteCle = cle.empreinte().substr(0, 16)});
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(r.journal.sortie.find("signature vérifiée"), std::string::npos);
    EXPECT_NE(r.journal.sortie.find("Clôtures signées : 6, vérifiées avec la clé d'empreinte " +
                                    cle.empreinte() + ".\n"),
              std::string::npos);
    EXPECT_NE(r.journal.sortie.find("Ancre " + ancre + " trouvée : enregistrement 10.\n"),
              std::string::npos);
  }

  using Lignes = std::vector<std::string>;
  auto retoucher = [](Lignes& l, std::size_t i, std::size_t champ, const std::string& valeur) {
    Champs c;
    std::stringstream s(l[i]);
    for (std::string x; std::getline(s, x, '\t');) c.push_back(x);
    c[champ] = valeur;
    l[i].clear();
    for (const std::string& x : c) l[i] += (l[i].empty() ? "" : "\t") + x;
  };
  // The sale of 2026-12-31 made 2.00 instead of 20.00, and every closure
  // after it made again to match, unsigned.
  auto refaire = [&](Lignes& l) {
    retoucher(l, 3, 5, "2.00");
    retoucher(l, 4, 6, "2.00");
    for (std::size_t i : {4u, 5u, 6u}) retoucher(l, i, 9, "12.00");
    for (std::size_t i : {5u, 6u}) retoucher(l, i, 6, "12.00");
    retoucher(l, 8, 9, "17.00");
    retoucher(l, 9, 9, "17.00");
    essai::rechainer(l);
  };
  struct Cas {
    const char* nom;
    std::function<void(Lignes&)> changer;
    OptionsJournal options;
    std::string erreur;
  };
  const std::string altere = "\033[31mERREUR : Journal altéré à l'enregistrement ";
  const std::string absente =
      "\033[31mERREUR : Ancre " + ancre +
      " absente du journal : il a été coupé avant elle ou réécrit.\033[0m\n";
  const Cas cas[] = {
      {"une signature contrefaite",
       [&](Lignes& l) {
         // The signature, after the digest.
         const Champs c = essai::champsDuJournal(l[4] + "\n")[0];
         retoucher(l, 4, c.size() - 1, std::string(128, 'a'));
       },
       {},
       altere + "5 (signature invalide).\033[0m\n"},
      {"une signature ôtée",
       [&](Lignes& l) { l[4] = l[4].substr(0, l[4].rfind('\t')); },
       {},
       altere + "5 (clôture non signée après une clôture signée).\033[0m\n"},
      {"une vente refaite, ses clôtures aussi, la chaîne recalculée : l'ancre",
       refaire,
       {.ancres = {ancre}},
       absente},
      {"la même chose : la clé attendue",
       refaire,
       {.empreinteCle = cle.empreinte()},
       altere + "10 (clôture non signée alors que la clé est attendue).\033[0m\n"},
      {"une vente refaite, la chaîne recalculée jusqu'à la fin",
       [&](Lignes& l) {
         retoucher(l, 3, 5, "2.00");
         essai::rechainer(l);
       },
       {},
       altere + "5 (clôture différente des ventes qu'elle clôt).\033[0m\n"},
      {"les derniers enregistrements coupés",
       [](Lignes& l) { l.resize(8); },
       {.ancres = {ancre}},
       absente},
      {"le journal supprimé", [](Lignes& l) { l.clear(); }, {.ancres = {ancre}}, absente},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Lignes l = lignesDe(origine);
    c.changer(l);
    ecrireLignes(d, l);
    const Rapport r = rapport(c.options);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.erreur, c.erreur);
  }

  // Without a key or an anchor, a journal rewritten whole (closures made
  // again, unsigned) verifies: the documents say so.
  Lignes l = lignesDe(origine);
  refaire(l);
  ecrireLignes(d, l);
  std::filesystem::remove("donnee/journal.pub");
  const Rapport r = rapport();
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("Grand total perpétuel : 18.00 euros\n"), std::string::npos);
}

// A signed journal whose key cannot be read at a new day: the closures owed
// and the sale are recorded unsigned, and the SIGNATURE_ABSENTE written when
// the key comes back names them all, so the journal verifies.
TEST(Clotures, SansLaCleEllesSontEcritesNonSignees) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
  }
  reglagesEssai.cle = "cle.pem";
  vendre(paiement(1, 10.0f), J30);
  vendre(paiement(1, 20.0f), J31);
  reglagesEssai.cle = "absente.pem";
  vendre(paiement(1, 5.0f), J2,
         e("\033[31mERREUR : La clé de signature (DRIVE_CLE) n'a pas pu être lue : les clôtures "
           "et la vente sont enregistrées sans signature.\033[0m\n"));
  reglagesEssai.cle.clear();
  {
    // Until the key is back, the unsigned stretch is the report's fault.
    const Rapport r = rapport();
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.erreur,
              "\033[31mERREUR : Journal altéré à l'enregistrement 4 (enregistrement non signé "
              "après un enregistrement signé, sans SIGNATURE_ABSENTE).\033[0m\n");
  }
  // The key back the same day: the stretch named, the sale signed. The last
  // closure, unsigned but named, passes the key's fingerprint.
  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  reglagesEssai.cle = "cle.pem";
  vendre(paiement(1, 2.0f), J2 + 3600);
  reglagesEssai.cle.clear();
  {
    const Rapport r = rapport({.empreinteCle = cle.empreinte()});
    EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  }
  reglagesEssai.cle = "cle.pem";
  vendre(paiement(1, 1.0f), F1);
  reglagesEssai.cle.clear();
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  Champs genres;
  for (const auto& l : lignes) genres.push_back(l[2] + (essai::signee(l) ? "+" : ""));
  EXPECT_EQ(genres, (Champs{"PAIEMENT+", "CLOTURE_JOUR+", "PAIEMENT+", "CLOTURE_JOUR",
                            "CLOTURE_MOIS", "CLOTURE_ANNEE", "PAIEMENT", "SIGNATURE_ABSENTE+",
                            "PAIEMENT+", "CLOTURE_JOUR+", "CLOTURE_MOIS+", "PAIEMENT+"}));
  EXPECT_EQ(Champs(lignes[7].begin() + 3, lignes[7].begin() + 7),
            (Champs{"4", "7", essai::empreinte(lignes[3]), essai::empreinte(lignes[6])}));
  EXPECT_EQ(rapport().statut, 0);
  EXPECT_EQ(rapport({.empreinteCle = cle.empreinte()}).statut, 0);
}

// A sale whose pot save was given up counts its revenue only; a REPRISE that
// completes it counts the pot's movement once; a REPRISE of a sale never
// given up counts nothing more.
TEST(Rapport, ComptesDesEnregistrementsSeuls) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  const Vente v = paiement(2, 50.0f, 5.0f, 17.5f);
  Vente abandon = v;
  abandon.type = TypeVente::CagnotteNonEnregistree;
  Vente reprise = v;
  reprise.type = TypeVente::Reprise;
  reprise.venteReprise = 1;
  vendre(v, J30);
  vendre(abandon, J30);
  const std::string resume =
      "2026-12-30 : 1 paiement, 0 refus, chiffre d'affaires 50.00 euros, cagnotte créditée 0.00 "
      "euros, cagnotte dépensée 0.00 euros\n";
  EXPECT_NE(rapport().journal.sortie.find(resume), std::string::npos);
  vendre(reprise, J30);
  vendre(v, J30);
  reprise.venteReprise = 4;
  vendre(reprise, J30);  // a crash after the record: the pot was never given up
  const Rapport r = rapport();
  EXPECT_NE(r.journal.sortie.find("2026-12-30 : 2 paiements, 0 refus, chiffre d'affaires 100.00 "
                                  "euros, cagnotte créditée 10.00 euros, cagnotte dépensée 35.00 "
                                  "euros\n"),
            std::string::npos)
      << r.journal.sortie;
  EXPECT_NE(r.journal.sortie.find("    3 2026-12-30 10:00      2 REPRISE       50.00"),
            std::string::npos);
}

// Amounts from any float arithmetic and clocks out of range are written so
// that they read back; sums cannot overflow.
TEST(Rapport, MontantsEtDatesAuxLimites) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  vendre(paiement(1, 3221225472000.0f), J30);
  vendre(paiement(1, 3.0e38f), J30);
  vendre(paiement(1, std::numeric_limits<float>::infinity()), J30);
  const std::string rouge =
      "\033[31mERREUR : L'horloge donne une date hors des années 1970 à 9999 : la vente est datée "
      "du dernier enregistrement.\033[0m\n";
  vendre(paiement(1, 1.0f), 253402300800, e(rouge));          // year 10000
  vendre(paiement(1, 1.0f), -62167219200 - 86400, e(rouge));  // year -1
  vendre(paiement(1, 1.0f), J30 - 3600);                      // the clock went back an hour
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  ASSERT_EQ(lignes.size(), 6u);
  EXPECT_EQ(lignes[0][5], "3221225472000.00");
  EXPECT_EQ(lignes[2][5], "inf");
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(lignes[i][1], "2026-12-30T10:00:00+01:00");
  const Rapport r = rapport();
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("Total : 6 paiements, 0 refus, chiffre d'affaires hors-limites "
                                  "euros"),
            std::string::npos)
      << r.journal.sortie;
  // The clock that went back is in the events log.
  const auto evenements = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(evenements.size(), 1u);
  EXPECT_EQ(Champs(evenements[0].begin() + 2, evenements[0].begin() + 6),
            (Champs{"HORLOGE_RECULEE", "horloge", "2026-12-30T09:00:00+01:00",
                    "2026-12-30T10:00:00+01:00"}));

  // Sums of amounts near the bound do not overflow into a negative revenue.
  Total t;
  Montant m;
  ASSERT_TRUE(lire_montant(std::string(36, '9') + ".99", m));
  for (int i = 0; i < 200; ++i) t.ajouter(m);
  EXPECT_TRUE(t.horsLimites);
  EXPECT_EQ(texte_total(t), "hors-limites");
}

// A last line left by a crash is a warning, not an alteration; a lock held
// elsewhere is waited for a bounded time, then the record fails.
TEST(Journal, LigneIncompleteEtVerrouTenu) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  vendre(paiement(1, 10.0f), J30);
  d.ecrire("donnee/journal.txt", d.lire("donnee/journal.txt") + "2\t2026-12-30T1");
  const Rapport r = rapport();
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.journal.erreur,
            "Attention : donnee/journal.txt : dernière ligne incomplète (14 octets, une écriture "
            "interrompue), déplacée dans donnee/journal.txt.partiel au prochain passage en "
            "caisse.\n");
  EXPECT_NE(r.journal.sortie.find("Journal intègre : 1 enregistrements"), std::string::npos);

  const int autre = ::open("donnee/journal.txt", O_RDONLY);
  ASSERT_GE(autre, 0);
  ASSERT_EQ(::flock(autre, LOCK_SH), 0);
  int attentes = 0;
  static int* compteur = nullptr;
  compteur = &attentes;
  ConsoleMemoire cm("");
  EXPECT_FALSE(
      ajouter_vente(cm.console, paiement(1, 1.0f), Panier{}, J30, [](int ms) { *compteur += ms; }));
  EXPECT_EQ(attentes, ATTENTE_VERROU_MS);
  ::close(autre);
  EXPECT_EQ(d.lire("donnee/journal.txt").back(), '1');  // nothing moved while held
}

TEST(Rapport, CsvFrancais) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  vendre(paiement(1, 10.5f, 1.25f), J30);
  const Rapport r = rapport({.csv = true, .csvFr = true});
  EXPECT_EQ(r.statut, 0);
  const auto l = lignesDe(r.journal.sortie);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_TRUE(l[0].starts_with("\xEF\xBB\xBFsequence;date;type;client;panier;total;"));
  EXPECT_TRUE(
      l[1].starts_with("1;2026-12-30T10:00:00+01:00;PAIEMENT;1;-;10,50;1,00;1,00;;0,00;"
                       "1,25;0,00;1,25;"))
      << l[1];
}

}  // namespace

namespace {

// Lines of every length around the reader's block and its bound, read back
// whole or counted: none is held beyond the bound.
TEST(LecteurLignes, LongueursAutourDesBornes) {
  DossierDonnees d;
  const std::size_t tailles[] = {
      0, 1, (1 << 16) - 1, 1 << 16, (1 << 16) + 1, LIGNE_MAX, LIGNE_MAX + 1, 3 * LIGNE_MAX, 5};
  std::string texte;
  for (std::size_t t : tailles) texte += std::string(t, 'a') + "\n";
  texte += "fin";
  d.ecrire("donnee/lignes.txt", texte);
  const int fd = ::open("donnee/lignes.txt", O_RDONLY);
  ASSERT_GE(fd, 0);
  LecteurLignes lecteur(fd);
  for (std::size_t t : tailles) {
    SCOPED_TRACE(t);
    std::string_view ligne;
    const auto etat = lecteur.suivante(ligne);
    EXPECT_EQ(lecteur.longueur(), t);
    if (t <= LIGNE_MAX) {
      EXPECT_EQ(etat, LecteurLignes::Etat::Ligne);
      EXPECT_EQ(ligne, std::string(t, 'a'));
    } else {
      EXPECT_EQ(etat, LecteurLignes::Etat::TropLongue);
    }
  }
  std::string_view ligne;
  EXPECT_EQ(lecteur.suivante(ligne), LecteurLignes::Etat::Incomplete);
  EXPECT_EQ(ligne, "fin");
  EXPECT_EQ(lecteur.suivante(ligne), LecteurLignes::Etat::Fin);
  ::close(fd);
}

}  // namespace
