// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ligne_de_commande.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/console/console.h"
#include "app/core_logic/enregistrement.h"

#ifndef DRIVE_VERSION
#error "DRIVE_VERSION comes from the build (the project version)"
#endif

namespace {

constexpr char OPTIONS_COURTES[] = "+:hVC:j";  // '+': the first operand ends the options

// The journal's report options have no letter.
constexpr int OPTION_DEPUIS = 256;
constexpr int OPTION_JUSQUA = 257;
constexpr int OPTION_FORMAT = 258;
constexpr int OPTION_EVENEMENTS = 259;
constexpr int OPTION_ANCRE = 260;
constexpr int OPTION_CLE_PUBLIQUE = 261;
constexpr int OPTION_EMPREINTE_CLE = 262;
constexpr int OPTION_CREER_CLE = 263;

constexpr option OPTIONS_LONGUES[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"repertoire", required_argument, nullptr, 'C'},
    {"journal", no_argument, nullptr, 'j'},
    {"depuis", required_argument, nullptr, OPTION_DEPUIS},
    {"jusqu-a", required_argument, nullptr, OPTION_JUSQUA},
    {"format", required_argument, nullptr, OPTION_FORMAT},
    {"evenements", no_argument, nullptr, OPTION_EVENEMENTS},
    {"ancre", required_argument, nullptr, OPTION_ANCRE},
    {"cle-publique", required_argument, nullptr, OPTION_CLE_PUBLIQUE},
    {"empreinte-cle", required_argument, nullptr, OPTION_EMPREINTE_CLE},
    {"creer-cle", required_argument, nullptr, OPTION_CREER_CLE},
    {nullptr, 0, nullptr, 0},
};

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
    "      --evenements      vérifier le journal des événements, l'afficher et quitter\n"
    "      --depuis=DATE     les enregistrements à partir du jour DATE (AAAA-MM-JJ)\n"
    "      --jusqu-a=DATE    les enregistrements jusqu'au jour DATE inclus\n"
    "      --format=csv      en CSV, sans tableau ni résumé ; csv-fr : « ; » et virgule\n"
    "      --ancre=HEX       avec -j : exiger l'enregistrement dont l'empreinte commence\n"
    "                        par HEX (16 à 64 chiffres hexadécimaux, notés à une clôture)\n"
    "      --cle-publique=FICHIER  avec -j : vérifier les signatures avec cette clé\n"
    "                        (sinon donnee/journal.pub)\n"
    "      --empreinte-cle=HEX  avec -j : exiger une clé publique de cette empreinte\n"
    "      --creer-cle=FICHIER  créer une paire de clés Ed25519 : la clé privée dans\n"
    "                        FICHIER (hors de donnee/), la publique dans donnee/journal.pub\n"
    "\n"
    "Fichiers, dans donnee/ sous le répertoire de travail :\n"
    "  articles.txt  le catalogue : référence, poids (kg), volume (l), prix (€)\n"
    "  client.txt    les clients : numéro, cagnotte (€), état (0 utilisable, 1 suspendue)\n"
    "  mdp.txt       le mot de passe du responsable, chiffré par décalage\n"
    "  journal.txt   le journal des ventes et des clôtures, chaînés par empreinte SHA-256\n"
    "  evenements.txt  le journal des actes du responsable, chaîné de même\n"
    "\n"
    "Ce que la chaîne prouve : un enregistrement modifié, supprimé, inséré ou\n"
    "déplacé sans recalculer la chaîne est détecté ; après une clôture signée ou\n"
    "dont l'ancre est notée, toute réécriture jusqu'à elle l'est aussi. Ce qu'elle\n"
    "ne prouve pas : une chaîne entièrement recalculée (ou un journal coupé ou\n"
    "supprimé) par qui peut écrire les fichiers, sans clé ni ancre pour l'attester.\n"
    "\n"
    "Environnement :\n"
    "  NO_COLOR      défini et non vide : les messages sont écrits sans couleurs\n"
    "  DRIVE_CLE     la clé privée qui signe chaque clôture du journal\n"
    "\n"
    "Statut de sortie : 0, 1 si --journal ou --evenements trouve le journal altéré\n"
    "ou illisible (ou l'ancre absente), ou si la sortie ne peut être écrite,\n"
    "ou 2 si la ligne de commande est incorrecte.\n"
    "\n"
    "Signalez les problèmes à <drive@localhost>.\n";

constexpr char VERSION[] = DRIVE_VERSION;
constexpr char DESCRIPTION_COURTE[] =
    "Programme de caisse d'un drive : interfaces responsable et client.\n";

constexpr char ESSAYEZ[] = "Essayez « drive --help ».\n";

// The option as typed, without an attached "=value".
std::string_view sansValeur(std::string_view mot) { return mot.substr(0, mot.find('=')); }

// A usage error: the diagnostic (format with one "%.*s"), then the hint.
// An absurdly long word is cut (between two UTF-8 characters) so that the
// whole diagnostic fits.
void refuser(LigneDeCommande& ligne, const char* format, std::string_view mot) {
  constexpr std::size_t MOT_MAX = 128;
  if (mot.size() > MOT_MAX) {
    std::size_t fin = MOT_MAX;
    while (fin > 0 && (static_cast<unsigned char>(mot[fin]) & 0xC0U) == 0x80U) --fin;
    mot = mot.substr(0, fin);
  }
  ligne.action = LigneDeCommande::Action::Erreur;
  const int n = std::snprintf(ligne.erreur, sizeof ligne.erreur, format,
                              static_cast<int>(mot.size()), mot.data());
  const std::size_t pris =
      n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof ligne.erreur - 1);
  std::snprintf(ligne.erreur + pris, sizeof ligne.erreur - pris, "%s", ESSAYEZ);
}

}  // namespace

LigneDeCommande analyserLigneDeCommande(int argc, char* argv[]) {
  LigneDeCommande ligne;
  std::string_view sansRapport;  // the first report option, which needs a report
  std::string_view sansJournal;  // the first option of --journal alone
  opterr = 0;                    // the diagnostics below are the program's own
  optind = 0;                    // a fresh scan, also when called more than once
  while (true) {
    const int c = getopt_long(argc, argv, OPTIONS_COURTES, OPTIONS_LONGUES, nullptr);
    if (c == -1) break;
    // Long options always move optind past their word.
    const std::string_view mot = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      case 'h': ligne.action = LigneDeCommande::Action::Aide; return ligne;
      case 'V': ligne.action = LigneDeCommande::Action::Version; return ligne;
      case 'C': ligne.repertoires.emplace_back(optarg); break;
      case 'j': ligne.action = LigneDeCommande::Action::Journal; break;
      case OPTION_DEPUIS:
      case OPTION_JUSQUA:
        if (!date_valide(optarg)) {
          refuser(ligne, "drive: date invalide « %.*s » (AAAA-MM-JJ attendu)\n", optarg);
          return ligne;
        }
        (c == OPTION_DEPUIS ? ligne.journal.depuis : ligne.journal.jusqua) = optarg;
        if (sansRapport.empty()) sansRapport = sansValeur(mot);
        break;
      case OPTION_FORMAT:
        if (std::string_view(optarg) != "csv" && std::string_view(optarg) != "csv-fr") {
          refuser(ligne, "drive: format inconnu « %.*s » (csv ou csv-fr attendu)\n", optarg);
          return ligne;
        }
        ligne.journal.csv = true;
        ligne.journal.csvFr = std::string_view(optarg) == "csv-fr";
        if (sansRapport.empty()) sansRapport = sansValeur(mot);
        break;
      case OPTION_EVENEMENTS: ligne.action = LigneDeCommande::Action::Evenements; break;
      case OPTION_ANCRE:
      case OPTION_EMPREINTE_CLE: {
        std::string hex = optarg;
        std::transform(hex.begin(), hex.end(), hex.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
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
        (c == OPTION_ANCRE ? ligne.journal.ancre : ligne.journal.empreinteCle) = hex;
        if (sansJournal.empty()) sansJournal = sansValeur(mot);
        break;
      }
      case OPTION_CLE_PUBLIQUE:
        ligne.journal.clePublique = optarg;
        if (sansJournal.empty()) sansJournal = sansValeur(mot);
        break;
      case OPTION_CREER_CLE:
        ligne.action = LigneDeCommande::Action::CreerCle;
        ligne.fichierCle = optarg;
        break;
      case ':':
        refuser(ligne, "drive: l'option « %.*s » demande un argument\n",
                mot.starts_with("--") ? sansValeur(mot) : "-C");
        return ligne;
      default: {
        // optopt is 0 for an unknown long option, the option's letter for a
        // known long one given a value, the letter itself for a short one.
        const char lettre[] = {'-', static_cast<char>(optopt), '\0'};
        if (optopt == 0) {
          refuser(ligne, "drive: option inconnue « %.*s »\n", sansValeur(mot));
        } else if (optopt == 'h' || optopt == 'V' || optopt == 'j' || optopt == OPTION_EVENEMENTS) {
          refuser(ligne, "drive: l'option « %.*s » ne prend pas d'argument\n", sansValeur(mot));
        } else {
          refuser(ligne, "drive: option inconnue « %.*s »\n", lettre);
        }
        return ligne;
      }
    }
  }
  if (optind < argc) {
    refuser(ligne, "drive: opérande inattendu « %.*s »\n", argv[optind]);
  } else if (!sansJournal.empty() && ligne.action != LigneDeCommande::Action::Journal) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --journal\n", sansJournal);
  } else if (!sansRapport.empty() && ligne.action != LigneDeCommande::Action::Journal &&
             ligne.action != LigneDeCommande::Action::Evenements) {
    refuser(ligne, "drive: l'option « %.*s » ne sert qu'avec --journal ou --evenements\n",
            sansRapport);
  }
  return ligne;
}

void afficherAide(Console& console) { console.ecrire(AIDE); }

void afficherVersion(Console& console) {
  console.imprimer("drive %s\n", VERSION);
  console.ecrire(DESCRIPTION_COURTE);
}

bool entrerDansRepertoires(Console& console, const LigneDeCommande& ligne) {
  for (const char* repertoire : ligne.repertoires) {
    if (::chdir(repertoire) != 0) {
      const int erreur = errno;
      console.imprimerErreur("drive: impossible d'entrer dans le répertoire « %s » : %s\n",
                             repertoire, std::strerror(erreur));
      return false;
    }
  }
  return true;
}

bool couleursRefusees(const char* valeurNoColor) {
  return valeurNoColor != nullptr && valeurNoColor[0] != '\0';
}
