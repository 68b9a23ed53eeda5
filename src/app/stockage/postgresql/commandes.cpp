// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/commandes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/core_logic/client.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/responsable.h"
#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/chargement.h"
#include "app/stockage/postgresql/connexion.h"
#include "app/stockage/postgresql/schema.h"
#include "app/stockage/postgresql/schema_libelles.h"
#include "app/stockage/texte/stockage_texte.h"

using postgresql::Connexion;
using postgresql::Copie;
using postgresql::lireCopie;
using postgresql::lireEntier;

namespace {

constexpr const char* ERREUR_DEJA_INITIALISEE =
    "\033[31mERREUR : La base est déjà initialisée.\033[0m\n";
constexpr const char* ERREUR_IMPORT =
    "\033[31mERREUR : La base n'a pas pu être initialisée (%s).\033[0m\n";
constexpr const char* ERREUR_EXPORT = postgresql::ERREUR_LECTURE;
constexpr const char* ERREUR_ECRITURE = "\033[31mERREUR : %s n'a pas pu être écrit (%s).\033[0m\n";

// The journals: kept in the database line by line.
constexpr std::string_view JOURNAUX[] = {postgresql::JOURNAL_VENTES,
                                         postgresql::JOURNAL_EVENEMENTS};

// Matches the whole name, so a file that merely begins like a journal is still kept among the
// whole files.
bool estJournal(std::string_view nom) {
  return std::find(std::begin(JOURNAUX), std::end(JOURNAUX), nom) != std::end(JOURNAUX);
}

// The password file: read through a link, as the program reads it.
constexpr std::string_view MOT_DE_PASSE = "mdp.txt";

bool connecter(Console& console, Connexion& connexion, const char* uri) {
  std::string erreur;
  if (!connexion.ouvrir(uri, erreur)) {
    postgresql::signalerConnexionImpossible(console, connexion, erreur);
    return false;
  }
  // A command's COPY of a whole shop may run longer than a till's
  // statement; each of its exchanges keeps the deadline all the same.
  if (connexion.executer("SET statement_timeout = 0").ok()) return true;
  postgresql::signalerBaseMuette(console, connexion.message());
  return false;
}

// A connection lost during a command is reported like one never made.
void signalerEchec(Console& console, const Connexion& connexion, const char* format,
                   const std::string& erreur) {
  // On a lost connection `format` is ignored: the message is then about the database being out of
  // reach, not about the step that happened to be running.
  if (!connexion.vivante()) {
    postgresql::signalerBaseMuette(console, erreur);
  } else {
    console.imprimerErreur(format, erreur.c_str());
  }
}

// Reads a whole file of donnee/ that is a regular file, and its permission
// bits; false with errno.
bool lireFichier(const std::string& chemin, std::string& contenu, unsigned* droits = nullptr) {
  // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps the open from hanging on
  // a FIFO that has no writer.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The type is checked on the open descriptor rather than on the path, so the file examined is
  // the very one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return false;
  }
  if (droits != nullptr) *droits = st.st_mode & 07777U;
  contenu.clear();
  // errno is saved before close, which may overwrite it, then restored for the caller's message.
  const int erreur = toutLire(fd, contenu) ? 0 : errno;
  ::close(fd);
  errno = erreur;
  return erreur == 0;
}

// The files of donnee/ kept whole: every regular file but the two tables,
// the journals, the lock and the temporaries of interrupted saves. The
// password file may be a link, as the program reads it through one.
std::vector<std::string> fichiersEntiers() {
  std::vector<std::string> noms;
  DIR* dossier = ::opendir(DOSSIER_DONNEES);
  if (dossier == nullptr) return noms;
  while (const dirent* entree = ::readdir(dossier)) {
    const std::string_view nom = entree->d_name;
    if (nom.starts_with('.') || nom == "articles.txt" || nom == "client.txt" || estJournal(nom) ||
        nom == postgresql::FICHIER_LIBELLES || nom == postgresql::FICHIER_BOUTIQUE ||
        nom.find(MARQUE_TEMPORAIRE) != std::string_view::npos) {
      continue;
    }
    struct stat st {};
    const std::string chemin = std::string(DOSSIER_DONNEES) + "/" + std::string(nom);
    const int r = nom == MOT_DE_PASSE ? ::stat(chemin.c_str(), &st) : ::lstat(chemin.c_str(), &st);
    if (r == 0 && S_ISREG(st.st_mode)) noms.emplace_back(nom);
  }
  ::closedir(dossier);
  std::sort(noms.begin(), noms.end());
  return noms;
}

// Once this succeeds the connection is in copy mode: the caller must send its rows and end the
// COPY before it can run another command. When the result carries no message, the connection's own
// is used.
bool commencerCopie(Connexion& connexion, const char* sql, std::string& erreur) {
  const postgresql::Resultat r = connexion.executer(sql);
  if (r.ok()) return true;
  erreur = r.message().empty() ? connexion.message() : r.message();
  return false;
}

bool importerArticles(Connexion& connexion, const TableArticles& articles, std::string& erreur) {
  return commencerCopie(connexion, postgresql::COPIE_ARTICLES, erreur) &&
         postgresql::envoyerArticles(connexion, articles, erreur) &&
         postgresql::figerCatalogue(connexion);
}

bool importerClients(Connexion& connexion, const TableClients& clients, std::string& erreur) {
  if (!commencerCopie(connexion, "COPY drive.clients (position, numero, cagnotte, etat) FROM STDIN",
                      erreur)) {
    return false;
  }
  Copie copie(connexion);
  // Positions start at 1 and follow the order of the table; the export sorts on them to give the
  // lines back in that order. With no clients the loop sends nothing, and terminer still has to
  // close the COPY.
  for (int i = 0; i < clients.nbClients; ++i) {
    const auto rang = static_cast<std::size_t>(i);
    std::string& t = copie.tampon();
    t += std::to_string(i + 1);
    t += '\t';
    t += std::to_string(clients.numero[i]);
    t += '\t';
    t += postgresql::texteMontant(clients.cagnotte[rang]);
    t += '\t';
    t += std::to_string(clients.etat[rang]);
    // A refused row stops the sending; terminer below then gives the outcome and the message.
    if (!copie.ligneFinie()) break;
  }
  return copie.terminer(erreur);
}

// A journal's lines, the last one marked when the file does not end with a
// newline (a line a crash left unfinished); `nombre` counts them.
bool importerJournaux(Connexion& connexion, long long& nombre, std::string& erreur) {
  nombre = 0;
  if (!commencerCopie(connexion,
                      "COPY drive.journaux (journal, position, ligne, complete) FROM STDIN",
                      erreur)) {
    return false;
  }
  Copie copie(connexion);
  bool lu = true;
  for (const std::string_view nom : JOURNAUX) {
    std::string contenu;
    const std::string chemin = std::string(DOSSIER_DONNEES) + "/" + std::string(nom);
    if (!lireFichier(chemin, contenu)) {
      // A journal that does not exist yet is no error: it contributes no rows, and a missing sales
      // journal leaves `nombre` at 0.
      if (errno == ENOENT) continue;
      erreur = chemin + " : " + std::strerror(errno);
      // The function does not return here, because the COPY is still open and must be ended first.
      // `lu` remembers that the reading failed.
      lu = false;
      break;
    }
    std::string_view reste = contenu;
    long long position = 0;
    // For "a\nb", the first pass finds the newline at 1 and sends "a" at position 1 with complete
    // = t. The second finds none, so substr takes the rest and "b" goes out at position 2 with f.
    // An empty line between two newlines still gets its own row and position.
    while (!reste.empty()) {
      const std::size_t fin = reste.find('\n');
      std::string& t = copie.tampon();
      t += nom;
      t += '\t';
      t += std::to_string(++position);
      t += '\t';
      postgresql::echapperOctetsCopie(t, reste.substr(0, fin));
      t += fin == std::string_view::npos ? "\tf" : "\tt";
      // Skips the newline as well as the line; without the + 1 the next pass would find the same
      // newline at 0 and send a spurious empty line.
      reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin + 1);
      if (!copie.ligneFinie()) break;
    }
    // JOURNAUX[0] is the sales journal, so the lines of the events log are not part of the count
    // shown to the user.
    if (nom == JOURNAUX[0]) nombre = position;
  }
  std::string erreurCopie;
  const bool copie_ok = copie.terminer(erreurCopie);
  // The read error came first and names the file, so a later COPY error does not replace it. Rows
  // already sent do no harm: the caller does not commit after a failure.
  if (lu && !copie_ok) erreur = erreurCopie;
  return lu && copie_ok;
}

bool importerFichiers(Connexion& connexion, const std::vector<std::string>& noms,
                      std::string& erreur) {
  if (!commencerCopie(connexion, "COPY drive.fichiers (nom, droits, contenu) FROM STDIN", erreur)) {
    return false;
  }
  Copie copie(connexion);
  bool lu = true;
  for (const std::string& nom : noms) {
    std::string contenu;
    const std::string chemin = std::string(DOSSIER_DONNEES) + "/" + nom;
    // The password file is read through a link, as the program reads it.
    bool ok = false;
    unsigned droits = 0;
    if (nom == MOT_DE_PASSE) {
      // The link is resolved beforehand because lireFichier opens with O_NOFOLLOW and would refuse
      // it.
      const std::filesystem::path cible = std::filesystem::weakly_canonical(chemin);
      ok = lireFichier(cible.string(), contenu, &droits);
    } else {
      ok = lireFichier(chemin, contenu, &droits);
    }
    if (!ok) {
      erreur = chemin + " : " + std::strerror(errno);
      lu = false;
      break;
    }
    std::string& t = copie.tampon();
    postgresql::echapperCopie(t, nom);
    t += '\t';
    // The permission bits are written in decimal: 0600 is stored as 384. The export reads them
    // back as a decimal integer.
    t += std::to_string(droits);
    t += '\t';
    postgresql::echapperOctetsCopie(t, contenu);
    if (!copie.ligneFinie()) break;
  }
  std::string erreurCopie;
  const bool copie_ok = copie.terminer(erreurCopie);
  if (lu && !copie_ok) erreur = erreurCopie;
  return lu && copie_ok;
}

// A file of donnee/ kept line by line (schema_libelles.h).
struct Texte {
  const char* nom;
  std::string contenu;
};

bool importerTextes(Connexion& connexion, const std::vector<Texte>& textes, std::string& erreur) {
  for (const Texte& t : textes) {
    if (!postgresql::enregistrerTexte(connexion, t.nom, t.contenu, erreur)) return false;
  }
  return true;
}

// Where the export writes.
struct Destination {
  std::string dossier;  // ends with "/donnee/"
};

// The names the program itself gives the files of donnee/: an export
// removes those the database does not hold, so the directory is the
// snapshot and no more.
constexpr std::string_view NOMS_DU_PROGRAMME[] = {"articles.txt",
                                                  "articles.txt.bak",
                                                  "client.txt",
                                                  "client.txt.bak",
                                                  "journal.txt",
                                                  "journal.txt.partiel",
                                                  "journal.txt.applique",
                                                  "evenements.txt",
                                                  "evenements.txt.partiel",
                                                  "mdp.txt",
                                                  "journal.pub",
                                                  "libelles.txt",
                                                  "libelles.txt.bak",
                                                  "boutique.txt"};

// Writes one file of the export: a temporary renamed over the name, so a
// link planted there is replaced, never followed.
bool ecrire(Console& console, const Destination& destination, std::vector<std::string>& ecrits,
            const std::string& nom, std::string_view contenu, unsigned mode, Droits droits) {
  const std::string chemin = destination.dossier + nom;
  ecrits.push_back(nom);
  if (remplacerFichierSansSuivreLien(chemin, contenu, mode, droits)) return true;
  console.imprimerErreur(ERREUR_ECRITURE, chemin.c_str(), std::strerror(errno));
  return false;
}

// Removes the files of the program's names that this export did not write
// (a link among them is removed, not what it points to); false after
// saying why.
bool retirerLesAutres(Console& console, const Destination& destination,
                      const std::vector<std::string>& ecrits) {
  for (const std::string_view nom : NOMS_DU_PROGRAMME) {
    if (std::find(ecrits.begin(), ecrits.end(), nom) != ecrits.end()) continue;
    const std::string chemin = destination.dossier + std::string(nom);
    struct stat st {};
    if (::lstat(chemin.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlink(chemin.c_str()) != 0 && errno != ENOENT) {
      console.imprimerErreur(ERREUR_ECRITURE, chemin.c_str(), std::strerror(errno));
      return false;
    }
  }
  synchroniserDossier(destination.dossier.c_str());
  return true;
}

// Writes the files of one snapshot; false after saying why.
bool exporter(Console& console, Connexion& connexion, const Destination& destination) {
  std::string erreur;
  std::vector<std::string> ecrits;
  const postgresql::Resultat debut =
      connexion.executer("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (!debut.ok()) {
    signalerEchec(console, connexion, ERREUR_EXPORT, connexion.message());
    return false;
  }
  if (!postgresql::schemaConnu(console, connexion)) return false;
  char tampon[256];
  std::string contenu;
  const bool articlesLus = lireCopie(
      connexion,
      "COPY (SELECT reference, poids, volume, prix FROM drive.articles ORDER BY position) "
      "TO STDOUT",
      {false, false, false, false}, erreur, [&](const std::string* c) {
        const int n =
            formater_article(tampon, lireEntier(c[0]), postgresql::lireMontant(c[1]),
                             postgresql::lireMontant(c[2]), postgresql::lireMontant(c[3]));
        if (n > 0) contenu.append(tampon, std::min<std::size_t>(n, sizeof tampon - 1));
      });
  if (!articlesLus) {
    signalerEchec(console, connexion, ERREUR_EXPORT, erreur);
    return false;
  }
  if (!ecrire(console, destination, ecrits, "articles.txt", contenu, 0666, Droits::Conserver)) {
    return false;
  }
  contenu.clear();
  const bool clientsLus = lireCopie(
      connexion,
      "COPY (SELECT numero, cagnotte, etat FROM drive.clients ORDER BY position) TO STDOUT",
      {false, false, false}, erreur, [&](const std::string* c) {
        const int n = formater_client(tampon, lireEntier(c[0]), postgresql::lireMontant(c[1]),
                                      lireEntier(c[2]));
        if (n > 0) contenu.append(tampon, std::min<std::size_t>(n, sizeof tampon - 1));
      });
  if (!clientsLus) {
    signalerEchec(console, connexion, ERREUR_EXPORT, erreur);
    return false;
  }
  if (!ecrire(console, destination, ecrits, "client.txt", contenu, 0666, Droits::Conserver)) {
    return false;
  }
  for (const char* nom : {postgresql::FICHIER_LIBELLES, postgresql::FICHIER_BOUTIQUE}) {
    bool present = false;
    if (!postgresql::lireTexte(connexion, nom, contenu, present, erreur)) {
      signalerEchec(console, connexion, ERREUR_EXPORT, erreur);
      return false;
    }
    if (present && !ecrire(console, destination, ecrits, nom, contenu, 0666, Droits::Conserver)) {
      return false;
    }
  }
  for (const std::string_view nom : JOURNAUX) {
    contenu.clear();
    bool present = false;
    if (!postgresql::lireJournal(connexion, nom, contenu, present, erreur)) {
      signalerEchec(console, connexion, ERREUR_EXPORT, erreur);
      return false;
    }
    if (present &&
        !ecrire(console, destination, ecrits, std::string(nom), contenu, 0600, Droits::Imposer)) {
      return false;
    }
  }
  struct Fichier {
    std::string nom;
    unsigned droits;
    std::string contenu;
  };
  std::vector<Fichier> fichiers;
  const bool ok =
      lireCopie(connexion, "COPY (SELECT nom, droits, contenu FROM drive.fichiers) TO STDOUT",
                {false, false, true}, erreur, [&](const std::string* c) {
                  fichiers.push_back({c[0], static_cast<unsigned>(lireEntier(c[1])) & 0777U, c[2]});
                });
  if (!ok) {
    signalerEchec(console, connexion, ERREUR_EXPORT, erreur);
    return false;
  }
  for (const Fichier& f : fichiers) {
    // A name from the database never leaves the directory.
    if (f.nom.empty() || f.nom.find('/') != std::string::npos || f.nom.starts_with('.')) continue;
    if (!ecrire(console, destination, ecrits, f.nom, f.contenu, f.droits, Droits::Imposer)) {
      return false;
    }
  }
  connexion.executer("COMMIT");
  return retirerLesAutres(console, destination, ecrits);
}

// Creates `chemin` unless it is there; false with errno.
bool creerDossier(const std::string& chemin) {
  // Creates one level and no parents, so callers must create DIR before DIR/donnee/.
  return ::mkdir(chemin.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

namespace {

// A database of an older version is taken to this one, its data kept:
// `fait` says whether it was one. False after saying why it failed.
bool mettre_a_jour(Console& console, const char* uri, bool& fait) {
  fait = false;
  Connexion connexion;
  if (!connecter(console, connexion, uri)) return false;
  postgresql::Resultat r = connexion.executer("BEGIN");
  if (r.ok()) r = connexion.executer("SELECT pg_advisory_xact_lock(1685219702, 1)");
  std::string erreur;
  const int version = r.ok() ? postgresql::versionSchema(connexion, erreur) : -1;
  if (!r.ok()) erreur = connexion.message();
  if (version == 0 || version == postgresql::SCHEMA_INCOMPLET ||
      version >= postgresql::VERSION_SCHEMA) {
    return true;  // initialised or refused below, as ever
  }
  bool ok = version > 0 && postgresql::migrerSchema(connexion, version, erreur);
  if (ok) {
    r = connexion.executer("COMMIT");
    ok = r.ok();
    if (!ok) erreur = r.message().empty() ? connexion.message() : r.message();
  }
  if (!ok) {
    signalerEchec(console, connexion, ERREUR_IMPORT, erreur);
    return false;
  }
  fait = true;
  console.imprimer("Base mise à jour du format %d au format %d.\n", version,
                   postgresql::VERSION_SCHEMA);
  return true;
}

}  // namespace

int initialiser_base(Console& console, const char* uri) {
  // An older database is brought up to date, nothing else read or changed.
  bool misAJour = false;
  if (!mettre_a_jour(console, uri, misAJour)) return 1;
  if (misAJour) return 0;
  // Everything is read before the database is touched: a file that cannot
  // be read whole leaves it as it was. The files are held as a manager's
  // session holds them, so that no till changes them meanwhile.
  HorlogeSysteme horloge;
  StockageTexte fichiers(console, horloge);
  const Resultat tenus = fichiers.ouvrirSessionResponsable();
  if (!tenus.ok()) {
    signaler(console, tenus, Operation::SessionResponsable);
    return 1;
  }
  TableArticles articles;
  TableClients clients;
  if (!fichiers.charger(articles, clients).ok()) return 1;
  for (const auto& [tronquee, chemin] : {std::pair{articles.tronquee, CHEMIN_ARTICLES},
                                         std::pair{clients.tronquee, CHEMIN_CLIENTS}}) {
    if (tronquee) {
      console.imprimerErreur(
          "\033[31mERREUR : %s n'a pu être lu qu'en partie ; corrigez-le avant d'initialiser la "
          "base.\033[0m\n",
          chemin);
      return 1;
    }
  }
  // A checkout a crash left unfinished is completed first, on the files, as
  // the next session there would: the database never holds one.
  if (!annoncerReprises(console, fichiers.reprendre(-1, clients))) return 1;
  const std::vector<std::string> autres = fichiersEntiers();
  // The names and the shop, read whole now too; a missing one stays missing.
  std::vector<Texte> textes;
  for (const char* nom : {postgresql::FICHIER_LIBELLES, postgresql::FICHIER_BOUTIQUE}) {
    const std::string chemin = std::string(DOSSIER_DONNEES) + "/" + nom;
    Texte t{nom, {}};
    if (lireFichier(chemin, t.contenu)) {
      textes.push_back(std::move(t));
    } else if (errno != ENOENT) {
      console.imprimerErreur(ERREUR_IMPORT, (chemin + " : " + std::strerror(errno)).c_str());
      return 1;
    }
  }

  Connexion connexion;
  if (!connecter(console, connexion, uri)) return 1;
  std::string erreur;
  // Two initialisations at once: the second waits, then finds the schema.
  postgresql::Resultat r = connexion.executer("BEGIN");
  if (r.ok()) r = connexion.executer("SELECT pg_advisory_xact_lock(1685219702, 1)");
  if (!r.ok()) {
    signalerEchec(console, connexion, ERREUR_IMPORT, connexion.message());
    return 1;
  }
  const int version = postgresql::versionSchema(connexion, erreur);
  if (version == postgresql::SCHEMA_INCOMPLET) {
    console.ecrireErreur(postgresql::ERREUR_SCHEMA_INCOMPLET);
    return 1;
  }
  if (version < 0) {
    signalerEchec(console, connexion, ERREUR_IMPORT, erreur);
    return 1;
  }
  if (version > 0) {
    console.ecrireErreur(ERREUR_DEJA_INITIALISEE);
    return 1;
  }
  long long lignesJournal = 0;
  r = connexion.executerScript(postgresql::SCRIPT_SCHEMA);
  bool ok = r.ok();
  if (!ok) erreur = r.message();
  // A new database is made at the first version, then brought to this one.
  ok = ok && postgresql::migrerSchema(connexion, 1, erreur);
  ok = ok && importerTextes(connexion, textes, erreur);
  ok = ok && importerArticles(connexion, articles, erreur) &&
       importerClients(connexion, clients, erreur) &&
       importerJournaux(connexion, lignesJournal, erreur) &&
       importerFichiers(connexion, autres, erreur);
  if (ok) {
    r = connexion.executer(
        "INSERT INTO drive.tetes SELECT DISTINCT ON (journal) journal, position, ligne, complete "
        "FROM drive.journaux ORDER BY journal, position DESC");
    ok = r.ok();
    if (!ok) erreur = r.message();
  }
  if (ok) {
    r = connexion.executer("COMMIT");
    ok = r.ok();
    if (!ok) erreur = r.message().empty() ? connexion.message() : r.message();
  }
  if (!ok) {
    signalerEchec(console, connexion, ERREUR_IMPORT, erreur);
    return 1;
  }
  console.imprimer(
      "Base initialisée : %d articles, %d clients, %lld enregistrements du journal des ventes.\n",
      articles.nbArticles, clients.nbClients, lignesJournal);
  return 0;
}

int exporter_base(Console& console, const char* uri, const char* dossier) {
  Destination destination{.dossier = std::string(dossier) + "/donnee/"};
  // The || stops at the first directory that fails, so errno is still that of the failed mkdir
  // when the message is printed.
  if (!creerDossier(dossier) || !creerDossier(destination.dossier)) {
    console.imprimerErreur(ERREUR_ECRITURE, destination.dossier.c_str(), std::strerror(errno));
    return 1;
  }
  Connexion connexion;
  if (!connecter(console, connexion, uri)) return 1;
  if (!exporter(console, connexion, destination)) return 1;
  console.imprimer("Données de la base écrites dans %s.\n", destination.dossier.c_str());
  return 0;
}
