// SPDX-License-Identifier: GPL-3.0-or-later
// Customer sessions and the sales journal: what each checkout leaves in
// donnee/journal.txt, and that the journal never changes a screen.

#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/fichier.h"
#include "app/core_logic/journal.h"
#include "app/interface/accueil.h"
#include "app/rapports/rapports.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::o;
using Champs = std::vector<std::string>;

// 2026-12-22T14:05:09+01:00 in Paris.
constexpr std::time_t QUAND = 1797944709;

const char* const ARTICLES =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 7\t  2.00\t 3.00\t 10.00\n";
const char* const CLIENTS = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";

const std::string ERREUR_JOURNAL =
    "\033[31mERREUR : Le journal des ventes n'a pas pu être écrit.\033[0m\n";

essai::Journal session(const std::string& saisie) {
  ConsoleMemoire cm(saisie);
  HorlogeFixe horloge(QUAND);
  EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
  return cm.resultat();
}

// The first 13 fields of every record, with the sequence and time dropped.
std::vector<Champs> ventes(const DossierDonnees& d) {
  const auto lignes = essai::champsDuJournal(d.lire("donnee/journal.txt"));
  essai::verifierChaine(lignes);
  std::vector<Champs> r;
  for (const auto& l : lignes) {
    EXPECT_EQ(l[1], "2026-12-22T14:05:09+01:00");
    r.emplace_back(l.begin() + 2, l.begin() + 13);
  }
  return r;
}

TEST(JournalSession, ChaquePassageEnCaisseLaisseSonEnregistrement) {
  struct Cas {
    const char* nom;
    std::string saisie;
    std::vector<Champs> attendus;
    std::string clients;  // client.txt afterwards
  };
  const Cas cas[] = {
      {"paiement avec déduction obligatoire",
       "2\n2\n1\n32.5\n100\n100\n3\n7\n5\n9\n1\n17.5\n",
       {{"PAIEMENT", "2", "7*5", "50.00", "15.00", "10.00", "32.50", "12.50", "5.00", "17.50",
         "0.00"}},
       "1 0.00 0\n2 0.00 0\n3 5.00 1\n"},
      {"paiement sans déduction",
       "2\n1\n0\n100\n100\n3\n7\n1\n3\n1\n2\n9\n0\n",
       {{"PAIEMENT", "1", "7*1 1*2", "16.50", "7.00", "5.00", "-", "0.00", "1.65", "0.00", "1.65"}},
       "1 1.65 0\n2 12.50 0\n3 5.00 1\n"},
      {"panier vidé",
       "2\n2\n0\n100\n100\n3\n1\n1\n3\n7\n3\n4\n1\n6\n9\n0\n",
       {{"PAIEMENT", "2", "-", "0.00", "0.00", "0.00", "-", "12.50", "0.00", "0.00", "12.50"}},
       CLIENTS},
      {"paiement sur carte suspendue",
       "2\n3\n0\n100\n100\n3\n7\n1\n9\n",
       {{"PAIEMENT", "3", "7*1", "10.00", "3.00", "2.00", "-", "5.00", "1.00", "0.00", "6.00"}},
       "1 0.00 0\n2 12.50 0\n3 6.00 1\n"},
      {"refus, coffre plein",
       "2\n2\n0\n1\n100\n3\n7\n2\n9\n",
       {{"REFUS", "2", "7*2", "20.00", "6.00", "4.00", "-", "12.50", "0.00", "0.00", "12.50"}},
       CLIENTS},
      {"refus, cagnotte trop petite",
       "2\n1\n1\n5\n100\n100\n3\n7\n1\n9\n",
       {{"REFUS", "1", "7*1", "10.00", "3.00", "2.00", "5.00", "0.00", "0.00", "0.00", "0.00"}},
       CLIENTS},
      {"refus de la déduction obligatoire",
       "2\n2\n1\n32.5\n100\n100\n3\n7\n5\n9\n0\n",
       {{"REFUS", "2", "7*5", "50.00", "15.00", "10.00", "32.50", "12.50", "0.00", "0.00",
         "12.50"}},
       CLIENTS},
      {"fin de la saisie", "2\n2\n0\n100\n100\n3\n7\n1\n9\n1\n", {}, CLIENTS},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::FuseauParis fuseau;
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", CLIENTS);
    const essai::Journal j = session(c.saisie);
    EXPECT_EQ(j.erreur.find("journal"), std::string::npos);
    EXPECT_EQ(d.existe("donnee/journal.txt"), !c.attendus.empty());
    if (!c.attendus.empty()) {
      EXPECT_EQ(ventes(d), c.attendus);
    }
    EXPECT_EQ(d.lire("donnee/client.txt"), c.clients);
  }
}

// Sessions one after another chain onto the same journal.
TEST(JournalSession, SessionsSuccessivesEnchainees) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  session("2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n");
  session("2\n2\n0\n1\n100\n3\n7\n2\n9\n");
  session("2\n1\n0\n100\n100\n3\n1\n2\n9\n1\n1\n");
  const std::vector<Champs> attendus = {
      {"PAIEMENT", "1", "7*1", "10.00", "3.00", "2.00", "-", "0.00", "1.00", "0.00", "1.00"},
      {"REFUS", "2", "7*2", "20.00", "6.00", "4.00", "-", "12.50", "0.00", "0.00", "12.50"},
      {"PAIEMENT", "1", "1*2", "6.50", "4.00", "3.00", "-", "1.00", "0.65", "1.00", "0.65"},
  };
  EXPECT_EQ(ventes(d), attendus);
}

// The customer file cannot be saved (its backup's link leads nowhere): the
// checkout's record stands, and when the customer gives up retrying a second
// one says the pot is not saved. Input ending at the question adds nothing.
TEST(JournalSession, CagnotteNonEnregistree) {
  const Champs paye = {"PAIEMENT", "1",    "7*1",  "10.00", "3.00", "2.00",
                       "-",        "0.00", "1.00", "0.50",  "0.50"};
  Champs perdu = paye;
  perdu[0] = "CAGNOTTE_NON_ENREGISTREE";
  const std::string achat = "2\n1\n0\n100\n100\n3\n7\n1\n9\n1\n0.5\n";
  struct Cas {
    std::string saisie;
    std::vector<Champs> attendus;
  };
  const Cas cas[] = {
      {achat + "1\n0\n", {paye, perdu}},
      {achat + "1\n", {paye}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.saisie);
    essai::FuseauParis fuseau;
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", "1 0.00 0\nzz\n");
    std::filesystem::create_symlink("absent/client.txt", "donnee/client.txt.bak");
    const essai::Journal j = session(c.saisie);
    EXPECT_NE(j.erreur.find("\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n"),
              std::string::npos);
    EXPECT_EQ(j.erreur.find("journal"), std::string::npos);
    EXPECT_EQ(ventes(d), c.attendus);
    EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\nzz\n");
  }
}

// A journal that cannot be written changes no screen: its error comes after
// the checkout's lines and again at the end, and the pots are still saved.
TEST(JournalSession, JournalImpossibleAEcrire) {
  const std::string saisie = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n";
  std::string reference;
  {
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", CLIENTS);
    const essai::Journal j = session(saisie);
    ASSERT_EQ(j.erreur, "");
    reference = j.sortie;
  }
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  std::filesystem::create_directory("donnee/journal.txt");
  const std::string fin = "Au revoir !\n";
  ASSERT_EQ(reference.substr(reference.size() - fin.size()), fin);
  essai::verifier(session(saisie), o(reference.substr(0, reference.size() - fin.size())) +
                                       e(ERREUR_JOURNAL) + o(fin) + e(ERREUR_JOURNAL));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 1.00 0\n2 12.50 0\n3 5.00 1\n");
}

// The journal's error is said before anything the pot's save prints: here the
// copy kept of a register read only in part.
TEST(JournalSession, JournalImpossibleAEcrireAvantLaCopieDuRegistre) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", "1 0.00 0\nzz\n");
  std::filesystem::create_directory("donnee/journal.txt");
  essai::verifier(
      session("2\n1\n0\n100\n100\n9\n0\n"),
      o(std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface client.\n") +
          e("Attention : donnee/client.txt : enregistrement 2 illisible, la suite du fichier est "
            "ignorée.\n") +
          o(std::string(essai::INVITE_NUMERO_CLIENT) + std::string(essai::QUESTION_BUDGET) +
            std::string(essai::INVITES_LIMITES) + std::string(essai::MENU_CLIENT) +
            essai::totauxCaisse("0.00", "", "0.00", "0.00", "0.00") +
            "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : "
            "Payement effectué.\n") +
          e(ERREUR_JOURNAL + "Ancien fichier conservé sous donnee/client.txt.bak\n") +
          o("Au revoir !\n") + e(ERREUR_JOURNAL));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n");
  EXPECT_EQ(d.lire("donnee/client.txt.bak"), "1 0.00 0\nzz\n");
}

// The built program after a crash that left half a line: the next checkout
// moves the half aside, says so after its own lines, and chains on from the
// last complete record, which stays as it was.
TEST(JournalBinaire, ReprendApresUneLigneInterrompue) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  {
    ConsoleMemoire cm("");
    Panier panier;
    ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, panier, QUAND));
  }
  const std::string complet = d.lire("donnee/journal.txt");
  const std::string moitie = complet.substr(0, complet.size() / 2);
  d.ecrire("donnee/journal.txt", complet + moitie);

  const essai::Issue r = essai::lancerProgramme(
      {.dossier = d.racine(), .saisie = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n"});
  EXPECT_EQ(r.statut, 0);
  const std::string fin =
      "Payement effectué.\n"
      "Attention : donnee/journal.txt : dernière ligne incomplète déplacée dans "
      "donnee/journal.txt.partiel.\n"
      "Au revoir !\n";
  ASSERT_GE(r.combine.size(), fin.size());
  EXPECT_EQ(r.combine.substr(r.combine.size() - fin.size()), fin);

  EXPECT_EQ(d.lire("donnee/journal.txt.partiel"), moitie + "\n");
  const std::string journal = d.lire("donnee/journal.txt");
  EXPECT_EQ(journal.substr(0, complet.size()), complet);
  const auto lignes = essai::champsDuJournal(journal);
  // Today is a later day than the fixed clock's: its closure comes first.
  ASSERT_GE(lignes.size(), 3u);
  essai::verifierChaine(lignes);
  EXPECT_EQ(lignes[1][2], "CLOTURE_JOUR");
  EXPECT_EQ(Champs(lignes.back().begin() + 2, lignes.back().begin() + 13),
            (Champs{"PAIEMENT", "1", "7*1", "10.00", "3.00", "2.00", "-", "0.00", "1.00", "0.00",
                    "1.00"}));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 1.00 0\n2 12.50 0\n3 5.00 1\n");
}

// The built program killed at each write, sync and truncation of a checkout
// that repairs an interrupted line: no complete record is lost, the partial
// text is in the journal or beside it, and the next checkout chains on.
TEST(JournalBinaire, TueAChaqueEtapeDeLAjout) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  const std::string achat = "2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n";
  // Where the kills left the journal: untouched, the partial line moved, the
  // new record written.
  int intact = 0;
  int deplace = 0;
  int ecrit = 0;
  for (const char* appel : {"write", "fsync", "ftruncate"}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(appel) + " n°" + std::to_string(n));
      DossierDonnees d;
      d.ecrire("donnee/articles.txt", ARTICLES);
      d.ecrire("donnee/client.txt", CLIENTS);
      {
        ConsoleMemoire cm("");
        ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, Panier{}, QUAND));
      }
      const std::string complet = d.lire("donnee/journal.txt");
      const std::string moitie = complet.substr(0, complet.size() / 2);
      d.ecrire("donnee/journal.txt", complet + moitie);

      essai::Lancement l;
      l.saisie = achat;
      l.devant = {
          "strace", "-qq",
          "-o",     "/dev/null",
          "-e",     std::string("trace=") + appel,
          "-e",     std::string("inject=") + appel + ":signal=KILL:when=" + std::to_string(n)};
      l.dossier = d.racine();
      if (essai::lancerProgramme(l).statut == 0) break;  // past the last call
      ASSERT_LT(n, 100);
      const std::string journal = d.lire("donnee/journal.txt");
      ASSERT_EQ(journal.substr(0, complet.size()), complet);
      if (journal == complet + moitie) {
        ++intact;
      } else {
        EXPECT_EQ(d.lire("donnee/journal.txt.partiel"), moitie + "\n");
        ++(journal == complet ? deplace : ecrit);
      }

      const essai::Issue suite = essai::lancerProgramme({.dossier = d.racine(), .saisie = achat});
      EXPECT_EQ(suite.statut, 0);
      const std::string apres = d.lire("donnee/journal.txt");
      ASSERT_EQ(apres.substr(0, complet.size()), complet);
      ASSERT_EQ(apres.back(), '\n');
      const auto lignes = essai::champsDuJournal(apres);
      essai::verifierChaine(lignes);
      ASSERT_GE(lignes.size(), 2u);
      EXPECT_EQ(lignes.back()[2], "PAIEMENT");
      const std::string partiel = d.lire("donnee/journal.txt.partiel");
      EXPECT_TRUE(partiel == moitie + "\n" || partiel == moitie + "\n" + moitie + "\n") << partiel;
    }
  }
  EXPECT_GT(intact, 0);
  EXPECT_GT(deplace, 0);
  EXPECT_GT(ecrit, 0);
}

// A session stopped by a signal at any read, up to checkout's question,
// records nothing.
TEST(JournalBinaire, SessionArreteeParUnSignalNEnregistreRien) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  int arrets = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("read n°" + std::to_string(n));
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", CLIENTS);
    essai::Lancement l;
    l.saisie = "2\n1\n0\n100\n100\n3\n7\n1\n9\n";  // no answer to the question
    l.devant = {"strace", "-qq",        "-o", "/dev/null",
                "-e",     "trace=read", "-e", "inject=read:signal=TERM:when=" + std::to_string(n)};
    l.dossier = d.racine();
    const essai::Issue r = essai::lancerProgramme(l);
    EXPECT_FALSE(d.existe("donnee/journal.txt"));
    EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
    if (r.statut == 0) break;  // past the last read: the end of input
    ASSERT_LT(n, 100);
    EXPECT_EQ(r.signal, SIGTERM);
    ++arrets;
  }
  EXPECT_GT(arrets, 0);
}

// `drive -C DIR --journal` and its report options on the built program: the
// same bytes as the command run in memory, the exit status, no file touched,
// and it runs while a till session holds the data.
TEST(JournalBinaire, CommandeJournal) {
  essai::FuseauParis fuseau;
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  session("2\n1\n0\n100\n100\n3\n7\n1\n9\n0\n");
  session("2\n2\n0\n1\n100\n3\n7\n2\n9\n");
  const std::string journal = d.lire("donnee/journal.txt");
  ConsoleMemoire tenu("");
  HorlogeFixe horloge;
  StockageTexte ailleurs(tenu.console, horloge);  // a manager session is open
  ASSERT_TRUE(ailleurs.ouvrirSessionResponsable().ok());

  auto enMemoire = [](const OptionsJournal& options) {
    ConsoleMemoire cm("");
    EXPECT_EQ(essai::rapportJournal(cm.console, options), 0);
    return cm.resultat().sortie;
  };
  const std::string csv = enMemoire({.depuis = "2026-12-22", .jusqua = "2026-12-22", .csv = true});
  ASSERT_NE(csv.find("REFUS"), std::string::npos);
  const std::string USAGE = "Essayez « drive --help ».\n";
  struct Cas {
    std::vector<std::string> arguments;
    std::string sortie, erreur;
    int statut;
  };
  const Cas cas[] = {
      {{"--journal"}, enMemoire({}), "", 0},
      {{"-j", "--depuis=2026-12-22", "--jusqu-a=2026-12-22", "--format=csv"}, csv, "", 0},
      {{"--format", "csv", "--jusqu-a", "2026-12-22", "--depuis", "2026-12-22", "-j"}, csv, "", 0},
      {{"-j", "--depuis=2026-12-32"},
       "",
       "drive: date invalide « 2026-12-32 » (AAAA-MM-JJ attendu)\n" + USAGE,
       2},
      {{"-j", "--format=xml"},
       "",
       "drive: format inconnu « xml » (csv ou csv-fr attendu)\n" + USAGE,
       2},
      {{"-j", "--jusqu-a"}, "", "drive: l'option « --jusqu-a » demande un argument\n" + USAGE, 2},
      {{"--journal=oui"}, "", "drive: l'option « --journal » ne prend pas d'argument\n" + USAGE, 2},
      {{"--format=csv"},
       "",
       "drive: l'option « --format » ne sert qu'avec --journal ou --evenements\n" + USAGE,
       2},
      {{"-j", "journal.txt"}, "", "drive: opérande inattendu « journal.txt »\n" + USAGE, 2},
  };
  for (const Cas& c : cas) {
    std::string trace;
    for (const std::string& a : c.arguments) trace += a + " ";
    SCOPED_TRACE(trace);
    std::vector<std::string> arguments = {"-C", d.racine().string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const essai::Issue r =
        essai::lancerProgramme({.dossier = std::filesystem::temp_directory_path(),
                                .arguments = arguments,
                                .environnement = {"TZ=CET-1CEST,M3.5.0,M10.5.0/3"},
                                .saisie = "2\n",
                                .fluxSepares = true});
    EXPECT_EQ(r.sortie, c.sortie);
    EXPECT_EQ(r.erreur, c.erreur);
    EXPECT_EQ(r.statut, c.statut);
  }
  EXPECT_EQ(d.lire("donnee/journal.txt"), journal);
  EXPECT_FALSE(d.existe("donnee/journal.txt.partiel"));

  // An altered journal: status 1, the error on its own stream.
  std::string altere = journal;
  altere.replace(altere.find("\t10.00\t") + 1, 5, "11.00");
  d.ecrire("donnee/journal.txt", altere);
  const essai::Issue r =
      essai::lancerProgramme({.dossier = d.racine(), .arguments = {"-j"}, .fluxSepares = true});
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreur, "\033[31mERREUR : Journal altéré à l'enregistrement 1 (empreinte).\033[0m\n");
}

}  // namespace
