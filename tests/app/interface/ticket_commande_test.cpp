// SPDX-License-Identifier: GPL-3.0-or-later
// `drive --ticket`: finding the sale, the original and its copies counted in
// the events log, the printer and its link rule, and every way it fails.
// The lookup, the count and the printing run here on the text storage with
// a reader of test records, so they hold whatever the journal's format.

#include "app/interface/commande_ticket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "app/core_logic/impressions.h"
#include "app/core_logic/journal.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/dossier.h"
#include "support/journal_essai.h"
#include "support/processus.h"
#include "support/recu_essai.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::ConsoleMemoire;
using essai::DossierDonnees;

// The instant given to each fixed clock here and to the sales appended directly, so neither
// depends on when the tests run.
constexpr std::time_t QUAND = 1797944709;  // 2026-12-22T14:05:09+01:00

// A test record: "sequence\tRECU\tposte\tclient"; anything else holds no
// receipt (as a closure does).
bool lire_recu_essai(std::string_view ligne, Recu& recu) {
  // A record must split into exactly four fields. The closure line of JOURNAL_ESSAI gives three,
  // so it is turned down before its fields are read as numbers.
  std::array<std::string_view, CHAMPS_MAX> c{};
  if (decouper(ligne, c.data(), CHAMPS_MAX) != 4 || c[1] != "RECU") return false;
  // The sample receipt supplies what the short test record does not hold; three fields are then
  // overwritten. When a number does not parse, `recu` has already been changed, so its content
  // means nothing after a false.
  recu = essai::recu_essai();
  return lire_entier(c[0], recu.numero) && lire_entier(c[2], recu.poste) &&
         lire_entier(c[3], recu.client);
}

// Sales 1 to 5: till 1 sells to customer 3, till 2 to customer 4 and 3,
// then a closure (6) and an unfinished line.
constexpr char JOURNAL_ESSAI[] =
    "1\tRECU\t1\t3\n"
    "2\tRECU\t2\t4\n"
    "3\tRECU\t1\t4\n"
    "4\tRECU\t2\t3\n"
    "5\tRECU\t2\t4\n"
    "6\tCLOTURE_JOUR\t2026-12-22\n"
    "7\tRECU\t1\t3";

// The receipt expected for a line of JOURNAL_ESSAI: the same sample with the same three fields set
// as in lire_recu_essai, so the two must change together. The line "3, RECU, 1, 4" is
// recu_numero(3, 1, 4).
Recu recu_numero(int numero, int poste, int client) {
  Recu r = essai::recu_essai();
  r.numero = numero;
  r.poste = poste;
  r.client = client;
  return r;
}

// What one run leaves behind: the status returned, the bytes found in the output file, and the
// text of the console's error stream.
struct Impression {
  int statut;
  std::string sortie;
  std::string erreur;
};

// One --ticket run in the working directory, standard output to a file.
Impression imprimer(const OptionsTicket& options, int poste = 1,
                    const char* sortieVers = "sortie.bin") {
  // Console, clock and storage are new at each call. What one call passes to the next is therefore
  // only in the files of the working directory, which is how a second print of a sale becomes a
  // copy.
  ConsoleMemoire cm("");
  HorlogeFixe horloge(QUAND);
  StockageTexte stockage(cm.console, horloge);
  // O_TRUNC empties what an earlier call left in the same file, so the output compared belongs to
  // this run alone.
  const int fd = ::open(sortieVers, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  SortieFd sortie(fd);
  // The test reader takes the place of the journal's own record format; the lookup, the count and
  // the printing are the real ones.
  const int statut = commande_ticket(cm.console, stockage, sortie, options, poste, lire_recu_essai);
  // Closed before the file is read back just below, so the text compared is what the run finally
  // left there.
  sortie.fermer();
  // /dev/full reads as endless zeros.
  Impression r{statut, fs::is_regular_file(sortieVers) ? essai::lireFichier(sortieVers) : "",
               cm.resultat().erreur};
  // The receipt has to go through the descriptor it was given: the console's own output stays
  // empty whether the run succeeds or fails.
  EXPECT_EQ(cm.journal.sortie, "");
  return r;
}

// The events log's TICKET_IMPRIME lines: object and value after.
std::vector<std::pair<std::string, std::string>> impressions(const DossierDonnees& d) {
  // Pairs keep the order of the log, so the tests can compare the whole sequence of prints and not
  // just their number.
  std::vector<std::pair<std::string, std::string>> r;
  for (const auto& champs : essai::champsDuJournal(d.lire(CHEMIN_EVENEMENTS))) {
    // The field count is tested first, since fields 2 to 5 are then read by index.
    if (champs.size() == CHAMPS_EVENEMENT && champs[2] == "TICKET_IMPRIME") {
      EXPECT_EQ(champs[4], "-");
      r.emplace_back(champs[3], champs[5]);
    }
  }
  return r;
}

// The expected text comes from ticket_texte itself, so these tests check which sale and which mark
// are printed, not the layout. A `duplicata` of 0 is the original, n is copy n. The shop is a
// default one because the CommandeTicket tests write no donnee/boutique.txt.
std::string avec_marque(const Recu& recu, int duplicata, int largeur = 48) {
  return ticket_texte(recu, Boutique{}, duplicata, largeur);
}

TEST(CommandeTicket, LOriginalPuisDesDuplicatasComptesAuJournalDesEvenements) {
  DossierDonnees d;
  d.ecrire(CHEMIN_JOURNAL, JOURNAL_ESSAI);
  const Recu recu = recu_numero(3, 1, 4);
  // `n` is also the mark expected: run 0 prints the original, runs 1 and 2 print copies 1 and 2.
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Impression r = imprimer({.numero = 3});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie, avec_marque(recu, n));
  }
  // Another sale's prints are its own.
  EXPECT_EQ(imprimer({.numero = 1}).sortie, avec_marque(recu_numero(1, 1, 3), 0));
  // Four prints, four lines, in the order they were made; sale 1 starts at "original" although
  // three prints of sale 3 come before it.
  EXPECT_EQ(impressions(d),
            (std::vector<std::pair<std::string, std::string>>{{"vente 3", "original"},
                                                              {"vente 3", "duplicata 1"},
                                                              {"vente 3", "duplicata 2"},
                                                              {"vente 1", "original"}}));
  // Sale 3 has one original and two copies, hence 3, and the line of sale 1 is left out. That
  // count is also the number the next copy would bear, as run n above found n earlier prints.
  EXPECT_EQ(impressions_anterieures(d.lire(CHEMIN_EVENEMENTS), 3), 3);
}

TEST(CommandeTicket, LaDerniereDeLaCaisseEtLaDerniereDuClient) {
  DossierDonnees d;
  d.ecrire(CHEMIN_JOURNAL, JOURNAL_ESSAI);
  struct Cas {
    OptionsTicket options;
    int poste;
    Recu attendu;
    int duplicata;
  };
  // The cases share one folder and run in order: sale 5, printed by the second, is copy 1 in the
  // fourth. Till 1 made sales 1 and 3, so its last is 3. Customer 3 has sales 1 and 4, and 4 is
  // found from till 1 although till 2 made it. The unfinished record 7 names till 1 and customer
  // 3, so the first and third cases would print it if it counted.
  const Cas cas[] = {
      {{.choix = OptionsTicket::Choix::Dernier}, 1, recu_numero(3, 1, 4), 0},
      {{.choix = OptionsTicket::Choix::Dernier}, 2, recu_numero(5, 2, 4), 0},
      {{.choix = OptionsTicket::Choix::Client, .numero = 3}, 1, recu_numero(4, 2, 3), 0},
      // Sale 5 again, whatever asked for it: its copy.
      {{.choix = OptionsTicket::Choix::Client, .numero = 4}, 2, recu_numero(5, 2, 4), 1},
  };
  for (const Cas& c : cas) {
    const Impression r = imprimer(c.options, c.poste);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, avec_marque(c.attendu, c.duplicata)) << c.attendu.numero;
    EXPECT_EQ(r.erreur, "");
  }
}

TEST(CommandeTicket, LargeurEtEscPos) {
  DossierDonnees d;
  d.ecrire(CHEMIN_JOURNAL, JOURNAL_ESSAI);
  // Sale 2 is printed twice in this folder. The count goes by sale, not by width or format, so the
  // ESC/POS print that follows at 80 columns is copy 1.
  EXPECT_EQ(imprimer({.numero = 2, .largeur = 32}).sortie,
            avec_marque(recu_numero(2, 2, 4), 0, 32));
  EXPECT_EQ(imprimer({.numero = 2, .largeur = 80, .escpos = true}).sortie,
            ticket_escpos(recu_numero(2, 2, 4), Boutique{}, 1, 80));
}

TEST(CommandeTicket, RienATrouver) {
  DossierDonnees d;
  struct Cas {
    const char* journal;  // null: none
    OptionsTicket options;
    int poste;
    std::string erreur;
  };
  // A number that is not in the journal and a record that exists without a receipt, such as
  // closure 6, get different messages. Till 3 and customer 9 appear in no record.
  const Cas cas[] = {
      {nullptr, {.numero = 1}, 1, "drive: vente n°1 introuvable\n"},
      {JOURNAL_ESSAI, {.numero = 8}, 1, "drive: vente n°8 introuvable\n"},
      // An unfinished last line is no record.
      {JOURNAL_ESSAI, {.numero = 7}, 1, "drive: vente n°7 introuvable\n"},
      {JOURNAL_ESSAI,
       {.numero = 6},
       1,
       "drive: l'enregistrement n°6 du journal n'est pas une vente avec ticket\n"},
      {JOURNAL_ESSAI,
       {.choix = OptionsTicket::Choix::Dernier},
       3,
       "drive: aucune vente de la caisse 3 dans le journal\n"},
      {JOURNAL_ESSAI,
       {.choix = OptionsTicket::Choix::Client, .numero = 9},
       1,
       "drive: aucune vente du client 9 dans le journal\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.erreur);
    // Each case sets up its own journal: the old one is removed first, so that a null `journal`
    // really means no file.
    fs::remove(CHEMIN_JOURNAL);
    if (c.journal != nullptr) d.ecrire(CHEMIN_JOURNAL, c.journal);
    const Impression r = imprimer(c.options, c.poste);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreur, c.erreur);
    EXPECT_EQ(r.sortie, "");
  }
  // A search that finds nothing must not even create the events log.
  EXPECT_FALSE(d.existe(CHEMIN_EVENEMENTS));
}

// A print that fails counts nothing: the next one is still the original.
TEST(CommandeTicket, UneEcritureEchoueeNeCompteRien) {
  DossierDonnees d;
  d.ecrire(CHEMIN_JOURNAL, JOURNAL_ESSAI);
  // /dev/full fails each write with "no space left". It is tried first as the standard output,
  // then as the printer, since a receipt can leave by either way.
  const Impression plein = imprimer({.numero = 3}, 1, "/dev/full");
  EXPECT_EQ(plein.statut, 1);
  EXPECT_EQ(plein.erreur, "drive: erreur d'écriture : No space left on device\n");
  const Impression imprimante = imprimer({.numero = 3, .imprimante = "/dev/full"});
  EXPECT_EQ(imprimante.statut, 1);
  EXPECT_EQ(imprimante.erreur, "drive: erreur d'écriture : No space left on device\n");
  // When the printer fails, the receipt is not sent to standard output instead.
  EXPECT_EQ(imprimante.sortie, "");
  EXPECT_TRUE(impressions(d).empty());
  EXPECT_EQ(imprimer({.numero = 3}).sortie, avec_marque(recu_numero(3, 1, 4), 0));
}

// Without the events log a copy could pass for the original: nothing is
// printed.
TEST(CommandeTicket, JournalDesEvenementsIlisible) {
  DossierDonnees d;
  d.ecrire(CHEMIN_JOURNAL, JOURNAL_ESSAI);
  // A directory standing at the log's path exists but cannot be read as a file. This differs from
  // an absent log, which just means no print yet.
  fs::create_directory(CHEMIN_EVENEMENTS);
  const Impression r = imprimer({.numero = 3});
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.sortie, "");
  // Only the start and the end of the message are compared; the reason given between the
  // parentheses is left free.
  EXPECT_TRUE(r.erreur.starts_with("drive: impossible de lire le journal des événements ("))
      << r.erreur;
  EXPECT_TRUE(
      r.erreur.ends_with(") : sans lui, un duplicata ne peut être marqué ; rien n'est imprimé\n"))
      << r.erreur;
  // imprimer creates sortie.bin itself before the command runs, so the file may exist but has to
  // be empty.
  EXPECT_FALSE(fs::exists("sortie.bin") && !essai::lireFichier("sortie.bin").empty());
}

TEST(CommandeTicket, ImprimanteEtLiens) {
  DossierDonnees d;
  d.ecrire(CHEMIN_JOURNAL, JOURNAL_ESSAI);
  const std::string recu = avec_marque(recu_numero(2, 2, 4), 0);
  // A file is appended to, a character device reached through a link is
  // written: the system's device links are links.
  EXPECT_EQ(imprimer({.numero = 2, .imprimante = "imprimante.bin"}).statut, 0);
  fs::create_symlink("/dev/null", "lp0");
  const Impression parLien = imprimer({.numero = 2, .imprimante = "lp0"});
  EXPECT_EQ(parLien.statut, 0);
  EXPECT_EQ(parLien.erreur, "");
  EXPECT_EQ(parLien.sortie, "");
  // The file still holds the original alone: the second print, a copy, went to /dev/null through
  // the link. Both count in the events log, hence 2 below.
  EXPECT_EQ(d.lire("imprimante.bin"), recu);
  EXPECT_EQ(impressions(d).size(), 2U);
  // Any other link is refused, and so is what is no printer.
  fs::create_symlink("imprimante.bin", "lien-fichier");
  // A link whose target does not exist, which must be refused rather than lead to the creation of
  // that target.
  fs::create_symlink("absent", "lien-mort");
  fs::create_symlink("/dev", "lien-dossier");
  fs::create_directory("dossier");
  struct Cas {
    const char* chemin;
    std::string erreur;
  };
  // The three links are refused by the link rule, whatever they lead to: a plain file, nothing, or
  // a directory. The last two paths are no links, so their message carries the system's own error.
  const Cas cas[] = {
      {"lien-fichier",
       "drive: imprimante refusée « lien-fichier » : un lien symbolique n'est suivi que vers un "
       "périphérique\n"},
      {"lien-mort",
       "drive: imprimante refusée « lien-mort » : un lien symbolique n'est suivi que vers un "
       "périphérique\n"},
      {"lien-dossier",
       "drive: imprimante refusée « lien-dossier » : un lien symbolique n'est suivi que vers un "
       "périphérique\n"},
      {"dossier", "drive: impossible d'ouvrir l'imprimante « dossier » : Is a directory\n"},
      {"absent/lp0",
       "drive: impossible d'ouvrir l'imprimante « absent/lp0 » : No such file or directory\n"},
  };
  for (const Cas& c : cas) {
    const Impression r = imprimer({.numero = 2, .imprimante = c.chemin});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreur, c.erreur);
  }
  // The refused runs added nothing to the file behind lien-fichier, and none of them was counted
  // as a print.
  EXPECT_EQ(d.lire("imprimante.bin"), recu);
  EXPECT_EQ(impressions(d).size(), 2U);
}

TEST(CommandeTicket, UnTubeSansLecteurNeBloquePas) {
  DossierDonnees d;
  ASSERT_EQ(::mkfifo("tube", 0600), 0);
  int erreur = 0;
  // Opening a pipe for writing normally waits for a reader. A non-blocking open fails at once with
  // ENXIO instead, so a printer path that is a pipe nobody reads cannot hang the till.
  EXPECT_EQ(ouvrir_imprimante("tube", erreur), -1);
  EXPECT_EQ(erreur, ENXIO);
}

// ---------------------------------------------------------------- the program

struct Cas {
  // One run of the real binary that has to fail: its arguments, the exact error text and the exit
  // status.
  std::vector<std::string> arguments;
  std::string erreur;
  int statut;
};

void lancer(const fs::path& dossier, const Cas& c) {
  // The arguments joined together name the failing case in the test report.
  std::string trace;
  for (const std::string& a : c.arguments) trace += a + " ";
  SCOPED_TRACE(trace);
  const essai::Issue r =
      essai::lancerProgramme({.dossier = dossier, .arguments = c.arguments, .fluxSepares = true});
  // Holds for failing runs only: whatever the cause, nothing may reach standard output, where a
  // caller would take it for a receipt.
  EXPECT_EQ(r.sortie, "");
  EXPECT_EQ(r.erreur, c.erreur);
  EXPECT_EQ(r.statut, c.statut);
}

TEST(ProgrammeTicket, LigneDeCommandeRefusee) {
  DossierDonnees d;
  const std::string USAGE = "Essayez « drive --help ».\n";
  // A refused command line exits with 2 and adds the usage hint, while a run that starts and then
  // fails exits with 1 without it. A sale number is digits only, from 1, so "+3" is refused;
  // 99999999999 is beyond 2147483647, the largest 32-bit int. A known format in the wrong place
  // (csv) and an unknown one (pdf) have separate messages.
  const Cas cas[] = {
      {{"--ticket=0"},
       "drive: ticket invalide « 0 » (numéro de vente, dernier ou client:N attendu)\n" + USAGE,
       2},
      {{"--ticket=12a"},
       "drive: ticket invalide « 12a » (numéro de vente, dernier ou client:N attendu)\n" + USAGE,
       2},
      {{"--ticket=+3"},
       "drive: ticket invalide « +3 » (numéro de vente, dernier ou client:N attendu)\n" + USAGE,
       2},
      {{"--ticket=client:"},
       "drive: ticket invalide « client: » (numéro de vente, dernier ou client:N attendu)\n" +
           USAGE,
       2},
      {{"--ticket=99999999999"},
       "drive: ticket invalide « 99999999999 » (numéro de vente, dernier ou client:N attendu)\n" +
           USAGE,
       2},
      {{"--ticket"}, "drive: l'option « --ticket » demande un argument\n" + USAGE, 2},
      {{"--ticket=1", "--largeur=40"},
       "drive: largeur invalide « 40 » (32, 48 ou 80 attendu)\n" + USAGE,
       2},
      {{"--ticket=1", "--largeur=48c"},
       "drive: largeur invalide « 48c » (32, 48 ou 80 attendu)\n" + USAGE,
       2},
      {{"--largeur=32"}, "drive: l'option « --largeur » ne sert qu'avec --ticket\n" + USAGE, 2},
      {{"--imprimante=/dev/usb/lp0", "-j"},
       "drive: l'option « --imprimante » ne sert qu'avec --ticket\n" + USAGE,
       2},
      {{"--ticket=1", "--imprimante="},
       "drive: l'option « --imprimante » demande un argument\n" + USAGE,
       2},
      {{"--ticket=1", "--format=csv"},
       "drive: le format « csv » ne va pas avec « --ticket »\n" + USAGE,
       2},
      {{"--format=csv-fr", "--ticket=dernier"},
       "drive: le format « csv-fr » ne va pas avec « --ticket »\n" + USAGE,
       2},
      {{"--ticket=1", "--format=pdf"},
       "drive: format inconnu « pdf » (texte ou escpos attendu)\n" + USAGE,
       2},
      {{"-j", "--format=escpos"}, "drive: le format « escpos » ne va pas avec « -j »\n" + USAGE, 2},
      {{"--evenements", "--format=texte"},
       "drive: le format « texte » ne va pas avec « --evenements »\n" + USAGE,
       2},
      {{"--format=escpos"}, "drive: le format « escpos » ne sert qu'avec --ticket\n" + USAGE, 2},
      {{"--ticket=1", "--depuis=2026-12-22"},
       "drive: l'option « --depuis » ne sert qu'avec --journal ou --evenements\n" + USAGE,
       2},
      {{"--ticket=1", "-j"}, "drive: l'option « --ticket » ne va pas avec « -j »\n" + USAGE, 2},
  };
  for (const Cas& c : cas) lancer(d.racine(), c);
  EXPECT_FALSE(d.existe(CHEMIN_EVENEMENTS));
}

TEST(ProgrammeTicket, VenteIntrouvableEtHorsDUneBoutique) {
  DossierDonnees d;
  ConsoleMemoire cm("");
  // The journal now holds a single sale, number 1 for customer 3, so sale 2 and customer 8 are
  // both well-formed requests that find nothing.
  ASSERT_TRUE(ajouter_vente(cm.console, Vente{.numeroClient = 3}, Panier{}, QUAND));
  const Cas cas[] = {
      {{"--ticket=2"}, "drive: vente n°2 introuvable\n", 1},
      {{"--ticket=client:8", "--format=escpos"},
       "drive: aucune vente du client 8 dans le journal\n",
       1},
  };
  for (const Cas& c : cas) lancer(d.racine(), c);
  // A folder without donnee/ is reported as such, rather than as a shop whose sale 1 was not
  // found.
  const fs::path vide = d.racine() / "vide";
  fs::create_directory(vide);
  const essai::Issue r =
      essai::lancerProgramme({.dossier = vide, .arguments = {"--ticket=1"}, .fluxSepares = true});
  EXPECT_EQ(r.statut, 1);
  EXPECT_TRUE(r.erreur.starts_with("drive: pas de dossier donnee/ ici")) << r.erreur;
  EXPECT_FALSE(d.existe(CHEMIN_EVENEMENTS));
}

// The journal's own sale, through the program: its receipt when the record
// holds its lines, else said to have none (a journal written before the
// records held them).
TEST(ProgrammeTicket, UneVenteDuJournal) {
  DossierDonnees d;
  ConsoleMemoire cm("");
  Panier panier;
  // A cart of one line: article 1, twice.
  panier.reference[0] = 1;
  panier.quantite[0] = 2;
  panier.nbLignes = 1;
  ASSERT_TRUE(ajouter_vente(cm.console, Vente{.numeroClient = 3, .prix = 7.0f}, panier, QUAND));
  const std::string journal = d.lire(CHEMIN_JOURNAL);
  Recu recu;
  // The real reader is tried on the first record, without its line end. Its answer decides what
  // the program is expected to do with that same record.
  if (!recu_de_ligne(journal.substr(0, journal.find('\n')), recu)) {
    lancer(d.racine(), {{"--ticket=1"},
                        "drive: l'enregistrement n°1 du journal n'est pas une vente avec ticket\n",
                        1});
    return;
  }
  // The shop as the program reads it.
  Libelles libelles;
  Boutique boutique;
  HorlogeFixe horloge(QUAND);
  StockageTexte stockage(cm.console, horloge);
  ASSERT_TRUE(stockage.chargerLibelles(libelles, boutique).ok());
  // The first run prints the original and the second copy 1, so the count survives from one
  // process to the next through the events log.
  for (int n = 0; n < 2; ++n) {
    const essai::Issue r = essai::lancerProgramme(
        {.dossier = d.racine(), .arguments = {"--ticket=dernier"}, .fluxSepares = true});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.erreur, "");
    EXPECT_EQ(r.sortie, ticket_texte(recu, boutique, n, 48));
  }
  const essai::Issue plein = essai::lancerProgramme({.dossier = d.racine(),
                                                     .arguments = {"--ticket=1"},
                                                     .fluxSepares = true,
                                                     .sortieVers = "/dev/full"});
  EXPECT_EQ(plein.statut, 1);
  EXPECT_EQ(plein.erreur, "drive: erreur d'écriture : No space left on device\n");
  // Three runs but two prints: the one sent to /dev/full was not counted.
  EXPECT_EQ(impressions(d).size(), 2U);
}

}  // namespace

namespace {

// A customer's real checkout, then its receipt and a copy through the
// program: the record holds what the receipt prints.
TEST(ProgrammeTicket, LeTicketDUnPassageEnCaisse) {
  DossierDonnees d;
  // Article 1 costs 3.25. No donnee/libelles.txt is written here, and the receipt expected below
  // shows "Article 1" at 5,5%.
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "2 12.50 0\n");
  d.ecrire("donnee/boutique.txt", "nom = Drive des Lilas\nadresse = 1 rue des Lilas\n");
  // Customer 2, no budget, article 1 twice, checkout without the pot.
  essai::lancer("2\n2\n0\n1000\n1000\n3\n1\n2\n9\n0\n");
  const essai::Issue original = essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = {"--ticket=1"}, .fluxSepares = true});
  ASSERT_EQ(original.statut, 0) << original.erreur;
  // Two articles at 3,25 make 6,50. Without the 5,5% tax that is 6,50 / 1,055 = 6,16, which leaves
  // 0,34 of tax. The pot gains 0,65, a tenth of the total, and goes from 12,50 to 13,15.
  for (const char* ligne : {"Drive des Lilas\n", "1 rue des Lilas\n",
                            "Article 1                    2 3,25    6,50 5,5%\n",
                            "TOTAL                                     6,50 €\n",
                            "5,5%           6,16          0,34          6,50\n",
                            "Cagnotte créditée                           0,65\n",
                            "Cagnotte après                             13,15\n"}) {
    EXPECT_NE(original.sortie.find(ligne), std::string::npos) << ligne << original.sortie;
  }
  EXPECT_EQ(original.sortie.find("DUPLICATA"), std::string::npos);
  // Asked for by customer this time, but it is the same sale 1, so the print is a copy.
  const essai::Issue copie = essai::lancerProgramme(
      {.dossier = d.racine(), .arguments = {"--ticket=client:2"}, .fluxSepares = true});
  ASSERT_EQ(copie.statut, 0) << copie.erreur;
  EXPECT_NE(copie.sortie.find("DUPLICATA 1"), std::string::npos) << copie.sortie;
}

}  // namespace
