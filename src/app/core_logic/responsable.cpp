// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/responsable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/core_logic/client.h"
#include "app/core_logic/fichier.h"
#include "app/disque/disque.h"

// Keeps the manager's data: the article file, the edits of articles and customers, and the
// password file. The edits run a dialogue, check its answer and change only the table in memory;
// writing the article file is a separate call. That file can be written from the whole table, or
// merged row by row with a set of changes without loading it. Each of these ways formats its rows
// through formater_article, so the layout stays the same. A password is stored shifted, next to
// its shift, and checked by shifting the typed word likewise.
void rechercheRefArticle(Console& console, const ColonneCles& reference, int valeur, int& resultat,
                         int nbLignes) {
  resultat = trouver_index_article(valeur, reference, nbLignes);
  if (resultat == -1) console.ecrireErreur("\t Article non trouvé.\n");
}

// ---------------------------------------------------------------- article file

int chargementArticles(Console& console, TableArticles& articles, int capacite) {
  // These four variables link the callbacks below: the first fills them from a record, the second
  // stores them as a row.
  int reference = 0;
  float poids = 0.0f;
  float volume = 0.0f;
  float prix = 0.0f;
  // Rows are stored from row 0, whatever the table held.
  articles = TableArticles{};
  // A record counts as whole when its four fields are read. The capacity is clamped, so a negative
  // one loads nothing and a large one stops at the catalogue's limit.
  const int n = chargerEnregistrements(
      console, CHEMIN_ARTICLES, 4, std::clamp(capacite, 0, CAPACITE_CATALOGUE), articles.tronquee,
      [&](LecteurChamps& lecteur) { return lecteur.lire(reference, poids, volume, prix); },
      [&](int) { ajouterLigneNonIndexee(articles, reference, poids, volume, prix); },
      [&](std::size_t lignes) { reserverLignes(articles, lignes); });
  // The rows were added without being indexed, so the index is built once here, before any search
  // by reference.
  indexer(articles);
  return n;
}

// "\t %d\t  %.2f\t %.2f\t %.2f\n", without a format read at each row.
int formater_article(char* tampon, int reference, float poids, float volume, float prix) {
  // The caller provides a buffer large enough for the row. No terminating zero is written: only
  // the returned length tells where the row ends.
  char* p = tampon;
  *p++ = '\t';
  *p++ = ' ';
  // Twelve characters are enough for any 32-bit integer, the longest being -2147483648 with
  // eleven.
  p = std::to_chars(p, p + 12, reference).ptr;
  *p++ = '\t';
  *p++ = ' ';
  *p++ = ' ';
  p += ecrireDeuxDecimales(p, poids);
  *p++ = '\t';
  *p++ = ' ';
  p += ecrireDeuxDecimales(p, volume);
  *p++ = '\t';
  *p++ = ' ';
  p += ecrireDeuxDecimales(p, prix);
  *p++ = '\n';
  // Reference 12 with 1.5, 2 and 3.25 gives the fields 12, 1.50, 2.00 and 3.25, and a length of 24
  // with the tabs, spaces and newline.
  return static_cast<int>(p - tampon);
}

bool ecrire_articles(Console& console, const TableArticles& articles) {
  // The row count is held within the column's size, so a wrong nbArticles cannot lead to a read
  // outside it.
  const int lignes = std::clamp(articles.nbArticles, 0, articles.reference.size());
  return sauvegarderEnregistrements(console, CHEMIN_ARTICLES, lignes, articles.tronquee,
                                    [&](int i, char* tampon, std::size_t /*taille*/) {
                                      const auto rang = static_cast<std::size_t>(i);
                                      return formater_article(
                                          tampon, articles.reference[i], articles.poids[rang],
                                          articles.volume[rang], articles.prix[rang]);
                                    });
}

bool reecrire_articles(Console& console, const ModificationsCatalogue& modifications,
                       const AvantSynchro& avantSynchro, FermetureDifferee* fermeture) {
  // Works from the file's current rows and not from a table: each one is offered to the merge,
  // written if kept, and the added rows follow.
  FusionCatalogue fusion(modifications);
  const auto ecrire = [](TamponEcriture& sortie, const LigneArticle& l) {
    // The row is formatted straight into the output buffer, then the buffer moves on by the length
    // written.
    sortie.avancer(static_cast<std::size_t>(
        formater_article(sortie.place(), l.reference, l.poids, l.volume, l.prix)));
  };
  return reecrireFichierDonnees(
      console, CHEMIN_ARTICLES,
      [&](LecteurChamps& lecteur, TamponEcriture& sortie, bool& tronquee) {
        // The records a load would take, and no more.
        LigneArticle ligne;
        for (int n = 0;; ++n) {
          const int lus = lecteur.lire(ligne.reference, ligne.poids, ligne.volume, ligne.prix);
          if (lus != 4) {
            // A plain end of file is the normal stop. A row with missing or unreadable fields, or
            // a read error, means that the rest of the file was not taken.
            tronquee = lus != EOF || lecteur.erreur();
            break;
          }
          // Tested after the read, so that a file holding exactly the capacity is not reported as
          // cut. With a capacity of 3, the fourth read of a 3-record file meets the end and stops
          // above; only a fourth record gets here.
          if (n >= CAPACITE_CATALOGUE) {
            tronquee = true;
            break;
          }
          if (fusion.garder(ligne)) ecrire(sortie, ligne);
        }
        // Asked for once the loop is over, when the merge has been offered the existing rows; the
        // additions go at the end of the file.
        std::vector<LigneArticle> ajouts;
        fusion.completer(ajouts);
        for (const LigneArticle& ajout : ajouts) ecrire(sortie, ajout);
        return true;
      },
      avantSynchro, fermeture);
}

bool recopier_articles(Console& console, const TableArticles& articles,
                       const AvantSynchro& avantSynchro, FermetureDifferee* fermeture) {
  // Unlike reecrire_articles, the old content is not read: the table alone decides what the file
  // will hold.
  const int lignes = std::clamp(articles.nbArticles, 0, articles.reference.size());
  return reecrireFichierDonnees(
      console, CHEMIN_ARTICLES,
      [&](LecteurChamps& /*lecteur*/, TamponEcriture& sortie, bool& /*tronquee*/) {
        for (int i = 0; i < lignes; ++i) {
          const auto rang = static_cast<std::size_t>(i);
          sortie.avancer(static_cast<std::size_t>(
              formater_article(sortie.place(), articles.reference[i], articles.poids[rang],
                               articles.volume[rang], articles.prix[rang])));
        }
        return true;
      },
      avantSynchro, fermeture);
}

int sauvegardArticles(Console& console, const TableArticles& articles) {
  // The result becomes 0 or -1, and the failure is reported on the console here.
  if (!ecrire_articles(console, articles)) {
    console.ecrireErreur("\n Problème ouverture ficher\n");
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- article and customer edits

int ajouterArticle(Console& console, TableArticles& articles, int capacite,
                   DialogueAjoutArticle dialogue) {
  int reference = 0;
  float poids = 0.0f;
  float volume = 0.0f;
  float prix = 0.0f;
  dialogue(console, articles, reference, poids, volume, prix);
  // The capacity is tested after the dialogue and before the duplicate.
  const int n = articles.nbArticles;
  // Both limits apply, the caller's and the catalogue's own. Being full returns -2, which tells it
  // apart from a duplicate's -1; in both cases the table is unchanged.
  if (n >= capacite || n >= CAPACITE_CATALOGUE) {
    console.ecrireErreur("Tableau plein !");
    return -2;
  }
  if (trouver_index_article(reference, articles.reference, n) != -1) {
    console.ecrireErreur("\t /!/ Article déjà existant. /!/ \n");
    return -1;
  }
  // Unlike the row added at loading, this one must be found by the next search at once, and no
  // indexer call follows.
  ajouterLigne(articles, reference, poids, volume, prix);
  return 0;
}

namespace {

void retenir(const TableArticles& articles, int i, ArticleAvant* avant) {
  // The previous values are optional: a caller that has no use for them passes null.
  if (avant == nullptr) return;
  *avant = {.fait = true,
            .reference = articles.reference[i],
            .poids = articles.poids[static_cast<std::size_t>(i)],
            .volume = articles.volume[static_cast<std::size_t>(i)],
            .prix = articles.prix[static_cast<std::size_t>(i)]};
}

}  // namespace

void supprimerArticle(Console& console, TableArticles& articles, DialogueReference dialogue,
                      ArticleAvant* avant) {
  int reference = 0;
  dialogue(console, reference);
  int i = -1;
  rechercheRefArticle(console, articles.reference, reference, i, articles.nbArticles);
  // Not found: the message is already shown, and avant keeps whatever the caller had put in it.
  if (i == -1) return;
  // Must come before the removal, after which row i no longer holds this article.
  retenir(articles, i, avant);
  retirerLigne(articles, i);
}

void modifierArticle(Console& console, TableArticles& articles, DialogueModifArticle dialogue,
                     ArticleAvant* avant) {
  int reference = 0;
  float poids = 0.0f;
  float volume = 0.0f;
  float prix = 0.0f;
  dialogue(console, reference, poids, volume, prix);
  int i = -1;
  rechercheRefArticle(console, articles.reference, reference, i, articles.nbArticles);
  if (i == -1) return;
  // The old values are saved before the three assignments overwrite them.
  retenir(articles, i, avant);
  // The reference itself does not change, so the row keeps its place and needs no new indexing.
  articles.poids[i] = poids;
  articles.volume[i] = volume;
  articles.prix[i] = prix;
}

bool ajouterClient(Console& console, TableClients& clients, int capacite,
                   DialogueAjoutClient dialogue) {
  const int n = clients.nbClients;
  // Refused before the number is asked: nothing typed would be kept anyway.
  if (n >= capacite || n >= CAPACITE_REGISTRE) {
    console.ecrireErreur("Tableau plein !\n");
    return false;
  }
  int numero = 0;
  dialogue(console, clients, numero);
  // A number already registered is refused without a message from here; false is all the caller
  // gets.
  if (trouver_index_client(numero, clients.numero, n) != -1) return false;
  ajouterLigne(clients, numero, 0.0f, ETAT_ACTIF);
  return true;
}

// ---------------------------------------------------------------- password file

namespace {

// Shifts letters within their own alphabet and keeps their case, in place. Digits, punctuation and
// accented bytes stay as they are, and the length does not change.
void decaler(std::string& mot, int decalage) {
  const std::size_t longueur = mot.size();
  for (std::size_t i = 0; i < longueur; ++i) {
    const auto c = static_cast<unsigned char>(mot[i]);
    int base;
    if (c >= 'a' && c <= 'z') {
      base = 'a';
    } else if (c >= 'A' && c <= 'Z') {
      base = 'A';
    } else {
      continue;
    }
    // A 32-bit sum that wraps, and a remainder with the sign of the sum.
    const auto somme = static_cast<std::int32_t>(static_cast<std::uint32_t>(c - base) +
                                                 static_cast<std::uint32_t>(decalage));
    // With a shift of 3, 'y' is at 24, the sum is 27, the remainder 1, and the letter becomes 'b'.
    mot[i] = static_cast<char>(base + somme % 26);
  }
}

// A fixed list of blanks, so that the reading does not depend on the locale.
bool estBlancFichier(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads "%s %d" from the text of the password file.
bool lireMotDePasseStocke(const std::string& texte, std::string& mot, int& decalage) {
  std::size_t i = 0;
  while (i < texte.size() && estBlancFichier(texte[i])) ++i;
  const std::size_t debut = i;
  while (i < texte.size() && !estBlancFichier(texte[i])) ++i;
  // Empty or blank text holds no word.
  if (i == debut) return false;
  // The word is set before the number is read, so a false return further down may leave it
  // changed.
  mot.assign(texte, debut, i - debut);
  const char* reste = texte.c_str() + i;
  char* fin = nullptr;
  const long valeur = std::strtol(reste, &fin, 10);
  // No number follows the word. Whatever comes after a valid number is ignored: "bcd 3 x" reads as
  // "bcd" and 3.
  if (fin == reste) return false;
  // A hand-edited number too large for an int saturates.
  decalage = valeur > INT32_MAX   ? INT32_MAX
             : valeur < INT32_MIN ? INT32_MIN
                                  : static_cast<int>(valeur);
  return true;
}

}  // namespace

void chiffrementCesar(std::string& mot, int decalage) { decaler(mot, decalage); }

void dechiffrerCesar(std::string& mot, int decalage) { decaler(mot, decalage); }

namespace {

// The password file as text, or false when it cannot be read, is not a
// regular file or is larger than TAILLE_MAX_FICHIER_MDP (a link to a device
// or an endless file must not fill the memory).
bool lireFichierMdp(std::string& texte) {
  struct stat st {};
  const int fd = ouvrirFichierRegulier(CHEMIN_MDP, O_RDONLY, 0, &st);
  if (fd < 0) return false;
  // The size is checked before reading, so a file that is too large is not loaded at all.
  bool ok = st.st_size <= static_cast<off_t>(TAILLE_MAX_FICHIER_MDP);
  // A read error (the path is a directory, say) leaves what was read so
  // far; a file that grew past the bound since is refused.
  if (ok && !toutLire(fd, texte, TAILLE_MAX_FICHIER_MDP))
    ok = texte.size() <= TAILLE_MAX_FICHIER_MDP;
  // Reached whether the content was accepted or not, so the descriptor is closed in each case.
  disque().fermer(fd);
  return ok;
}

// Whether a file in the way of the password file's write may be replaced.
bool remplacable(const char* chemin) {
  struct stat st {};
  if (disque().etatChemin(chemin, &st) != 0) return true;  // missing: created
  // Anything other than a regular file of an acceptable size is left in place, and the write is
  // then refused.
  return S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(TAILLE_MAX_FICHIER_MDP);
}

}  // namespace

bool lire_mot_de_passe(std::string& chiffre, int& decalage) {
  std::string texte;
  // The text is parsed only if the whole file was accepted.
  return lireFichierMdp(texte) && lireMotDePasseStocke(texte, chiffre, decalage);
}

bool lire_mot_de_passe(const std::string& texte, std::string& chiffre, int& decalage) {
  return lireMotDePasseStocke(texte, chiffre, decalage);
}

std::string texte_mot_de_passe(const std::string& chiffre, int decalage) {
  // The inverse of the reading: "bcd" and 3 give "bcd 3". The word must contain no blank, since
  // the reader stops at the first one.
  std::string contenu = chiffre;
  contenu += ' ';
  contenu += std::to_string(decalage);
  return contenu;
}

bool ecrire_mot_de_passe(const std::string& chiffre, int decalage) {
  // The check comes first and short-circuits: if it fails, nothing is written. Mode 0600 leaves
  // the file readable and writable by its owner only.
  return remplacable(CHEMIN_MDP) &&
         ecrireFichierAtomique(CHEMIN_MDP, texte_mot_de_passe(chiffre, decalage), 0600,
                               Droits::Imposer);
}

// Returns 0 for a match, -2 for a different word and -1 when no stored password can be read.
// Except in that last case, mot comes back shifted, so a caller that needs the typed word must
// keep a copy.
int decodageMDP(std::string& mot) {
  std::string stocke;
  int decalage = 0;
  if (!lire_mot_de_passe(stocke, decalage)) return -1;
  // The typed word is shifted by the stored number and the two shifted forms are compared; the
  // stored one is not turned back.
  dechiffrerCesar(mot, decalage);
  return mot == stocke ? 0 : -2;
}

int enregistrerMotDePasse(Console& console, std::string& mot, int decalage) {
  // Shift a copy: after a failure the caller's word is as it was.
  std::string chiffre = mot;
  chiffrementCesar(chiffre, decalage);
  if (!ecrire_mot_de_passe(chiffre, decalage)) {
    console.ecrireErreur("Erreur lors de l'ouverture du fichier.\n");
    return -1;
  }
  // On success the caller's word becomes the shifted form that was written.
  mot = chiffre;
  return 0;
}

int verifModifMDP(Console& console, std::string& mot, const std::string& confirmation,
                  int decalage) {
  // Compared as typed, before any shift. A mismatch writes nothing and returns -1, the same value
  // as a failed write; only the message differs.
  if (mot != confirmation) {
    console.ecrireErreur("\tLes mot de passe ne sont pas identiques !\n");
    return -1;
  }
  return enregistrerMotDePasse(console, mot, decalage);
}
