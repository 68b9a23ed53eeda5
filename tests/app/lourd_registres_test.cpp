// SPDX-License-Identifier: GPL-3.0-or-later
// The records at sizes no shop reaches in a day, on the built program: a
// last line of a gigabyte left by a crash, a report of a million records,
// both in flat memory.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::verifierMemoire;

constexpr long long GIGA = 1LL << 30;
// The program (appended by lancerProgramme) run as `drive -j` showing no day.
const std::vector<std::string> RAPPORT = {"sh", "-c", "TZ=UTC exec \"$0\" -j --depuis=2099-01-01"};

// The records of `nombre` payments of one day, written as they are made, so
// that the test process stays small (the program's peak counts it).
void ecrireJournal(const char* chemin, int nombre) {
  std::FILE* f = std::fopen(chemin, "w");
  ASSERT_NE(f, nullptr);
  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  std::string precedente(EMPREINTE_INITIALE);
  const Vente vente{.numeroClient = 1, .prix = 12.5f, .credits = 1.25f, .cagnotteFinale = 1.25f};
  for (int i = 1; i <= nombre; ++i) {
    ASSERT_TRUE(formater_enregistrement(calcul, i, 1798621200 + i / 100, vente, Panier{},
                                        precedente, ligne, empreinte));
    std::fputs(ligne.c_str(), f);
    precedente.assign(empreinte.data(), empreinte.size());
  }
  ASSERT_EQ(std::fclose(f), 0);
}

TEST(LourdJournal, RapportDUnMillionDEnregistrementsEnMemoireBornee) {
  essai::DossierDonnees d;
  ecrireJournal("donnee/journal.txt", 1'000'000);
  // The whole chain is checked; only the summary is printed (no day chosen).
  essai::Lancement rapport;
  rapport.devant = RAPPORT;
  rapport.dossier = d.racine();
  const essai::Issue r = essai::lancerProgramme(rapport);
  EXPECT_EQ(r.statut, 0) << r.combine.substr(0, 500);
  EXPECT_NE(r.combine.find("Grand total perpétuel : 12500000.00 euros\n"
                           "Journal intègre : 1000000 enregistrements, chaîne vérifiée.\n"),
            std::string::npos)
      << r.combine.substr(0, 500);
  verifierMemoire(r);
}

// A crash left a last line of a gigabyte: the report warns and checks the
// rest; the next checkout moves the line aside piece by piece and records
// its sale; neither holds the line in memory.
TEST(LourdJournal, LigneIncompleteDUnGigaOctet) {
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 7\t  1.00\t 1.00\t 10.00\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  ecrireJournal("donnee/journal.txt", 3);
  const std::string debut = d.lire("donnee/journal.txt");
  {
    const int fd = ::open("donnee/journal.txt", O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::string bloc(1 << 20, 'x');
    for (long long n = 0; n < GIGA; n += static_cast<long long>(bloc.size())) {
      ASSERT_EQ(::write(fd, bloc.data(), bloc.size()), static_cast<ssize_t>(bloc.size()));
    }
    ASSERT_EQ(::close(fd), 0);
  }
  essai::Lancement rapport;
  rapport.devant = RAPPORT;
  rapport.dossier = d.racine();
  const essai::Issue r = essai::lancerProgramme(rapport);
  EXPECT_EQ(r.statut, 0);
  EXPECT_NE(r.combine.find("Journal intègre : 3 enregistrements, chaîne vérifiée.\n"
                           "Attention : donnee/journal.txt : dernière ligne incomplète "
                           "(1073741824 octets, une écriture interrompue), déplacée dans "
                           "donnee/journal.txt.partiel au prochain passage en caisse.\n"),
            std::string::npos)
      << r.combine.substr(0, 500);
  verifierMemoire(r);

  essai::Lancement achat;
  achat.saisie = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n";
  achat.dossier = d.racine();
  const essai::Issue c = essai::lancerProgramme(achat);
  EXPECT_EQ(c.statut, 0);
  EXPECT_NE(c.combine.find("Attention : donnee/journal.txt : dernière ligne incomplète déplacée "
                           "dans donnee/journal.txt.partiel.\n"),
            std::string::npos);
  verifierMemoire(c);
  struct stat st {};
  ASSERT_EQ(::stat("donnee/journal.txt.partiel", &st), 0);
  EXPECT_EQ(st.st_size, GIGA + 1);
  const std::string journal = d.lire("donnee/journal.txt");
  EXPECT_EQ(journal.substr(0, debut.size()), debut);
  const auto lignes = essai::champsDuJournal(journal);
  essai::verifierChaine(lignes);
  EXPECT_EQ(lignes.back()[2], "PAIEMENT");
}

// Another process holding the journal's lock is waited for 10 seconds, no
// more. Shared, the session's start reads the journal; its checkout then
// gives the journal's failure text and the sale goes on (the pot is saved).
// Exclusive, the start cannot tell whether the customer's last sale reached
// the register: the session stops as when the data is busy, nothing
// modified, and the next one completes that sale.
TEST(LourdVerrou, JournalTenuAilleurs) {
  const std::string erreur =
      "\033[31mERREUR : Le journal des ventes n'a pas pu être écrit.\033[0m\n";
  const std::string achat = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n";
  const struct {
    const char* nom;
    int verrou;
    std::string registre;  // the recorded sale's pot in it, or the one before
    std::string texte;
    std::string apres;
  } cas[] = {
      {"partagé", LOCK_SH, "1 1.25 0\n", erreur + "Au revoir !\n" + erreur, "1 2.25 0\n"},
      {"exclusif", LOCK_EX, "1 0.00 0\n",
       "Veuillez saisir votre numéro de client : Les données sont utilisées par une autre session. "
       "Réessayez plus tard.\n",
       "1 0.00 0\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::DossierDonnees d;
    d.ecrire("donnee/articles.txt", "\t 7\t  1.00\t 1.00\t 10.00\n");
    d.ecrire("donnee/client.txt", c.registre);
    ecrireJournal("donnee/journal.txt", 1);
    const std::string avant = d.lire("donnee/journal.txt");
    const int fd = ::open("donnee/journal.txt", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, c.verrou), 0);
    essai::Lancement lancement;
    lancement.saisie = achat;
    lancement.dossier = d.racine();
    const essai::Issue r = essai::lancerProgramme(lancement);
    ::close(fd);
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(r.combine.find(c.texte), std::string::npos) << r.combine;
    EXPECT_EQ(d.lire("donnee/journal.txt"), avant);
    EXPECT_EQ(d.lire("donnee/client.txt"), c.apres);
  }
  // The lock let go, the sale left unfinished is completed.
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 7\t  1.00\t 1.00\t 10.00\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n");
  ecrireJournal("donnee/journal.txt", 1);
  essai::Lancement lancement;
  lancement.saisie = achat;
  lancement.dossier = d.racine();
  const essai::Issue r = essai::lancerProgramme(lancement);
  EXPECT_NE(r.combine.find("Attention : la vente n°1 du client 1 n'avait pas été enregistrée"),
            std::string::npos)
      << r.combine;
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 2.25 0\n");
}

}  // namespace
