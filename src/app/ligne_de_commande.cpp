// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ligne_de_commande.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/console/console.h"
#include "app/core_logic/archive.h"
#include "app/core_logic/enregistrement.h"
#include "app/stockage/chaine_connexion.h"

#ifndef DRIVE_VERSION
#error "DRIVE_VERSION comes from the build (the project version)"
#endif
#ifndef DRIVE_CONTACT
#error "DRIVE_CONTACT comes from the build (empty: no address to report to)"
#endif

namespace {

// Turns the command line into one LigneDeCommande and carries out the steps around it: help and
// version text, changing directory, choosing the database and handing over to drive-base.
// analyserLigneDeCommande reads the words with getopt_long, refuses a bad value at once and leaves
// most checks between options until the scan ends, because a command may come after the options
// that need it. Its refusals are not printed here: they set the Erreur action and fill the erreur
// text. The result keeps pointers into argv, so argv must outlive it. cacherMotsDePasse overwrites
// the bytes that base may point at, so the real URI must be used or copied before.
constexpr char OPTIONS_COURTES[] = "+:hVC:j";  // '+': the first operand ends the options

// The journal's report options have no letter.
constexpr int OPTION_DEPUIS = 256;
// Numbers from 256 up lie beyond what an unsigned char can hold, so one switch can tell these
// options from the letters 'h', 'V', 'C' and 'j'. Each number must stay unique: the switch and
// sansArgument both recognise an option by its number alone.
constexpr int OPTION_JUSQUA = 257;
constexpr int OPTION_FORMAT = 258;
constexpr int OPTION_BASE = 259;
constexpr int OPTION_INITIALISER_BASE = 260;
constexpr int OPTION_EXPORTER = 261;
constexpr int OPTION_INITIALISER = 300;
constexpr int OPTION_EVENEMENTS = 301;
constexpr int OPTION_ANCRE = 302;
constexpr int OPTION_CLE_PUBLIQUE = 303;
constexpr int OPTION_EMPREINTE_CLE = 304;
constexpr int OPTION_CREER_CLE = 305;
constexpr int OPTION_TICKET = 306;
constexpr int OPTION_LARGEUR = 307;
constexpr int OPTION_IMPRIMANTE = 308;
constexpr int OPTION_ARCHIVER = 320;
constexpr int OPTION_VERS = 321;
constexpr int OPTION_VERIFIER_ARCHIVE = 322;
constexpr int OPTION_IMPORTER_CATALOGUE = 330;
constexpr int OPTION_EXPORTER_CATALOGUE = 331;
constexpr int OPTION_CORRIGER = 332;
constexpr int OPTION_GRAPHIQUE = 340;
constexpr int OPTION_PAR_HEURE = 341;
constexpr int OPTION_RAPPORT_Z = 350;
constexpr int OPTION_RAPPORT_X = 351;
constexpr int OPTION_SIGNATAIRE = 352;

// The null third field makes getopt_long return the fourth one, so a long option and its letter
// reach the same case: --journal and -j both give 'j'. The row of nulls must stay last, as
// getopt_long stops there. A new option needs a row here and a case in analyserLigneDeCommande;
// without the case it would end in the default branch as a refusal.
constexpr option OPTIONS_LONGUES[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"repertoire", required_argument, nullptr, 'C'},
    {"journal", no_argument, nullptr, 'j'},
    {"depuis", required_argument, nullptr, OPTION_DEPUIS},
    {"jusqu-a", required_argument, nullptr, OPTION_JUSQUA},
    {"format", required_argument, nullptr, OPTION_FORMAT},
    {"base", required_argument, nullptr, OPTION_BASE},
    {"initialiser-base", no_argument, nullptr, OPTION_INITIALISER_BASE},
    {"exporter", required_argument, nullptr, OPTION_EXPORTER},
    {"initialiser", no_argument, nullptr, OPTION_INITIALISER},
    {"evenements", no_argument, nullptr, OPTION_EVENEMENTS},
    {"ancre", required_argument, nullptr, OPTION_ANCRE},
    {"cle-publique", required_argument, nullptr, OPTION_CLE_PUBLIQUE},
    {"empreinte-cle", required_argument, nullptr, OPTION_EMPREINTE_CLE},
    {"creer-cle", required_argument, nullptr, OPTION_CREER_CLE},
    {"ticket", required_argument, nullptr, OPTION_TICKET},
    {"largeur", required_argument, nullptr, OPTION_LARGEUR},
    {"imprimante", required_argument, nullptr, OPTION_IMPRIMANTE},
    {"archiver", required_argument, nullptr, OPTION_ARCHIVER},
    {"vers", required_argument, nullptr, OPTION_VERS},
    {"verifier-archive", required_argument, nullptr, OPTION_VERIFIER_ARCHIVE},
    {"importer-catalogue", required_argument, nullptr, OPTION_IMPORTER_CATALOGUE},
    {"exporter-catalogue", required_argument, nullptr, OPTION_EXPORTER_CATALOGUE},
    {"corriger", required_argument, nullptr, OPTION_CORRIGER},
    {"graphique", no_argument, nullptr, OPTION_GRAPHIQUE},
    {"par-heure", no_argument, nullptr, OPTION_PAR_HEURE},
    {"rapport-z", required_argument, nullptr, OPTION_RAPPORT_Z},
    {"rapport-x", no_argument, nullptr, OPTION_RAPPORT_X},
    {"signataire", no_argument, nullptr, OPTION_SIGNATAIRE},
    {nullptr, 0, nullptr, 0},
};

// The text repeats limits that the parser enforces, such as the widths 32, 48 and 80 or the 16 to
// 64 digits of an anchor, so a change to one side has to be made on the other too.
constexpr char AIDE[] =
    "Usage : drive [OPTION]...\n"
    "Programme de caisse d'un drive, en mode texte : le responsable tient le\n"
    "catalogue des articles et le registre des clients avec leur cagnotte de\n"
    "fidélité ; le client remplit son panier et paie à la caisse.\n"
    "\n"
    "Au démarrage, on choisit l'interface :\n"
    "  1  l'interface responsable, après le mot de passe du responsable ;\n"
    "  2  l'interface client, après le numéro du client.\n"
    "\n"
    "Options :\n"
    "  -C, --repertoire=RÉP  travailler dans RÉP (les données dans RÉP/donnee/)\n"
    "  -h, --help            afficher cette aide et quitter\n"
    "  -V, --version         afficher la version et quitter\n"
    "  -j, --journal         vérifier le journal des ventes, l'afficher et quitter\n"
    "      --evenements      vérifier le journal des événements, l'afficher, quitter\n"
    "      --depuis=DATE     les enregistrements à partir du jour DATE (AAAA-MM-JJ)\n"
    "      --jusqu-a=DATE    les enregistrements jusqu'au jour DATE inclus\n"
    "      --format=csv      en CSV, sans tableau ni résumé (csv-fr : « ; », virgule)\n"
    "      --format=html     avec -j : la période en une page HTML autonome\n"
    "                        (graphiques et tableaux, imprimable sur A4)\n"
    "      --graphique       avec -j : le chiffre d'affaires par jour en barres dans\n"
    "                        le terminal (80 colonnes)\n"
    "      --par-heure       avec --graphique : par heure de la journée\n"
    "      --ancre=HEX       avec -j ou --evenements : exiger un enregistrement dont\n"
    "                        l'empreinte commence par HEX (16 à 64 chiffres, notés\n"
    "                        à une clôture ou sur un ticket) ; répétable\n"
    "      --cle-publique=FICHIER  avec -j ou --evenements : vérifier les signatures\n"
    "                        avec cette clé (sinon donnee/journal.pub)\n"
    "      --empreinte-cle=HEX  avec -j, --evenements ou --verifier-archive : exiger\n"
    "                        une clé publique de cette empreinte\n"
    "      --signataire      avec -j : exiger que le journal atteigne la tête que le\n"
    "                        service de signature garde (ni coupé, ni remplacé)\n"
    "      --ticket=N        imprimer le ticket de la vente N (dernier : la dernière\n"
    "                        de cette caisse ; client:C : la dernière du client C)\n"
    "      --rapport-z=DATE  imprimer le rapport Z du jour DATE (AAAA-MM-JJ) : sa\n"
    "                        clôture, ses totaux par taux et les grands totaux\n"
    "      --rapport-x       imprimer le rapport X de la journée en cours, sans rien\n"
    "                        clore ni noter\n"
    "      --largeur=COL     avec --ticket ou un rapport Z ou X : 32, 48 (par défaut)\n"
    "                        ou 80 colonnes\n"
    "      --format=escpos   avec --ticket ou un rapport Z ou X : en ESC/POS, pour une\n"
    "                        imprimante de tickets\n"
    "      --imprimante=FICHIER  avec --ticket ou un rapport Z ou X : écrire sur ce\n"
    "                        périphérique au lieu de la sortie standard\n"
    "      --creer-cle=FICHIER  créer une paire de clés Ed25519 : la privée dans\n"
    "                        FICHIER (hors de donnee/), la publique dans\n"
    "                        donnee/journal.pub\n"
    "      --archiver=PÉRIODE  écrire l'archive d'un mois (AAAA-MM) ou d'une année\n"
    "                        (AAAA) clos : archive-PÉRIODE-EMPREINTE.tar (ustar)\n"
    "      --vers=RÉP        avec --archiver : écrire l'archive dans RÉP\n"
    "      --verifier-archive=FICHIER  vérifier une archive avec elle seule\n"
    "      --base=URI        les données dans la base PostgreSQL URI (chaîne de\n"
    "                        connexion libpq) au lieu des fichiers de donnee/\n"
    "      --initialiser-base  créer les tables de la base et y importer donnee/\n"
    "      --exporter=RÉP    écrire les données de la base dans RÉP/donnee/\n"
    "      --initialiser     créer donnee/ : catalogue et registre vides, le mot de\n"
    "                        passe du responsable et la boutique, demandés ; quitter\n"
    "      --importer-catalogue=FICHIER.csv  remplacer le catalogue et les libellés\n"
    "                        par ceux du tableur FICHIER.csv (référence, libellé,\n"
    "                        poids, volume, prix, tva), après le mot de passe\n"
    "      --exporter-catalogue=FICHIER.csv  écrire le catalogue et les libellés\n"
    "                        dans FICHIER.csv (csv-fr : « ; », virgule décimale)\n"
    "      --corriger=N      corriger la vente N par une contre-passation (toute la\n"
    "                        vente ou des lignes choisies), après le mot de passe\n"
    "\n"
    "Fichiers, dans donnee/ sous le répertoire de travail :\n"
    "  articles.txt  le catalogue : référence, poids (kg), volume (l), prix (€)\n"
    "  client.txt    les clients : numéro, cagnotte (€), état (0 utilisable, 1 suspendue)\n"
    "  mdp.txt       le mot de passe du responsable, chiffré par décalage\n"
    "  libelles.txt  le libellé et le taux de TVA de chaque article\n"
    "  boutique.txt  la boutique : nom, adresse, SIRET, TVA, taux par défaut, cagnotte\n"
    "  journal.txt   les ventes et les clôtures, chaînées par empreinte SHA-256\n"
    "  evenements.txt  le journal des actes du responsable, chaîné, signé et clos\n"
    "                chaque jour de même\n"
    "\n"
    "Ce que la chaîne prouve : un enregistrement modifié, supprimé, inséré ou\n"
    "déplacé sans recalculer la chaîne est détecté ; après une clôture signée ou\n"
    "dont l'ancre est notée, toute réécriture jusqu'à elle l'est aussi. Ce qu'elle\n"
    "ne prouve pas : une chaîne entièrement recalculée (ou un journal coupé ou\n"
    "supprimé) par qui peut écrire les fichiers, sans clé ni ancre pour l'attester.\n"
    "\n"
    "Environnement :\n"
    "  NO_COLOR      défini et non vide : les messages sont écrits sans couleurs\n"
    "  DRIVE_CLE     la clé privée qui signe les enregistrements du journal, les\n"
    "                événements et les archives (une boutique à un seul compte)\n"
    "  DRIVE_SIGNATAIRE  la socket du service de signature, sans DRIVE_CLE (par\n"
    "                défaut /run/drive/signataire.sock quand elle existe)\n"
    "  DRIVE_POSTE   le numéro de la caisse (1 à 999, 1 par défaut)\n"
    "  DRIVE_BASE    défini et non vide, sans --base : la base à utiliser\n"
    "  PGHOST, PGUSER, PGPASSWORD...  les réglages habituels de libpq, avec ~/.pgpass\n"
    "\n"
    "Statut de sortie : 0, 1 si --journal ou --evenements trouve le journal altéré\n"
    "ou illisible (ou l'ancre absente), si --ticket ne trouve pas la vente,\n"
    "si --creer-cle n'a rien créé,\n"
    "si --archiver n'a rien écrit, si --verifier-archive trouve l'archive altérée,\n"
    "si --initialiser n'a rien créé, si --initialiser-base ou --exporter échoue,\n"
    "si --importer-catalogue ou --exporter-catalogue n'a rien changé ni écrit,\n"
    "si --corriger n'a rien enregistré (ou pas la cagnotte),\n"
    "si --rapport-z ou --rapport-x n'a rien imprimé (jour non clos, journal altéré),\n"
    "ou si un texte n'a pu être écrit en entier, ou 2 si la ligne de commande est\n"
    "incorrecte.\n";

// DRIVE_VERSION has to expand to a string literal, since it initialises a char array.
constexpr char VERSION[] = DRIVE_VERSION;
constexpr char DESCRIPTION_COURTE[] =
    "Programme de caisse d'un drive : interfaces responsable et client.\n";
constexpr char LICENCE[] =
    "Copyright (C) 2026 les auteurs de drive.\n"
    "Licence GPLv3+ : GNU GPL version 3 ou ultérieure <https://gnu.org/licenses/gpl.html>.\n"
    "Ceci est un logiciel libre : vous êtes libre de le modifier et de le redistribuer.\n"
    "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n";
// Where to report faults; empty when the build names none.
constexpr char CONTACT[] = DRIVE_CONTACT;

// Ends with its own newline because refuser and baseManquante put it last, right after a
// diagnostic that already ended its line.
constexpr char ESSAYEZ[] = "Essayez « drive --help ».\n";

// The option as typed, without an attached "=value".
std::string_view sansValeur(std::string_view mot) { return mot.substr(0, mot.find('=')); }

// Whether the option numbered `valeur` in the table takes no argument.
bool sansArgument(int valeur) {
  // The name test leaves out the closing row, which the range includes: its number is 0 and its
  // has_arg equals no_argument, so a search for 0 would otherwise match it.
  return std::any_of(std::begin(OPTIONS_LONGUES), std::end(OPTIONS_LONGUES), [&](const option& o) {
    return o.name != nullptr && o.val == valeur && o.has_arg == no_argument;
  });
}

// A usage error: the diagnostic (format with one "%.*s"), then the hint.
// An absurdly long word is cut (between two UTF-8 characters) so that the
// whole diagnostic fits.
void refuser(LigneDeCommande& ligne, const char* format, std::string_view mot) {
  // The limit counts bytes, not characters, so an accented letter uses two of the 128.
  constexpr std::size_t MOT_MAX = 128;
  if (mot.size() > MOT_MAX) {
    // mot[128] is the first byte to be dropped, and it exists because the word is longer than 128.
    // If it is a continuation byte (10xxxxxx), the cut would split a character, so the end moves
    // back to that character's first byte. With an "é" (C3 A9) at bytes 127 and 128, fin goes from
    // 128 to 127 and the whole letter is left out.
    std::size_t fin = MOT_MAX;
    while (fin > 0 && (static_cast<unsigned char>(mot[fin]) & 0xC0U) == 0x80U) --fin;
    mot = mot.substr(0, fin);
  }
  // Replaces whatever command was read before, so a caller that tests the action first never runs
  // a refused command line.
  ligne.action = LigneDeCommande::Action::Erreur;
  // The format is chosen at run time and must hold exactly one "%.*s", which takes the length as
  // an int and then the pointer. The length is required because a string_view need not end with a
  // nul.
  const int n = std::snprintf(ligne.erreur, sizeof ligne.erreur, format,
                              static_cast<int>(mot.size()), mot.data());
  // snprintf returns the length it wanted, which may exceed the buffer, or a negative number on
  // failure. The clamp keeps pris on a byte inside erreur: after a cut it is the final nul,
  // leaving room for no hint, and after a failure it is 0, so the hint alone is written.
  const std::size_t pris =
      n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof ligne.erreur - 1);
  std::snprintf(ligne.erreur + pris, sizeof ligne.erreur - pris, "%s", ESSAYEZ);
}

// The command asked by the option `mot`; a second, different command is
// refused. False when refused.
bool demanderAction(LigneDeCommande& ligne, std::string_view& commande, std::string_view mot,
                    LigneDeCommande::Action action) {
  // Asking twice for the same command is accepted: with --ticket=4 --ticket=9 the second value
  // simply replaces the first. The empty commande means that no command has come through here yet,
  // so the action that ligne starts with does not count as a conflict.
  if (!commande.empty() && ligne.action != action) {
    char texte[200];
    std::snprintf(texte, sizeof texte, "drive: l'option « %.*s » ne va pas avec « %%.*s »\n",
                  static_cast<int>(std::min<std::size_t>(commande.size(), 64)), commande.data());
    refuser(ligne, texte, mot);
    return false;
  }
  // Keeps the first word typed for the command, which later messages quote.
  if (commande.empty()) commande = mot;
  ligne.action = action;
  return true;
}

// A positive decimal number, nothing around it.
bool lire_positif(std::string_view texte, int& valeur) {
  // The digit test comes first, so a sign, a space or a decimal point is refused before
  // lire_entier sees the text: "+5" and " 5" fail. "0" passes that test and is refused by the last
  // one. An empty text fails without touching valeur.
  return !texte.empty() && texte.find_first_not_of("0123456789") == std::string_view::npos &&
         lire_entier(texte, valeur) && valeur > 0;
}

// --ticket's value: a sale's number, "dernier" or "client:C".
bool lire_choix_ticket(std::string_view texte, OptionsTicket& ticket) {
  // numero is left as it was here, so it has no meaning when the choice is Dernier.
  if (texte == "dernier") {
    ticket.choix = OptionsTicket::Choix::Dernier;
    return true;
  }
  // The 7 removed is the length of "client:", so "client:12" leaves "12". Unlike a sale's number,
  // a client's may be 0, which is why lire_positif is not used. The choice is set before the
  // number is checked; on failure the caller refuses the whole line, so the half-filled ticket is
  // not used.
  if (texte.starts_with("client:")) {
    texte.remove_prefix(7);
    ticket.choix = OptionsTicket::Choix::Client;
    return !texte.empty() && texte.find_first_not_of("0123456789") == std::string_view::npos &&
           lire_entier(texte, ticket.numero);
  }
  ticket.choix = OptionsTicket::Choix::Numero;
  return lire_positif(texte, ticket.numero);
}

}  // namespace

// Reads options until the words run out, an operand appears, help or version is asked, or
// something is refused; at most one refusal is reported. Values are checked as they come, and the
// rules between options are tested after the loop. It relies on getopt's global variables, so two
// calls must not run at the same time.
LigneDeCommande analyserLigneDeCommande(int argc, char* argv[]) {
  LigneDeCommande ligne;
  // In this and the next variables, empty means that no such option was seen. Each is tested after
  // the loop, so --depuis=2026-01-31 -j is accepted just like -j --depuis=2026-01-31. The first
  // word is the one kept, for the message.
  std::string_view sansRapport;   // the first report option, which needs a report
  std::string_view sansJournal;   // the first option of --journal alone
  std::string_view commande;      // the option of the command asked, if any
  std::string_view sansTicket;    // the first option of --ticket alone
  std::string_view formatTicket;  // --format=texte or escpos, as typed
  std::string_view sansArchive;   // --vers, which needs --archiver
  std::string_view empreinte;     // --empreinte-cle, for --journal or --verifier-archive
  std::string_view sansRegistre;  // --ancre, --cle-publique: a report's check
  opterr = 0;                     // the diagnostics below are the program's own
  // For GNU getopt, 0 rather than 1 also resets its hidden position inside a group of letters and
  // makes it read the leading '+' again.
  optind = 0;                     // a fresh scan, also when called more than once
  while (true) {
    // Gives the option's number, ':' when a value is missing, '?' for an option it can't accept,
    // and -1 at the end of the options. optarg then points into argv itself, which the --base
    // handling depends on.
    const int c = getopt_long(argc, argv, OPTIONS_COURTES, OPTIONS_LONGUES, nullptr);
    if (c == -1) break;
    // Long options always move optind past their word.
    const std::string_view mot = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      // Returns at once, skipping the rest of the words and the checks after the loop: -j --help
      // shows the help, and so does --help followed by an invalid date. An error placed before it
      // is still reported first, because the scan goes from left to right.
      case 'h': ligne.action = LigneDeCommande::Action::Aide; return ligne;
      case 'V': ligne.action = LigneDeCommande::Action::Version; return ligne;
      // Repeated -C options add up in the order typed, and entrerDansRepertoires enters them one
      // after the other.
      case 'C': ligne.repertoires.emplace_back(optarg); break;
      case 'j':
        if (!demanderAction(ligne, commande, sansValeur(mot), LigneDeCommande::Action::Journal)) {
          return ligne;
        }
        break;
      case OPTION_BASE:
        // getopt_long accepts "--base=" as having a value, an empty one, so the empty case has to
        // be refused here. baseDemandee can then treat a non-null base as usable.
        if (*optarg == '\0') {
          refuser(ligne, "drive: l'option « %.*s » demande un argument\n", sansValeur(mot));
          return ligne;
        }
        // With several --base options the last one is used, but valeursBase remembers them all:
        // each may hold a password to mask and a word that must not reach drive-base.
        ligne.base = optarg;
        ligne.valeursBase.push_back(optarg);
        // "--base URI": the option's word is the one before the value.
        if (optind >= 2 && argv[optind - 1] == optarg) ligne.motsBase.push_back(argv[optind - 2]);
        break;
      case OPTION_INITIALISER_BASE:
        if (!demanderAction(ligne, commande, sansValeur(mot),
                            LigneDeCommande::Action::InitialiserBase)) {
          return ligne;
        }
        break;
      case OPTION_EXPORTER:
        if (*optarg == '\0') {
          refuser(ligne, "drive: l'option « %.*s » demande un argument\n", sansValeur(mot));
          return ligne;
        }
        // The command is claimed before the value is stored, so a conflict with an earlier command
        // leaves exporter untouched.
        if (!demanderAction(ligne, commande, sansValeur(mot), LigneDeCommande::Action::Exporter)) {
          return ligne;
        }
        ligne.exporter = optarg;
        break;
      case OPTION_IMPORTER_CATALOGUE:
      case OPTION_EXPORTER_CATALOGUE:
        if (*optarg == '\0') {
          refuser(ligne, "drive: l'option « %.*s » demande un argument\n", sansValeur(mot));
          return ligne;
        }
        if (!demanderAction(ligne, commande, sansValeur(mot),
                            c == OPTION_IMPORTER_CATALOGUE
                                ? LigneDeCommande::Action::ImporterCatalogue
                                : LigneDeCommande::Action::ExporterCatalogue)) {
          return ligne;
        }
        ligne.fichierCatalogue = optarg;
        break;
      case OPTION_CORRIGER:
        if (!demanderAction(ligne, commande, sansValeur(mot), LigneDeCommande::Action::Corriger)) {
          return ligne;
        }
        // The conflict between commands is tested before the number, so -j --corriger=abc is
        // refused for the clash and not for "abc".
        if (!lire_positif(optarg, ligne.venteACorriger)) {
          refuser(ligne, "drive: vente invalide « %.*s » (numéro de vente attendu)\n", optarg);
          return ligne;
        }
        break;
      case OPTION_RAPPORT_Z:
        if (!date_valide(optarg)) {
          refuser(ligne, "drive: date invalide « %.*s » (AAAA-MM-JJ attendu)\n", optarg);
          return ligne;
        }
        // Stored before falling through, as the shared code below only chooses the action.
        // --rapport-x enters below this line and leaves jour unset by this scan.
        ligne.rapportJour.jour = optarg;
        [[fallthrough]];
      case OPTION_RAPPORT_X:
        if (!demanderAction(ligne, commande, sansValeur(mot),
                            c == OPTION_RAPPORT_Z ? LigneDeCommande::Action::RapportZ
                                                  : LigneDeCommande::Action::RapportX)) {
          return ligne;
        }
        break;
      case OPTION_INITIALISER: ligne.action = LigneDeCommande::Action::Initialiser; break;
      case OPTION_DEPUIS:
      case OPTION_JUSQUA:
        // The two bounds share this check and differ only in the field they fill; a repeated
        // option replaces the earlier date.
        if (!date_valide(optarg)) {
          refuser(ligne, "drive: date invalide « %.*s » (AAAA-MM-JJ attendu)\n", optarg);
          return ligne;
        }
        (c == OPTION_DEPUIS ? ligne.journal.depuis : ligne.journal.jusqua) = optarg;
        if (sansRapport.empty()) sansRapport = sansValeur(mot);
        break;
      case OPTION_FORMAT:
        if (std::string_view(optarg) == "html") {
          // The page: the journal's only, the last --format given winning.
          ligne.journal.html = true;
          // The output formats exclude one another, so choosing the page clears both CSV flags;
          // the CSV branch clears html in the same way.
          ligne.journal.csv = ligne.journal.csvFr = false;
          if (sansJournal.empty()) sansJournal = "--format=html";
          break;
        }
        // A receipt's formats are the text and the printer's bytes.
        if (std::string_view(optarg) == "texte" || std::string_view(optarg) == "escpos") {
          // Leaves the journal's flags alone. formatTicket is what lets the checks after the loop
          // refuse this format with a command that prints no receipt, for instance -j
          // --format=texte.
          ligne.ticket.escpos = std::string_view(optarg) == "escpos";
          formatTicket = optarg;
          break;
        }
        if (std::string_view(optarg) != "csv" && std::string_view(optarg) != "csv-fr") {
          // The list of expected formats depends on the command read so far, since the receipt and
          // day reports take other formats than the journals.
          refuser(ligne,
                  ligne.action == LigneDeCommande::Action::Ticket ||
                          ligne.action == LigneDeCommande::Action::RapportZ ||
                          ligne.action == LigneDeCommande::Action::RapportX
                      ? "drive: format inconnu « %.*s » (texte ou escpos attendu)\n"
                      : "drive: format inconnu « %.*s » (csv ou csv-fr attendu)\n",
                  optarg);
          return ligne;
        }
        // csv is set for both variants and csvFr only marks the French one, so a test of csv alone
        // covers the two.
        ligne.journal.csv = true;
        ligne.journal.csvFr = std::string_view(optarg) == "csv-fr";
        ligne.journal.html = false;
        if (sansRapport.empty()) sansRapport = sansValeur(mot);
        break;
      case OPTION_GRAPHIQUE:
        ligne.journal.graphique = true;
        if (sansJournal.empty()) sansJournal = sansValeur(mot);
        break;
      case OPTION_PAR_HEURE:
        // Only recorded here: --graphique may still follow, so the need for it is checked after
        // the loop.
        ligne.journal.parHeure = true;
        if (sansJournal.empty()) sansJournal = sansValeur(mot);
        break;
      case OPTION_SIGNATAIRE:
        ligne.journal.signataire = true;
        if (sansJournal.empty()) sansJournal = sansValeur(mot);
        break;
      case OPTION_EVENEMENTS:
        if (!demanderAction(ligne, commande, sansValeur(mot),
                            LigneDeCommande::Action::Evenements)) {
          return ligne;
        }
        break;
      case OPTION_ANCRE:
      case OPTION_EMPREINTE_CLE: {
        std::string hex = optarg;
        // Works on a copy in lower case, so the digits may be typed in either case while the
        // message still quotes the value as typed. The lambda takes an unsigned char because
        // tolower is undefined for negative values, which a plain char above 127 can give.
        std::transform(hex.begin(), hex.end(), hex.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        // Both bounds are included: 64 hexadecimal digits are a whole SHA-256 digest and 16 are
        // the shortest prefix accepted. Fifteen digits, or sixteen with a "g" among them, are
        // refused.
        if (hex.size() < 16 || hex.size() > 64 ||
            hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
          refuser(ligne,
                  c == OPTION_ANCRE
                      ? "drive: ancre invalide « %.*s » (16 à 64 chiffres hexadécimaux attendus)\n"
                      : "drive: empreinte invalide « %.*s » (16 à 64 chiffres hexadécimaux "
                        "attendus)\n",
                  optarg);
          return ligne;
        }
        // Anchors add up; the key's fingerprint also checks an archive's
        // signature.
        if (c == OPTION_ANCRE) {
          ligne.journal.ancres.push_back(hex);
        } else {
          ligne.journal.empreinteCle = hex;
        }
        // Two trackers are needed because the allowed commands differ: --empreinte-cle also goes
        // with --verifier-archive, whereas --ancre needs a journal report.
        std::string_view& seule = c == OPTION_ANCRE ? sansRegistre : empreinte;
        if (seule.empty()) seule = sansValeur(mot);
        break;
      }
      case OPTION_CLE_PUBLIQUE:
        ligne.journal.clePublique = optarg;
        if (sansRegistre.empty()) sansRegistre = sansValeur(mot);
        break;
      case OPTION_ARCHIVER:
        if (!periode_archivable(optarg)) {
          refuser(ligne, "drive: période invalide « %.*s » (AAAA ou AAAA-MM attendu)\n", optarg);
          return ligne;
        }
        if (!demanderAction(ligne, commande, sansValeur(mot), LigneDeCommande::Action::Archiver)) {
          return ligne;
        }
        ligne.periodeArchive = optarg;
        break;
      case OPTION_VERS:
      case OPTION_VERIFIER_ARCHIVE:
        if (*optarg == '\0') {
          refuser(ligne, "drive: l'option « %.*s » demande un argument\n", sansValeur(mot));
          return ligne;
        }
        // --vers only qualifies --archiver, so it leaves before demanderAction; claiming a command
        // here would make the two options clash.
        if (c == OPTION_VERS) {
          ligne.versArchive = optarg;
          if (sansArchive.empty()) sansArchive = sansValeur(mot);
          break;
        }
        if (!demanderAction(ligne, commande, sansValeur(mot),
                            LigneDeCommande::Action::VerifierArchive)) {
          return ligne;
        }
        ligne.fichierArchive = optarg;
        break;
      case OPTION_CREER_CLE:
        if (!demanderAction(ligne, commande, sansValeur(mot), LigneDeCommande::Action::CreerCle)) {
          return ligne;
        }
        ligne.fichierCle = optarg;
        break;
      case OPTION_TICKET:
        if (!demanderAction(ligne, commande, sansValeur(mot), LigneDeCommande::Action::Ticket)) {
          return ligne;
        }
        if (!lire_choix_ticket(optarg, ligne.ticket)) {
          refuser(ligne,
                  "drive: ticket invalide « %.*s » (numéro de vente, dernier ou client:N "
                  "attendu)\n",
                  optarg);
          return ligne;
        }
        break;
      case OPTION_LARGEUR:
        // The number is written straight into ligne.ticket even when the width is then refused.
        // The tests must keep this order, since largeur_ticket_valide reads what lire_positif has
        // just stored.
        if (!lire_positif(optarg, ligne.ticket.largeur) ||
            !largeur_ticket_valide(ligne.ticket.largeur)) {
          refuser(ligne, "drive: largeur invalide « %.*s » (32, 48 ou 80 attendu)\n", optarg);
          return ligne;
        }
        if (sansTicket.empty()) sansTicket = sansValeur(mot);
        break;
      case OPTION_IMPRIMANTE:
        if (*optarg == '\0') {
          refuser(ligne, "drive: l'option « %.*s » demande un argument\n", sansValeur(mot));
          return ligne;
        }
        ligne.ticket.imprimante = optarg;
        if (sansTicket.empty()) sansTicket = sansValeur(mot);
        break;
      // The ':' near the start of OPTIONS_COURTES makes getopt_long report a missing value this
      // way instead of with '?'. -C is the only letter that takes a value, so it can be named
      // outright; the word itself could be a group such as "-jC".
      case ':':
        refuser(ligne, "drive: l'option « %.*s » demande un argument\n",
                mot.starts_with("--") ? sansValeur(mot) : "-C");
        return ligne;
      default: {
        // optopt is 0 for an unknown long option, the option's letter for a
        // known long one given a value, the letter itself for a short one.
        const char lettre[] = {'-', static_cast<char>(optopt), '\0'};
        // Zero is tested first because it names no option at all. Then --help=x gives optopt 'h',
        // which the table lists without argument, so the message says that it takes none; -x gives
        // 'x', which is not in the table, and the letter is quoted.
        if (optopt == 0) {
          refuser(ligne, "drive: option inconnue « %.*s »\n", sansValeur(mot));
        } else if (sansArgument(optopt)) {
          refuser(ligne, "drive: l'option « %.*s » ne prend pas d'argument\n", sansValeur(mot));
        } else {
          refuser(ligne, "drive: option inconnue « %.*s »\n", lettre);
        }
        return ligne;
      }
    }
  }
  // A day's report prints as a receipt does.
  const bool jour = ligne.action == LigneDeCommande::Action::RapportZ ||
                    ligne.action == LigneDeCommande::Action::RapportX;
  // Copied once the scan is over, because --largeur, --format=escpos and --imprimante may stand
  // before or after the report option. Without this step they would stay in ligne.ticket and the
  // report would not get them.
  if (jour) {
    ligne.rapportJour.largeur = ligne.ticket.largeur;
    ligne.rapportJour.escpos = ligne.ticket.escpos;
    ligne.rapportJour.imprimante = ligne.ticket.imprimante;
  }
  const bool ticket = ligne.action == LigneDeCommande::Action::Ticket;
  const bool rapport = ligne.action == LigneDeCommande::Action::Journal ||
                       ligne.action == LigneDeCommande::Action::Evenements;
  // The first true test wins, so the order of this chain decides the message. The operand comes
  // first because the words after it were never read: in --depuis=2026-01-31 x -j the scan stops
  // at x, and complaining that --depuis lacks --journal would mislead.
  if (optind < argc) {
    refuser(ligne, "drive: opérande inattendu « %.*s »\n", argv[optind]);
  } else if (ticket && ligne.journal.csv) {
    // Has to come before the sansRapport test: --format=csv fills sansRapport too, so --ticket=4
    // --format=csv would otherwise be told that --format needs a journal, not that this format
    // doesn't suit a receipt.
    refuser(ligne, "drive: le format « %.*s » ne va pas avec « --ticket »\n",
            ligne.journal.csvFr ? "csv-fr" : "csv");
  } else if (jour && ligne.journal.csv) {
    char texte[200];
    std::snprintf(texte, sizeof texte, "drive: le format « %%.*s » ne va pas avec « %.*s »\n",
                  static_cast<int>(std::min<std::size_t>(commande.size(), 64)), commande.data());
    refuser(ligne, texte, ligne.journal.csvFr ? "csv-fr" : "csv");
  } else if (!formatTicket.empty() && rapport) {
    char texte[200];
    std::snprintf(texte, sizeof texte, "drive: le format « %%.*s » ne va pas avec « %.*s »\n",
                  static_cast<int>(std::min<std::size_t>(commande.size(), 64)), commande.data());
    refuser(ligne, texte, formatTicket);
  } else if (!formatTicket.empty() && !ticket && !jour) {
    // A journal report was handled by the branch above, so this one answers for the remaining
    // commands and for a line with no command.
    refuser(ligne, "drive: le format « %.*s » ne sert qu'avec --ticket\n", formatTicket);
  } else if (!sansTicket.empty() && !ticket && !jour) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --ticket\n", sansTicket);
  } else if (!sansJournal.empty() && ligne.action != LigneDeCommande::Action::Journal) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --journal\n", sansJournal);
  } else if (!sansRegistre.empty() && !rapport) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --journal ou --evenements\n",
            sansRegistre);
  } else if (!empreinte.empty() && !rapport &&
             ligne.action != LigneDeCommande::Action::VerifierArchive) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --journal ou --verifier-archive\n",
            empreinte);
  } else if (!sansArchive.empty() && ligne.action != LigneDeCommande::Action::Archiver) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --archiver\n", sansArchive);
  } else if (!sansRapport.empty() && ligne.action != LigneDeCommande::Action::Journal &&
             ligne.action != LigneDeCommande::Action::Evenements) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --journal ou --evenements\n",
            sansRapport);
  } else if (ligne.journal.graphique && (ligne.journal.csv || ligne.journal.html)) {
    // --graphique also fills sansJournal, so a command other than --journal has been refused above
    // and only the clash of outputs is left to test.
    refuser(ligne, "drive: l'option « --graphique » ne va pas avec « %.*s »\n",
            ligne.journal.html ? "--format=html" : "--format=csv");
  } else if (ligne.journal.parHeure && !ligne.journal.graphique) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --graphique\n", "--par-heure");
  }
  return ligne;
}

// Results of the writes are not looked at here; terminerTexte is what turns an output error into
// an exit status.
void afficherAide(Console& console) {
  console.ecrire(AIDE);
  if (CONTACT[0] != '\0') console.imprimer("\nSignalez les anomalies à <%s>.\n", CONTACT);
}

void afficherVersion(Console& console) {
  console.imprimer("drive %s\n", VERSION);
  console.ecrire(DESCRIPTION_COURTE);
  console.ecrire(LICENCE);
}

// Ends a text output and gives its exit status. The console is emptied before sortie is closed, so
// that text still held is not left behind. Both tests matter: the close can succeed although an
// earlier write failed, and erreur() still reports that. The second vider pushes out the
// diagnostic itself.
int terminerTexte(Console& console, SortieFd& sortie) {
  console.vider();
  if (sortie.fermer() && sortie.erreur() == 0) return 0;
  console.imprimerErreur("drive: erreur d'écriture : %s\n", std::strerror(sortie.erreur()));
  console.vider();
  return 1;
}

// Each chdir starts from the directory reached by the one before, so -C a -C b ends in a/b. On a
// failure the directories already entered stay in effect, and false tells the caller that the
// working directory is not the one asked for. Without -C it does nothing and returns true.
bool entrerDansRepertoires(Console& console, const LigneDeCommande& ligne) {
  for (const char* repertoire : ligne.repertoires) {
    if (::chdir(repertoire) != 0) {
      // Saved at once, because the console call may change errno before strerror reads it.
      const int erreur = errno;
      console.imprimerErreur("drive: impossible d'entrer dans le répertoire « %s » : %s\n",
                             repertoire, std::strerror(erreur));
      return false;
    }
  }
  return true;
}

// Null means that the data are in files. The pointer returned is borrowed from argv or from the
// caller's value, so it is not to be freed and does not outlive them.
const char* baseDemandee(const LigneDeCommande& ligne, const char* valeurDriveBase) {
  // Sessions, the two reports and the database's own commands use it; a new
  // donnee/, a key and an archive to verify are files whatever the
  // environment says.
  using Action = LigneDeCommande::Action;
  // Tested before base, so these commands ignore even an explicit --base.
  if (ligne.action == Action::Initialiser || ligne.action == Action::CreerCle ||
      ligne.action == Action::VerifierArchive) {
    return nullptr;
  }
  // The command line prevails over the environment, and a DRIVE_BASE that is empty counts as not
  // set.
  if (ligne.base != nullptr) return ligne.base;
  return valeurDriveBase != nullptr && valeurDriveBase[0] != '\0' ? valeurDriveBase : nullptr;
}

// True means that the command can't run and that the reason has been written. Only the two
// commands that act on the database itself require one; for the others a null base is a valid
// answer and gives false.
bool baseManquante(Console& console, const LigneDeCommande& ligne, const char* base) {
  const char* option = ligne.action == LigneDeCommande::Action::InitialiserBase
                           ? "--initialiser-base"
                       : ligne.action == LigneDeCommande::Action::Exporter ? "--exporter"
                                                                           : nullptr;
  if (option == nullptr || base != nullptr) return false;
  console.imprimerErreur("drive: l'option « %s » demande une base (--base=URI ou DRIVE_BASE)\n%s",
                         option, ESSAYEZ);
  return true;
}

namespace {

// Whether `valeur` lies within the word `mot`.
bool dansLeMot(const char* mot, const char* valeur) {
  // Compares positions in memory, so another word with the same text doesn't match. The end is
  // included: an empty value points at the word's final nul and still belongs to it.
  return valeur >= mot && valeur <= mot + std::strlen(mot);
}

}  // namespace

// Overwrites the passwords in argv itself, the memory that process listings read on Linux. A base
// taken from the command line shares those bytes and is altered with them, so call this only once
// the real URI has been copied or passed on. Every --base is masked, including those replaced by a
// later one.
void cacherMotsDePasse(int argc, char* argv[], const LigneDeCommande& ligne) {
  for (int i = 0; i < argc; ++i) {
    for (const char* valeur : ligne.valeursBase) {
      if (!dansLeMot(argv[i], valeur)) continue;
      // valeur is const, so the same address is reached again through argv[i], which may be
      // written to.
      char* texte = argv[i] + (valeur - argv[i]);
      for (const auto& [debut, longueur] : motsDePasseDans(texte)) {
        std::memset(texte + debut, 'x', longueur);
      }
    }
  }
}

// Replaces this process with drive-base, so a return means that it failed, with the reason already
// written. base must be non-null and not yet masked, as its text is what the new program receives.
int lancerProgrammeBase(Console& console, int argc, char* argv[], const LigneDeCommande& ligne,
                        const char* base) {
  // drive-base is installed beside this program.
  char chemin[4096];
  // readlink adds no final nul, so the n it returns is the only mark of where the path ends, and
  // soi is built from it.
  const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 32);
  std::string programme = "drive-base";
  if (n > 0) {
    std::string_view soi(chemin, static_cast<std::size_t>(n));
    // Keeps the directory with its slash: "/usr/bin/drive" has its last slash at 8, so 9
    // characters are kept and the result is "/usr/bin/drive-base".
    programme = std::string(soi.substr(0, soi.rfind('/') + 1)) + programme;
  }
  std::vector<char*> arguments;
  // Starts at 0 because the new program also expects its name in first place.
  for (int i = 0; i < argc; ++i) {
    // Drops the words of --base so that the URI, which may hold a password, does not appear in the
    // new command line; it travels in DRIVE_BASE instead. "--base=URI" goes through the first
    // test. For "--base URI" the first test finds the value and the second the option word, so
    // drive --base URI -j becomes drive -j.
    const bool motDeBase =
        std::ranges::any_of(ligne.valeursBase,
                            [&](const char* v) { return dansLeMot(argv[i], v); }) ||
        std::ranges::find(ligne.motsBase, argv[i]) != ligne.motsBase.end();
    if (!motDeBase) arguments.push_back(argv[i]);
  }
  // execv finds the end of the list by this null pointer.
  arguments.push_back(nullptr);
  // The 1 replaces an inherited DRIVE_BASE, without which a --base on the command line would lose
  // to the environment.
  if (::setenv("DRIVE_BASE", base, 1) != 0) {
    const int erreur = errno;
    console.imprimerErreur("drive: impossible de lancer « %s » pour la base de données : %s\n",
                           programme.c_str(), std::strerror(erreur));
    console.vider();
    return STATUT_USAGE;
  }
  // A successful execv discards this program's memory, including text still waiting in the
  // console, so it has to be written out first.
  console.vider();
  ::execv(programme.c_str(), arguments.data());
  // Reached only when execv failed, since it doesn't return otherwise; errno is saved before the
  // console can change it.
  const int erreur = errno;
  console.imprimerErreur("drive: impossible de lancer « %s » pour la base de données : %s\n",
                         programme.c_str(), std::strerror(erreur));
  console.vider();
  return STATUT_USAGE;
}

bool couleursRefusees(const char* valeurNoColor) {
  // Null stands for a variable that isn't set, and an empty value is treated the same, so
  // NO_COLOR= keeps the colours while NO_COLOR=0 removes them.
  return valeurNoColor != nullptr && valeurNoColor[0] != '\0';
}
