// SPDX-License-Identifier: GPL-3.0-or-later
// The real program at the edges: files it cannot read, a lock it cannot
// take, closed outputs, size limits, failed saves, interrupted saves, and
// input without end.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/processus.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierDonnees;
using essai::Issue;
using essai::Lancement;
using essai::lireFichier;

// Starts the real program on a small data directory that has been damaged or restricted in one
// way, feeds it a scripted session, and compares the transcript and the files left behind. The
// scratch directory must exist first, because the tests and the state snapshot use paths relative
// to it. The usual order is base data, then the obstacle, then a snapshot or a launch, then the
// comparison. Launch settings supply what files alone cannot: another account, a closed output, a
// file-size limit, failing system calls under strace, or a block of input repeated thousands of
// times.
const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n";
// Articles and customers are spelled exactly as the program saves them, so loading and saving them
// unchanged gives the same bytes, and any difference in a test comes from the session.
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
const std::string MDP = "sdwurq 3";  // "patron"

// Expected transcripts grow from prefixes: this one stops at the password prompt, and the next
// adds what a right password brings. The input is not echoed, so the program's following text
// comes straight after the prompt.
const std::string RESP = std::string(essai::ECRAN_CHOIX) +
                         "Vous avez choisi l'interface responsable.\n"
                         "Entrer le mot de passe responsable : ";
const std::string BIENVENUE = RESP + std::string(essai::BIENVENUE_RESPONSABLE);
const std::string CLIENT =
    std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface client.\n";
const std::string MENU = std::string(essai::MENU_RESPONSABLE) + "Vous choisissez: ";
const std::string AJOUT_CLIENT = "\t Veuillez entrer le numéro du nouveau client\n";
const std::string AU_REVOIR(essai::AU_REVOIR_RESPONSABLE);
const std::string RESSAYER =
    "Les modifications sont conservées : corrigez le problème, puis choisissez 12 pour "
    "réessayer.\n";
const std::string PROBLEME_MDP = "\t Problème ouverture fichier !\n";

// Expected as the very end of a transcript: no menu and no farewell come after it.
std::string illisible(const std::string& chemin) {
  return "\033[31mERREUR : " + chemin +
         " existe mais ne peut pas être lu ; la session s'arrête sans rien modifier.\033[0m\n";
}
// The cause is the system's own error text, in English within the French sentence.
std::string nonVerrouillable(const std::string& cause) {
  return "\033[31mERREUR : Les données ne peuvent pas être verrouillées (" + cause +
         ") ; la session s'arrête sans rien modifier.\033[0m\n";
}

void ecrireFichier(const fs::path& chemin, const std::string& contenu) {
  std::ofstream(chemin, std::ios::binary | std::ios::trunc) << contenu;
}

// Gives a session that would succeed as it stands. The tests then damage or replace one thing, so
// a refusal can be traced to that thing.
void donneesDeBase(const DossierDonnees& d) {
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", MDP);
}

// What donnee/ holds: each name with its content (regular files) or kind.
using Etat = std::map<std::string, std::string>;
// Taken before and after a run and compared as a whole, so a file added, removed or changed shows
// up, leftovers included. It looks at the top level of donnee only.
Etat etatDonnees() {
  Etat etat;
  for (const auto& entree : fs::directory_iterator("donnee")) {
    const std::string nom = entree.path().filename();
    if (nom == "evenements.txt") continue;  // the manager's acts: checked on their own
    // Describes a link itself instead of following it: a link to itself could not be resolved, and
    // a dead one would look like a missing file.
    const auto statut = fs::symlink_status(entree.path());
    if (fs::is_symlink(statut)) {
      etat[nom] = "-> " + fs::read_symlink(entree.path()).string();
    } else if (fs::is_regular_file(statut)) {
      std::string contenu;
      // A file with no permission bits is recorded as empty without being opened, so the snapshot
      // does not depend on the account that runs the test.
      if (statut.permissions() != fs::perms::none) contenu = lireFichier(entree.path());
      etat[nom] = contenu;
    } else {
      // Directories and FIFOs are recorded by kind alone. Opening a FIFO to read it would block
      // until a writer came.
      etat[nom] = "<" + std::to_string(static_cast<int>(statut.type())) + ">";
    }
  }
  return etat;
}

// ---------------------------------------------------------------- unreadable files

struct CasIllisible {
  const char* nom;
  // Runs inside the scratch directory once the base data is there, and puts the obstacle in place.
  std::function<void()> preparer;
  std::string chemin;
  std::string ligneSysteme;  // the perror line, when an opening failed
  // Set for the case built on permission bits, which would not stop a program running as root.
  bool commeAutre = false;
};

// Both interfaces load the data, so each obstacle is tried with both, in a fresh directory each
// time. An empty system line in the table means the file is refused for its kind, without any
// failed opening being reported.
TEST(Bords, FichierExistantIllisibleArreteLaSessionSansRienModifier) {
  const CasIllisible cas[] = {
      {"sans droits", [] { ::chmod("donnee/client.txt", 0); }, "donnee/client.txt",
       "fopen: Permission denied\n", true},
      {"tube nommé",
       [] {
         fs::remove("donnee/articles.txt");
         ::mkfifo("donnee/articles.txt", 0644);
       },
       "donnee/articles.txt", ""},
      {"dossier",
       [] {
         fs::remove("donnee/client.txt");
         fs::create_directory("donnee/client.txt");
       },
       "donnee/client.txt", ""},
      {"périphérique",
       [] {
         fs::remove("donnee/articles.txt");
         // The device can be opened and reads as empty, so without a check of its kind it would
         // pass for a file with no articles.
         fs::create_symlink("/dev/null", "donnee/articles.txt");
       },
       "donnee/articles.txt", ""},
      {"boucle de liens",
       [] {
         fs::remove("donnee/client.txt");
         // The link points to itself, which gives the error about too many levels.
         fs::create_symlink("client.txt", "donnee/client.txt");
       },
       "donnee/client.txt", "fopen: Too many levels of symbolic links\n"},
  };
  for (const CasIllisible& c : cas) {
    for (const bool responsable : {true, false}) {
      SCOPED_TRACE(std::string(c.nom) + (responsable ? ", responsable" : ", client"));
      DossierDonnees d;
      donneesDeBase(d);
      c.preparer();
      const Etat avant = etatDonnees();
      Lancement l;
      // The input goes on past the loading of the data, up to a save for the manager. The exact
      // transcript shows that none of it was acted on after the refusal.
      l.saisie = responsable ? "1\npatron\n12\n" : "2\n1\n0\n10\n10\n9\n";
      l.commeAutre = c.commeAutre;
      l.dossier = d.racine();
      const Issue r = essai::lancerProgramme(l);
      EXPECT_EQ(r.statut, 0);
      EXPECT_EQ(r.combine,
                (responsable ? BIENVENUE : CLIENT) + c.ligneSysteme + illisible(c.chemin));
      Etat apres = etatDonnees();
      // The session may create its lock file before it finds the obstacle; that is the one
      // difference allowed.
      apres.erase(".verrou");
      EXPECT_EQ(apres, avant);
    }
  }
}

// A link that leads nowhere is a missing file: the session goes on, and the
// save creates the file where the link points.
TEST(Bords, LienMortCompteCommeFichierAbsent) {
  DossierDonnees d;
  donneesDeBase(d);
  fs::remove("donnee/client.txt");
  fs::create_symlink("ailleurs.txt", "donnee/client.txt");
  Lancement l;
  l.saisie = "1\npatron\n12\n";
  l.dossier = d.racine();
  const Issue r = essai::lancerProgramme(l);
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.combine, BIENVENUE + "fopen: No such file or directory\n" + MENU + AU_REVOIR);
  // Renaming a new file over the link would have turned it into a regular file. The save must go
  // through to its target.
  EXPECT_TRUE(fs::is_symlink("donnee/client.txt"));
  // Empty because no customers were loaded, so there were none to write.
  EXPECT_EQ(d.lire("donnee/ailleurs.txt"), "");
}

// A FIFO where the program keeps one of its own files is refused as a
// directory there is, with the same texts, and never hangs a session: not
// the one that meets it while it holds the journal's lock, not the tills
// after it, not the manager's login. A run that hangs is killed and fails.
TEST(Bords, TubeNommeALaPlaceDUnFichierDuProgramme) {
  const std::string erreurJournal =
      "\033[31mERREUR : Le journal des ventes n'a pas pu être écrit.\033[0m\n";
  const struct {
    const char* chemin;
    const char* inacheve;  // a file given an unfinished last line, which goes to `chemin`
    std::string attendu;   // in every customer's transcript
  } cas[] = {
      {"donnee/journal.txt.partiel", "donnee/journal.txt", erreurJournal},
      {"donnee/evenements.txt.partiel", "donnee/evenements.txt", "Payement effectué.\n"},
      {"donnee/evenements.txt", "donnee/journal.txt", "Payement effectué.\n"},
      {"donnee/journal.txt", nullptr, erreurJournal},
      {"donnee/journal.txt.applique", nullptr, "Payement effectué.\n"},
  };
  // The first two are customers and the third is the manager. The loop below relies on that order
  // when it looks for the customer's text at indexes 0 and 1.
  const char* const sessions[] = {
      "2\n2\n0\n100\n100\n3\n1\n2\n9\n0\n",  // the till that meets it first
      "2\n1\n0\n100\n100\n3\n1\n2\n9\n0\n",  // another till afterwards
      "1\npatron\n12\n",
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.chemin);
    // Transcripts from the run with a directory, kept as the reference for the run with a FIFO.
    std::vector<Issue> dansUnDossier;
    // The directory has to come first: the FIFO run compares its session i with entry i of that
    // reference.
    for (const bool tube : {false, true}) {
      DossierDonnees d;
      donneesDeBase(d);
      // The record stops in the middle of its date and has no newline, which makes it an
      // unfinished last line.
      if (c.inacheve != nullptr) d.ecrire(c.inacheve, "1\t2026-12-30T1");
      if (tube) {
        ASSERT_EQ(::mkfifo(c.chemin, 0600), 0);
      } else {
        fs::create_directory(c.chemin);
      }
      for (std::size_t i = 0; i < std::size(sessions); ++i) {
        SCOPED_TRACE(std::string(tube ? "tube, " : "dossier, ") + sessions[i]);
        Lancement l;
        l.saisie = sessions[i];
        // Opening a FIFO that has no one at its other end can block for ever, so a limit turns a
        // hang into a failure.
        l.delaiMaxSecondes = 60;
        l.dossier = d.racine();
        const Issue r = essai::lancerProgramme(l);
        EXPECT_FALSE(r.depasse);
        EXPECT_EQ(r.statut, 0);
        // The sessions follow one another in the same directory, so this message would mean that
        // an earlier one had left the lock held.
        EXPECT_EQ(r.combine.find("Les données sont utilisées par une autre session"),
                  std::string::npos);
        if (i < 2) {
          EXPECT_NE(r.combine.find(c.attendu), std::string::npos) << r.combine;
        }
        if (tube) {
          EXPECT_EQ(r.combine, dansUnDossier[i].combine);
        } else {
          dansUnDossier.push_back(r);
        }
      }
      struct stat st {};
      // The obstacle must still be there and of the same kind: the program neither removed it nor
      // put a file in its place.
      ASSERT_EQ(::lstat(c.chemin, &st), 0);
      EXPECT_TRUE(tube ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
      // Both sales were credited whatever the obstacle: customer 2 goes from 12.50 to 13.15 and
      // customer 1 from 0.00 to 0.65, the same 0.65 for each.
      EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.65 0\n2 13.15 0\n3 5.00 1\n");
    }
  }
}

// ---------------------------------------------------------------- the lock

TEST(Bords, SansVerrouPasDeSession) {
  const struct {
    const char* nom;
    std::function<void()> preparer;
    // For the link, this is the error that open gives when it is told not to follow links. The
    // link here is a single step and no loop, so the text shows that it is refused as a link.
    std::string cause;
    bool commeAutre;
  } cas[] = {
      {"verrou qui est un dossier", [] { fs::create_directory("donnee/.verrou"); },
       "Is a directory", false},
      {"verrou qui est un lien", [] { fs::create_symlink("ailleurs", "donnee/.verrou"); },
       "Too many levels of symbolic links", false},
      {"dossier en lecture seule", [] { ::chmod("donnee", 0555); }, "Permission denied", true},
  };
  for (const auto& c : cas) {
    for (const bool responsable : {true, false}) {
      SCOPED_TRACE(std::string(c.nom) + (responsable ? ", responsable" : ", client"));
      DossierDonnees d;
      donneesDeBase(d);
      c.preparer();
      const Etat avant = etatDonnees();
      Lancement l;
      // The manager's input adds customer 7 and saves, which would change client.txt if the
      // session went on without the lock.
      l.saisie = responsable ? "1\npatron\n8\n7\n12\n" : "2\n1\n0\n10\n10\n9\n";
      l.commeAutre = c.commeAutre;
      l.dossier = d.racine();
      const Issue r = essai::lancerProgramme(l);
      EXPECT_EQ(r.statut, 0);
      // The refusal comes after the password and before the menu, so the lock is required before
      // any choice can be made.
      EXPECT_EQ(r.combine, (responsable ? BIENVENUE : CLIENT) + nonVerrouillable(c.cause));
      // Nothing is set aside here, unlike in the test of unreadable files: the lock's place is
      // either taken by the obstacle, which must survive, or cannot be written at all.
      EXPECT_EQ(etatDonnees(), avant);
    }
  }
}

// The lock file is private and stays: a waiting session never locks a file
// that was replaced under it.
TEST(Bords, FichierDeVerrouPriveEtConserve) {
  DossierDonnees d;
  donneesDeBase(d);
  ::umask(022);
  Lancement l;
  l.saisie = "1\npatron\n12\n";
  l.dossier = d.racine();
  EXPECT_EQ(essai::lancerProgramme(l).combine, BIENVENUE + MENU + AU_REVOIR);
  struct stat st {};
  ASSERT_EQ(::lstat("donnee/.verrou", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // With the umask of 022 set above, a file created with the common mode 0666 would end up as
  // 0644. Mode 0600 therefore has to come from the program.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The file stays empty: it exists to be locked, not to hold anything.
  EXPECT_EQ(st.st_size, 0);
}

// ---------------------------------------------------------------- outputs and limits

TEST(Bords, SortieFermeeLaSessionEnregistreQuandMeme) {
  DossierDonnees d;
  donneesDeBase(d);
  Lancement l;
  l.saisie = "1\npatron\n8\n7\n12\n";
  l.sortieFermee = true;
  l.dossier = d.racine();
  const Issue r = essai::lancerProgramme(l);
  // By default, writing to a pipe with no reader ends a process by a signal, which would lose the
  // save that comes at the end of the session.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.statut, 0);
  // With no output left to compare, the file is the evidence: choice 8 added customer 7 and choice
  // 12 saved it.
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS + "7 0.00 0\n");
}

// A file-size limit fails the save like a full disk: nothing is lost, nothing
// is left behind, and the manager may try again.
TEST(Bords, LimiteDeTailleEchecDeSauvegardeOrdinaire) {
  DossierDonnees d;
  donneesDeBase(d);
  Lancement l;
  // Choice 12 is given twice, so the save fails, the menu returns, and the save fails again in the
  // same way.
  l.saisie = "1\npatron\n8\n7\n12\n12\n";
  // Less than one line of the articles, which takes 23 bytes, so the write fails within the first
  // record.
  l.limiteFichier = 16;
  l.dossier = d.racine();
  const Issue r = essai::lancerProgramme(l);
  // Going over a file-size limit raises SIGXFSZ, which by default ends the process. The write has
  // to fail as an ordinary error instead.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.statut, 0);
  const std::string echec =
      "\n Problème ouverture ficher\nfopen: File too large\n"
      "Sauvegarde des articles non effectuée.\nSauvegarde des clients non effectuée.\n" +
      RESSAYER + MENU;
  EXPECT_EQ(r.combine, BIENVENUE + MENU + AJOUT_CLIENT + MENU + echec + echec +
                           std::string(essai::FIN_SAISIE));
  // The whole directory is compared, so a temporary file left by either attempt would show, and
  // both data files must still hold their old content.
  EXPECT_EQ(
      etatDonnees(),
      (Etat{
          {".verrou", ""}, {"articles.txt", ARTICLES}, {"client.txt", CLIENTS}, {"mdp.txt", MDP}}));
}

// ---------------------------------------------------------------- failed saves, tried again

TEST(Bords, SauvegardeRateeEssayeeANouveau) {
  // strace is what makes a chosen system call fail, and it needs ptrace, which some environments
  // refuse.
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  const std::string bak = "Ancien fichier conservé sous donnee/articles.txt.bak\n";
  DossierDonnees d;
  donneesDeBase(d);
  // The third record cannot be read, so saving would lose that text. This is what makes the
  // program keep a backup, the first of the renames counted below.
  d.ecrire("donnee/articles.txt", ARTICLES + "zz\n");
  // Renames: the articles' backup, the articles, then the customers, which fails once.
  Lancement l;
  // Only rename calls are traced, and the third one alone returns ENOSPC. The first choice of 12
  // reaches it with the customers, and the second choice goes through.
  l.devant = {"strace", "-qq",          "-o", "/dev/null",
              "-e",     "trace=rename", "-e", "inject=rename:error=ENOSPC:when=3"};
  l.saisie = "1\npatron\n8\n7\n12\n12\n";
  l.dossier = d.racine();
  const Issue r = essai::lancerProgramme(l);
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.combine,
            BIENVENUE +
                "Attention : donnee/articles.txt : enregistrement 3 illisible, la suite du fichier "
                "est ignorée.\n" +
                MENU + AJOUT_CLIENT + MENU + bak + "fopen: No space left on device\n" +
                "Sauvegarde des articles effectuée.\nSauvegarde des clients non effectuée.\n" +
                RESSAYER + MENU +
                // The saved articles are whole now: no second backup over the first.
                AU_REVOIR);
  // The backup still holds the unreadable line. A second backup, made from the articles already
  // saved, would have replaced it with the shortened file.
  EXPECT_EQ(d.lire("donnee/articles.txt.bak"), ARTICLES + "zz\n");
  EXPECT_EQ(d.lire("donnee/articles.txt"), ARTICLES);
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS + "7 0.00 0\n");
}

TEST(Bords, CagnotteEnregistreeAuSecondEssai) {
  if (!essai::straceDisponible()) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  const std::string echec =
      "fopen: No space left on device\n"
      "\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n"
      "Réessayer l'enregistrement ? (1 pour Oui, 0 pour Non) : ";
  // The same balances in another spelling: 12.5 becomes 12.50 once saved. The bytes of the file
  // therefore tell whether a save took place, though no amount changes.
  const std::string ecrit = "1 0 0\n2 12.5 0\n3 5 1\n";  // the save writes CLIENTS
  const struct {
    // In strace's notation, 1 fails the first rename alone, and 1+ fails the first and all that
    // follow.
    const char* quand;
    // Answers to the question about trying again. In the second case x is refused and asked again
    // without a new attempt, 1 tries and fails once more, and 0 gives up.
    const char* reponses;
    std::string fin;
    std::string fichier;
  } cas[] = {
      {"when=1", "1\n", echec + "Au revoir !\n", CLIENTS},
      {"when=1+", "x\n1\n0\n",
       echec + "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m " + echec +
           "Au revoir !\n",
       ecrit},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.quand);
    DossierDonnees d;
    donneesDeBase(d);
    d.ecrire("donnee/client.txt", ecrit);
    Lancement l;
    l.devant = {
        "strace", "-qq",          "-o", "/dev/null",
        "-e",     "trace=rename", "-e", std::string("inject=rename:error=ENOSPC:") + c.quand};
    l.saisie = std::string("2\n1\n0\n100\n100\n9\n0\n") + c.reponses;
    l.dossier = d.racine();
    const Issue r = essai::lancerProgramme(l);
    EXPECT_EQ(r.statut, 0);
    // Without this, a transcript shorter than the expected ending would make the unsigned
    // subtraction below wrap round.
    ASSERT_GE(r.combine.size(), c.fin.size());
    EXPECT_EQ(r.combine.substr(r.combine.size() - c.fin.size()), c.fin) << r.combine;
    EXPECT_EQ(d.lire("donnee/client.txt"), c.fichier);
  }
}

// ---------------------------------------------------------------- debris

TEST(Bords, DebrisDesSauvegardesInterrompuesSeulement) {
  DossierDonnees d;
  donneesDeBase(d);
  // Names the program's cleaning must remove: they end with the marker .ecriture-drive- followed
  // by exactly six letters or digits.
  const char* const debris[] = {"client.txt.ecriture-drive-Ab3xZ9",
                                "articles.txt.bak.ecriture-drive-000000",
                                "mdp.txt.ecriture-drive-zzzzzz"};
  // Near misses that must stay: five characters after the marker, seven, a hyphen among the six, a
  // further suffix, or no marker at all.
  const char* const autres[] = {"journal.txt.partiel",
                                "client.txt.ecriture-drive-Ab3xZ",
                                "client.txt.ecriture-drive-Ab3xZ9.old",
                                ".ecriture-drive-Ab3xZ9x",
                                "client.txt.ecriture-drive-Ab-xZ9",
                                "client.txt.XXXXXX",
                                "notes.txt"};
  for (const char* nom : debris) d.ecrire(std::string("donnee/") + nom, "moitié");
  for (const char* nom : autres) d.ecrire(std::string("donnee/") + nom, "à garder");
  // A directory and a link whose names match the pattern in full. Both must stay, since the
  // cleaning concerns regular files.
  fs::create_directory("donnee/vieux.ecriture-drive-Ab3xZ9");
  fs::create_symlink("client.txt", "donnee/lien.ecriture-drive-Ab3xZ9");
  // The expected state is the one before the run, less the debris and plus the lock file. Anything
  // else removed or added fails the comparison.
  Etat attendu = etatDonnees();
  for (const char* nom : debris) attendu.erase(nom);
  attendu[".verrou"] = "";
  // The customer session takes the lock, cleans, loads, then input ends.
  const essai::Issue r = essai::lancerProgramme({.dossier = d.racine(), .saisie = "2\n"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(etatDonnees(), attendu);
}

// ---------------------------------------------------------------- input without end

using essai::LIMITE_MEMOIRE_KO;

TEST(Bords, EntreeSansFinMemoireBornee) {
  // Blocks of 65,536 bytes that the launcher repeats: 4,800 of them make 314,572,800 bytes and
  // 3,200 make 209,715,200, without the test having to hold the whole input.
  const std::string zeros(1 << 16, '\0');
  const std::string lettres(1 << 16, 'a');
  const struct {
    const char* nom;
    std::string saisie;
    const std::string* motif;
    std::size_t repetitions;
    // Sent after the last repetition. For the long line it supplies the missing newline, then the
    // 12 that leaves the menu.
    std::string fin;
    std::string attendu;
  } cas[] = {
      // 300 MB of NUL bytes as the password: one word, wrong.
      {"zéros au mot de passe", "1\n", &zeros, 4800, "",
       RESP + "+--------------------------------------------------+\n"
              "|| \tMot de passe incorrect, Au revoir ! \t||\n"
              "+--------------------------------------------------+\n"},
      // A 200 MB line as the new password: too long.
      {"ligne de 200 Mo", "1\npatron\n11\n0\n", &lettres, 3200, "\n12\n",
       BIENVENUE + MENU +
           "\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n"
           "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon "
           "entrez 1\nVeuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET "
           "SEULEMENT DES LETTRES\n\t\t /!/ Mot de passe trop long /!/ \n" +
           MENU + AU_REVOIR},
      // 300 MB without a newline after a refused choice.
      {"zéros au choix", "x", &zeros, 4800, "",
       std::string(essai::ECRAN_CHOIX) +
           "ERREUR : Veuillez entrer un choix valide (1 ou 2) : " + std::string(essai::FIN_SAISIE)},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    donneesDeBase(d);
    Lancement l;
    l.saisie = c.saisie;
    l.motif = *c.motif;
    l.repetitions = c.repetitions;
    l.fin = c.fin;
    l.dossier = d.racine();
    const Issue r = essai::lancerProgramme(l);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.combine, c.attendu);
    // The input is hundreds of megabytes long, so a program that stored the word or the line
    // before judging it would go over this limit.
    EXPECT_LT(r.memoireMaxKo, LIMITE_MEMOIRE_KO);
    // The password is unchanged, above all in the case where a new one was typed and refused.
    EXPECT_EQ(d.lire("donnee/mdp.txt"), MDP);
  }
}

TEST(Bords, FichierMotDePasseHorsBornesIllisible) {
  // The third case is just over 64 KiB: 65,535 letters, a space and a digit make 65,537 bytes, one
  // more than 65,536. The 100 MB file is made by extending the real one with zero bytes, so its
  // beginning still looks valid.
  const struct {
    const char* nom;
    std::function<void()> preparer;
  } cas[] = {
      {"lien vers /dev/zero",
       [] {
         // This device gives zero bytes without end, so reading up to the end of the file would
         // never finish.
         fs::remove("donnee/mdp.txt");
         fs::create_symlink("/dev/zero", "donnee/mdp.txt");
       }},
      {"100 Mo", [] { fs::resize_file("donnee/mdp.txt", 100u << 20); }},
      {"64 Kio et un octet",
       [] { ecrireFichier("donnee/mdp.txt", std::string(65535, 's') + " 0"); }},
      {"tube nommé",
       [] {
         fs::remove("donnee/mdp.txt");
         ::mkfifo("donnee/mdp.txt", 0600);
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    donneesDeBase(d);
    c.preparer();
    Lancement l;
    l.saisie = "1\npatron\n12\n";
    l.dossier = d.racine();
    const Issue r = essai::lancerProgramme(l);
    EXPECT_EQ(r.statut, 0);
    // The session stops at the password step even though the input holds the right word, and the
    // menu is not reached.
    EXPECT_EQ(r.combine, RESP + PROBLEME_MDP);
    EXPECT_LT(r.memoireMaxKo, LIMITE_MEMOIRE_KO);
  }
}

// A field of 100 MB makes its record unreadable; the backup of the whole
// file is streamed, not held.
TEST(Bords, ChampDeCentMegaoctetsEnregistrementIllisible) {
  DossierDonnees d;
  donneesDeBase(d);
  {
    // The file is written in pieces through stdio so that the test does not build 100 MB in memory
    // either.
    std::FILE* f = std::fopen("donnee/articles.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1 1 1 1\n2 ", f);
    const std::string chiffres(1 << 20, '7');
    // One hundred blocks of 1,048,576 digits, all in the second field of record 2.
    for (int i = 0; i < 100; ++i) std::fwrite(chiffres.data(), 1, chiffres.size(), f);
    // Record 3 is valid in itself, but it follows the unreadable one and is ignored with it.
    std::fputs(" 1 1\n3 1 1 1\n", f);
    std::fclose(f);
  }
  // Measured before the session, because the save puts a much shorter file under this name.
  const auto taille = fs::file_size("donnee/articles.txt");
  Lancement l;
  l.saisie = "1\npatron\n12\n";
  l.dossier = d.racine();
  const Issue r = essai::lancerProgramme(l);
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.combine,
            BIENVENUE +
                "Attention : donnee/articles.txt : enregistrement 2 illisible, la suite du fichier "
                "est ignorée.\n" +
                MENU + "Ancien fichier conservé sous donnee/articles.txt.bak\n" + AU_REVOIR);
  EXPECT_LT(r.memoireMaxKo, LIMITE_MEMOIRE_KO);
  // The sizes are compared rather than the contents, which spares the test from reading the large
  // file twice.
  EXPECT_EQ(fs::file_size("donnee/articles.txt.bak"), taille);
  // Record 1 is all that was loaded, and it comes back in the program's own spelling, with tabs
  // and two decimals.
  EXPECT_EQ(d.lire("donnee/articles.txt"), "\t 1\t  1.00\t 1.00\t 1.00\n");
}

// ---------------------------------------------------------------- the demo

TEST(Bords, DemoMotDePassePrive) {
  DossierDonnees d;
  // The recipe runs in the scratch directory, so its examples are linked there and demo/ is
  // created there, not in the source tree.
  fs::create_directory_symlink(fs::path(DRIVE_RACINE) / "exemples", "exemples");
  // Under this umask a newly created file can be readable by everyone, so the private mode checked
  // below does not come from the environment. The quotes keep a path with spaces in one piece.
  const std::string commande = "umask 022 && make -s -f '" +
                               (fs::path(DRIVE_RACINE) / "Makefile").string() +
                               "' demo/donnee >/dev/null 2>&1";
  ASSERT_EQ(std::system(commande.c_str()), 0);
  // Equality rather than a test of two bits: any right left to the group or to others fails.
  EXPECT_EQ(fs::status("demo/donnee/mdp.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(d.lire("demo/donnee/mdp.txt"), d.lire("exemples/donnee/mdp.txt"));
  EXPECT_EQ(d.lire("demo/donnee/client.txt"), d.lire("exemples/donnee/client.txt"));
}

}  // namespace
