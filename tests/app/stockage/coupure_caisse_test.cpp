// SPDX-License-Identifier: GPL-3.0-or-later
// The real program killed at every step of a checkout, and a power cut
// simulated there by dropping what was not synced: the register is always
// a whole one, and after the next session of that customer or of the
// manager every recorded sale's pot is in it, once.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::lireFichier;

const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
const std::string MDP = "sdwurq 3";  // "patron"
// Customer 2 buys ten of article 1 and pays: its pot goes from 12.50 to 15.75.
const std::string ACHAT_2 = "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n";
// Customer 1 buys one: from 0.00 to 0.32.
const std::string ACHAT_1 = "2\n1\n0\n100\n100\n3\n1\n1\n9\n0\n";
const std::string VISITE_1 = "2\n1\n0\n100\n100\n9\n0\n";
const std::string VISITE_2 = "2\n2\n0\n100\n100\n9\n0\n";
const std::string RESPONSABLE = "1\npatron\n12\n";

void ecrire(const fs::path& chemin, const std::string& contenu) {
  std::ofstream(chemin, std::ios::binary | std::ios::trunc) << contenu;
}

// The pot of `client` in a register's text, or "" when it is not there.
std::string cagnotte(const std::string& registre, int client) {
  std::istringstream lignes(registre);
  int numero = 0;
  std::string pot;
  int etat = 0;
  while (lignes >> numero >> pot >> etat) {
    if (numero == client) return pot;
  }
  return "";
}

// What a power cut keeps of the data after the steps the trace shows: the
// journal as of its last completed sync, and client.txt as before when the
// directory was not synced after its last rename.
// True when the register lost its rename.
bool couperLeCourant(const fs::path& donnee, const std::string& trace, std::size_t journalAvant,
                     const std::string& registreAvant) {
  std::istringstream lignes(trace);
  std::size_t journal = journalAvant;
  std::size_t journalDurable = journalAvant;
  bool renommageEnAttente = false;
  const std::string nomJournal = "/donnee/journal.txt>";
  for (std::string l; std::getline(lignes, l);) {
    const bool fini = l.find(") = ") != std::string::npos && l.find(") = ?") == std::string::npos;
    if (!fini) continue;
    const bool surJournal = l.find(nomJournal) != std::string::npos;
    if (l.find(" write(") != std::string::npos && surJournal) {
      journal += std::stoul(l.substr(l.rfind(" = ") + 3));
    } else if (l.find(" fsync(") != std::string::npos && surJournal) {
      journalDurable = journal;
    } else if (l.find(" fsync(") != std::string::npos && l.find("/donnee>)") != std::string::npos) {
      renommageEnAttente = false;
    } else if (l.find("rename") != std::string::npos &&
               l.find("\"donnee/client.txt\")") != std::string::npos) {
      renommageEnAttente = true;
    }
  }
  // A rename cut short by the kill itself counts when it took effect.
  if (trace.find("\"donnee/client.txt\") = ?") != std::string::npos &&
      lireFichier(donnee / "client.txt") != registreAvant) {
    renommageEnAttente = true;
  }
  const std::string texte = lireFichier(donnee / "journal.txt");
  if (texte.size() > journalDurable)
    ecrire(donnee / "journal.txt", texte.substr(0, journalDurable));
  const bool perdu = renommageEnAttente && lireFichier(donnee / "client.txt") != registreAvant;
  if (perdu) ecrire(donnee / "client.txt", registreAvant);
  return perdu;
}

// The last sale (PAIEMENT or REFUS) of each customer in the journal.
std::map<int, std::string> dernieresVentes(const std::string& journal) {
  std::map<int, std::string> r;
  for (const auto& champs : essai::champsDuJournal(journal)) {
    if (essai::vente(champs) && (champs[2] == "PAIEMENT" || champs[2] == "REFUS")) {
      r[std::stoi(champs[3])] = champs[12];
    }
  }
  return r;
}

int reprises(const std::string& journal, int client) {
  int n = 0;
  for (const auto& champs : essai::champsDuJournal(journal)) {
    if (essai::vente(champs) && champs[2] == "REPRISE" && champs[3] == std::to_string(client)) ++n;
  }
  return n;
}

essai::Issue lancer(const fs::path& racine, const std::string& saisie) {
  essai::Lancement l;
  l.saisie = saisie;
  l.dossier = racine;
  return essai::lancerProgramme(l);
}

// After the cut, another customer's session neither completes nor disturbs
// the sale; then the session of that customer, or the manager's, does.
void verifierSuite(const fs::path& racine, bool parLeClient, const std::string& contexte) {
  SCOPED_TRACE(contexte);
  const fs::path donnee = racine / "donnee";
  const std::string registre = lireFichier(donnee / "client.txt");
  // A whole register: the old one, or the new one.
  const std::string pot = cagnotte(registre, 2);
  ASSERT_TRUE(pot == "12.50" || pot == "15.75") << registre;
  ASSERT_EQ(std::count(registre.begin(), registre.end(), '\n'), 3) << registre;
  const std::string journal = lireFichier(donnee / "journal.txt");
  const auto ventes = dernieresVentes(journal);
  const bool vendu = ventes.count(2) == 1;

  const essai::Issue autre = lancer(racine, VISITE_1);
  EXPECT_EQ(autre.combine.find("Attention : la vente"), std::string::npos) << autre.combine;
  EXPECT_EQ(cagnotte(lireFichier(donnee / "client.txt"), 2), cagnotte(registre, 2));

  const essai::Issue suite = lancer(racine, parLeClient ? VISITE_2 : RESPONSABLE);
  EXPECT_EQ(suite.statut, 0);
  const std::string apres = lireFichier(donnee / "client.txt");
  EXPECT_EQ(cagnotte(apres, 2), vendu ? "15.75" : "12.50") << suite.combine;
  EXPECT_LE(reprises(lireFichier(donnee / "journal.txt"), 2), 1);
  // Every customer's last sale is in the register.
  for (const auto& [client, pot] : dernieresVentes(lireFichier(donnee / "journal.txt"))) {
    EXPECT_EQ(cagnotte(apres, client), pot) << "client " << client;
  }
  essai::verifierChaine(essai::champsDuJournal(lireFichier(donnee / "journal.txt")));
  for (const auto& entree : fs::directory_iterator(donnee)) {
    EXPECT_EQ(entree.path().filename().string().find(".ecriture-drive-"), std::string::npos);
  }
}

struct Coupures {
  int tuees = 0;
  int renommagesPerdus = 0;  // power cuts that lost the register's rename
};

// Kills customer 2's checkout at the n-th call of each system call named, for
// every n, with customer 1 paying at another till meanwhile when asked.
Coupures couperPartout(const std::vector<std::string>& appels, bool deuxEnMeme) {
  Coupures coupures;
  for (const std::string& appel : appels) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(appel + " n°" + std::to_string(n));
      DossierDonnees d;
      d.ecrire("donnee/articles.txt", ARTICLES);
      d.ecrire("donnee/client.txt", CLIENTS);
      d.ecrire("donnee/mdp.txt", MDP);
      // A journal already there, as in a shop.
      EXPECT_EQ(lancer(d.racine(), "2\n3\n0\n100\n100\n9\n").statut, 0);
      const std::string registreAvant = d.lire("donnee/client.txt");
      const std::size_t journalAvant = d.lire("donnee/journal.txt").size();
      const fs::path trace = d.racine() / "trace";
      essai::Lancement l;
      l.saisie = ACHAT_2;
      l.devant = {"strace", "-f",
                  "-y",     "-qq",
                  "-o",     trace.string(),
                  "-e",     "trace=" + appel + ",write,fsync,rename,renameat,renameat2",
                  "-e",     "inject=" + appel + ":signal=KILL:when=" + std::to_string(n)};
      std::thread autre;
      if (deuxEnMeme) autre = std::thread([&] { lancer(d.racine(), ACHAT_1); });
      l.dossier = d.racine();
      const essai::Issue r = essai::lancerProgramme(l);
      if (autre.joinable()) autre.join();
      if (r.signal == 0) break;  // past the last call
      EXPECT_LT(n, 400);
      if (n >= 400) break;
      ++coupures.tuees;
      if (deuxEnMeme) {
        // The other till finished its own sale whatever happened here.
        EXPECT_EQ(cagnotte(d.lire("donnee/client.txt"), 1), "0.32");
      }
      // The power cut is modelled from this process's trace alone: not with
      // another till writing too.
      const fs::path copie = d.racine() / "courant-coupe";
      if (!deuxEnMeme) {
        fs::create_directories(copie);
        fs::copy(d.racine() / "donnee", copie / "donnee", fs::copy_options::recursive);
        if (couperLeCourant(copie / "donnee", lireFichier(trace), journalAvant, registreAvant)) {
          ++coupures.renommagesPerdus;
        }
      }
      verifierSuite(d.racine(), n % 2 == 1, "tué");
      if (!deuxEnMeme) verifierSuite(copie, n % 2 == 0, "courant coupé");
    }
  }
  return coupures;
}

// A checkout syncs its record and the register's new content, not the
// directory: the record redoes a lost rename. The register's content is
// written before the record, so that one commit of the disk carries both,
// and renamed only once both are synced. Without a record, the save keeps
// the directory's sync.
TEST(CoupureCaisse, DeuxSynchronisationsParPassage) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  for (const bool journalEcrit : {true, false}) {
    SCOPED_TRACE(journalEcrit ? "journal écrit" : "journal refusé");
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", CLIENTS);
    EXPECT_EQ(lancer(d.racine(), "2\n3\n0\n100\n100\n9\n").statut, 0);
    if (!journalEcrit) {
      fs::rename("donnee/journal.txt", "ailleurs.txt");
      fs::create_symlink("../ailleurs.txt", "donnee/journal.txt");
    }
    const fs::path trace = d.racine() / "trace";
    essai::Lancement l;
    l.saisie = ACHAT_2;
    l.devant = {"strace", "-f",           "-y", "-qq",
                "-o",     trace.string(), "-e", "trace=write,fsync,rename"};
    l.dossier = d.racine();
    EXPECT_EQ(essai::lancerProgramme(l).statut, 0);
    // The steps on the files, as "write journal.txt", "fsync temporaire"...
    std::vector<std::string> etapes;
    std::istringstream lignes(lireFichier(trace));
    for (std::string ligne; std::getline(lignes, ligne);) {
      const std::size_t appel = ligne.find_first_not_of("0123456789 ");
      const std::string nom = ligne.substr(appel, ligne.find('(', appel) - appel);
      if (nom == "rename") {
        etapes.emplace_back("rename");
        continue;
      }
      const std::size_t debut = ligne.find('<') + 1;
      std::string fichier = fs::path(ligne.substr(debut, ligne.find('>') - debut)).filename();
      if (fichier.starts_with("client.txt.ecriture-drive-")) fichier = "temporaire";
      if (fichier == "journal.txt" || fichier == "temporaire" || fichier == "donnee") {
        etapes.push_back(nom);
        etapes.back().append(" ").append(fichier);
      }
    }
    const std::vector<std::string> attendues =
        journalEcrit ? std::vector<std::string>{"write temporaire", "write journal.txt",
                                                "fsync journal.txt", "fsync temporaire", "rename"}
                     : std::vector<std::string>{"write temporaire", "fsync temporaire", "rename",
                                                "fsync donnee"};
    EXPECT_EQ(etapes, attendues) << lireFichier(trace);
    EXPECT_EQ(cagnotte(d.lire("donnee/client.txt"), 2), "15.75");
  }
}

TEST(CoupureCaisse, ChaqueVenteEnregistreeArriveDansLeRegistre) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  const Coupures c = couperPartout({"fsync", "rename", "fcntl"}, false);
  EXPECT_GE(c.tuees, 5);
  // Some cuts lost the rename after the record was synced: redone from it.
  EXPECT_GT(c.renommagesPerdus, 0);
}

TEST(LourdCoupureCaisse, AChaqueAppelEtAvecUneAutreCaisse) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  const std::vector<std::string> appels = {"openat", "write",  "pwrite64", "fsync", "close",
                                           "rename", "fchmod", "fcntl",    "flock"};
  EXPECT_GT(couperPartout(appels, false).tuees, 25);
  EXPECT_GT(couperPartout({"fsync", "rename", "write"}, true).tuees, 5);
}

}  // namespace
