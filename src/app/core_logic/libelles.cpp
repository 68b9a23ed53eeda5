// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/libelles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <system_error>

#include "app/console/console.h"
#include "app/core_logic/fichier.h"
#include "app/disque/disque.h"

// Turns the article lines and the shop's key lines into Libelles and Boutique, and writes both
// back as text. The charger functions read a whole file within a size limit and pass its text to
// the lire functions, which reset their target, walk the lines through chaqueLigne and report a
// refused line on the console without stopping. The texte functions write the same layout back.
// Lookup by reference is a linear search where the first matching row wins, and it relies on the
// three columns of Libelles having the same length.
LibelleArticle libelle_article(const Libelles& libelles, const Boutique& boutique, int reference) {
  for (std::size_t i = 0; i < libelles.reference.size(); ++i) {
    if (libelles.reference[i] == reference) {
      return {libelles.taux[i], libelles.nom[i]};
    }
  }
  return {boutique.tauxDefaut, "Article " + std::to_string(reference)};
}

// Integer arithmetic only: 550 gives "5" and 50 hundredths, so "5.5"; 505 gives "5.05"; 2000 gives
// "20" with no point.
std::string texte_taux(TauxTva taux) {
  std::string texte = std::to_string(taux / 100);
  const int decimales = taux % 100;
  if (decimales != 0) {
    texte += '.';
    texte += static_cast<char>('0' + decimales / 10);
    if (decimales % 10 != 0) {
      texte += static_cast<char>('0' + decimales % 10);
    }
  }
  return texte;
}

// Digit by digit, with no floating point, so that lire_taux gives back exactly what texte_taux
// wrote. `taux` is written only on success: a refused text leaves the caller's value as it was.
bool lire_taux(std::string_view texte, TauxTva& taux) {
  int entier = 0;
  std::size_t i = 0;
  for (; i < texte.size() && texte[i] >= '0' && texte[i] <= '9'; ++i) {
    // At most two digits before the point, which also keeps `entier` from overflowing: "05" is
    // read as 5, "005" is refused.
    if (i >= 2) {
      return false;
    }
    entier = entier * 10 + (texte[i] - '0');
  }
  if (i == 0) {
    return false;
  }
  int centiemes = 0;
  if (i < texte.size()) {
    // Refuses another separator, a point with nothing after it ("5.") and more than two decimals
    // ("5.555").
    if (texte[i] != '.' || i + 1 == texte.size() || texte.size() - i - 1 > 2) {
      return false;
    }
    // The first decimal is worth ten hundredths and the second one: "5.5" gives 500 + 50 = 550,
    // "5.05" gives 500 + 5 = 505.
    int echelle = 10;
    for (++i; i < texte.size(); ++i, echelle /= 10) {
      if (texte[i] < '0' || texte[i] > '9') {
        return false;
      }
      centiemes += (texte[i] - '0') * echelle;
    }
  }
  const int valeur = entier * 100 + centiemes;
  // The bound itself is accepted: "30" gives 3000, while "30.01" gives 3001 and is refused.
  if (valeur > TAUX_TVA_MAX) {
    return false;
  }
  taux = valeur;
  return true;
}

// ---------------------------------------------------------------- libelles.txt

namespace {

// The length of the UTF-8 sequence starting with `c`, 0 for a byte that
// cannot start one.
int longueurSequence(unsigned char c) {
  if (c < 0x80U) return 1;
  // 0xC0 and 0xC1 are left out because they could only start an overlong form of an ASCII
  // character.
  if (c >= 0xC2U && c <= 0xDFU) return 2;
  if (c >= 0xE0U && c <= 0xEFU) return 3;
  if (c >= 0xF0U && c <= 0xF4U) return 4;
  return 0;
}

// Whether the `n` bytes at `p` are one valid UTF-8 character (no overlong
// form, no surrogate, nothing past U+10FFFF).
bool sequenceValide(const unsigned char* p, int n) {
  // Reads p[1] to p[n - 1], so the caller must have checked that `n` bytes remain.
  for (int k = 1; k < n; ++k) {
    if ((p[k] & 0xC0U) != 0x80U) return false;
  }
  if (n == 3) {
    // After 0xE0, a second byte under 0xA0 would encode a value that fits in two bytes; after
    // 0xED, one from 0xA0 up would encode a surrogate.
    if (p[0] == 0xE0U && p[1] < 0xA0U) return false;
    if (p[0] == 0xEDU && p[1] >= 0xA0U) return false;
  }
  if (n == 4) {
    // The same for four bytes: under 0xF0 0x90 the value fits in three, and from 0xF4 0x90 it
    // passes U+10FFFF.
    if (p[0] == 0xF0U && p[1] < 0x90U) return false;
    if (p[0] == 0xF4U && p[1] >= 0x90U) return false;
  }
  return true;
}

// The number must fill the whole text and fit an int: "12a", " 12" and an overflowing value are
// all refused.
bool lireReference(std::string_view texte, int& reference) {
  if (texte.empty()) return false;
  const char* fin = texte.data() + texte.size();
  const auto [p, ec] = std::from_chars(texte.data(), fin, reference);
  return ec == std::errc{} && p == fin;
}

void signalerLigne(Console& console, const char* chemin, int numero, const char* raison) {
  console.imprimerErreur("Attention : %s : ligne %d illisible (%s), elle est ignorée.\n", chemin,
                         numero, raison);
}

// Reads a whole small file of donnee/: 0, 1 when absent, else
// CHARGEMENT_IMPOSSIBLE after saying why.
int lireFichierDonnee(Console& console, const char* chemin, std::size_t plafond,
                      std::string& texte) {
  const int fd = ouvrirFichierRegulier(chemin, O_RDONLY);
  if (fd < 0) {
    // An absent file is not an error and prints nothing: the caller keeps the defaults it has just
    // set.
    if (errno == ENOENT) return 1;
    console.imprimerErreur("drive: impossible de lire « %s » : %s\n", chemin, std::strerror(errno));
    return CHARGEMENT_IMPOSSIBLE;
  }
  const bool lu = toutLire(fd, texte, plafond);
  // The cause is saved before the file is closed, since closing may change errno.
  const int erreur = lu ? 0 : (errno == 0 ? EFBIG : errno);
  disque().fermer(fd);
  if (lu) return 0;
  console.imprimerErreur("drive: impossible de lire « %s » : %s\n", chemin,
                         texte.size() > plafond ? "fichier trop grand" : std::strerror(erreur));
  return CHARGEMENT_IMPOSSIBLE;
}

// Calls `ligne(texte, numero)` for each line of `texte`, the final newline
// ending the last one.
template <class Ligne>
void chaqueLigne(std::string_view texte, Ligne ligne) {
  // Numbers start at 1, and an empty line counts too: "a\n\nb" gives three calls, the second with
  // an empty text.
  int numero = 0;
  while (!texte.empty()) {
    const std::size_t fin = texte.find('\n');
    ligne(texte.substr(0, fin), ++numero);
    // With no newline left, everything is removed, which ends the loop; npos + 1 would wrap to 0
    // and loop forever.
    texte.remove_prefix(fin == std::string_view::npos ? texte.size() : fin + 1);
  }
}

}  // namespace

namespace {

// The characters of `texte`, or -1 (`raison` saying why) when it is not
// valid UTF-8 or holds a control character (a tab, a newline, ...).
int compterCaracteres(std::string_view texte, const char*& raison) {
  int caracteres = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(texte.data());
  const auto* fin = p + texte.size();
  while (p < fin) {
    const int n = longueurSequence(*p);
    // The order matters: the length is compared with what remains before sequenceValide reads the
    // following bytes, so a sequence cut at the end is refused without reading past it.
    if (n == 0 || fin - p < n || !sequenceValide(p, n)) {
      raison = "UTF-8 invalide";
      return -1;
    }
    if (n == 1 && (*p < 0x20U || *p == 0x7FU)) {
      raison = *p == '\t' ? "tabulation dans le libellé" : "caractère de contrôle";
      return -1;
    }
    p += n;
    ++caracteres;
  }
  return caracteres;
}

}  // namespace

bool libelle_valide(std::string_view texte, const char*& raison) {
  const int caracteres = compterCaracteres(texte, raison);
  if (caracteres < 0) return false;
  if (caracteres == 0) {
    raison = "libellé vide";
    return false;
  }
  if (caracteres > LONGUEUR_LIBELLE_MAX) {
    // The limit is written out in the message, so it has to change together with
    // LONGUEUR_LIBELLE_MAX.
    raison = "libellé de plus de 60 caractères";
    return false;
  }
  return true;
}

// The outputs are filled as the fields are read: after a false, `reference` and `taux` may already
// hold the refused line's values, while `nom` is untouched. Use them only after a true.
bool lire_ligne_libelle(std::string_view ligne, int& reference, TauxTva& taux, std::string& nom,
                        const char*& raison) {
  const std::size_t tab1 = ligne.find('\t');
  const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : ligne.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) {
    raison = "référence, taux et libellé séparés par des tabulations attendus";
    return false;
  }
  if (!lireReference(ligne.substr(0, tab1), reference)) {
    raison = "référence invalide";
    return false;
  }
  if (!lire_taux(ligne.substr(tab1 + 1, tab2 - tab1 - 1), taux)) {
    raison = "taux de TVA invalide";
    return false;
  }
  // Everything after the second tab is the name, so a third tab ends up in it and libelle_valide
  // refuses it. A carriage return at the end of the line is refused in the same way, as a control
  // character.
  const std::string_view texte = ligne.substr(tab2 + 1);
  if (!libelle_valide(texte, raison)) return false;
  nom.assign(texte);
  return true;
}

void lire_libelles(Console& console, std::string_view texte, const char* chemin,
                   Libelles& libelles) {
  libelles = {};
  int reference = 0;
  TauxTva taux = 0;
  std::string nom;
  chaqueLigne(texte, [&](std::string_view ligne, int numero) {
    const char* raison = "";
    if (lire_ligne_libelle(ligne, reference, taux, nom, raison)) {
      libelles.ajouter(reference, taux, nom);
      return;
    }
    signalerLigne(console, chemin, numero, raison);
    // A refused line is kept with the number of good rows read before it, so that texte_libelles
    // can put it back in its place.
    libelles.illisibles.push_back({libelles.size(), std::string(ligne)});
  });
}

// Merges the rows with the unreadable lines. With a good line, a bad one and a good one, the bad
// line has `avant` 1 and comes out just before row 1. `illisible` only moves forward, which relies
// on the lines being stored in increasing `avant`, as lire_libelles does.
std::string texte_libelles(const Libelles& libelles) {
  std::string texte;
  std::size_t illisible = 0;
  const auto illisiblesAvant = [&](int rang) {
    for (; illisible < libelles.illisibles.size() && libelles.illisibles[illisible].avant <= rang;
         ++illisible) {
      texte += libelles.illisibles[illisible].texte;
      texte += '\n';
    }
  };
  for (int i = 0; i < libelles.size(); ++i) {
    illisiblesAvant(i);
    const auto r = static_cast<std::size_t>(i);
    texte += std::to_string(libelles.reference[r]);
    texte += '\t';
    texte += texte_taux(libelles.taux[r]);
    texte += '\t';
    texte += libelles.nom[r];
    texte += '\n';
  }
  illisiblesAvant(libelles.size());
  // Lines whose `avant` is beyond the last row, for instance once rows have been removed, are
  // still written, at the end.
  for (; illisible < libelles.illisibles.size(); ++illisible) {
    texte += libelles.illisibles[illisible].texte;
    texte += '\n';
  }
  return texte;
}

// The return value tells only how reading the file went: refused lines still give 0. The reset
// comes first, so after an absent or unreadable file the lookup falls back to "Article N".
int charger_libelles(Console& console, Libelles& libelles) {
  libelles = {};
  std::string texte;
  const int lu = lireFichierDonnee(console, CHEMIN_LIBELLES, TAILLE_MAX_LIBELLES, texte);
  if (lu == 0) lire_libelles(console, texte, CHEMIN_LIBELLES, libelles);
  return lu;
}

// ---------------------------------------------------------------- boutique.txt

namespace {

std::string_view sansBlancs(std::string_view texte) {
  const std::size_t debut = texte.find_first_not_of(" \t\r");
  // A text of blanks alone stops here, because the length below needs a character to end on.
  if (debut == std::string_view::npos) return {};
  return texte.substr(debut, texte.find_last_not_of(" \t\r") - debut + 1);
}

// A value of the shop's: any UTF-8 text without control characters.
bool texteValide(std::string_view texte, const char*& raison) {
  return compterCaracteres(texte, raison) >= 0;
}

}  // namespace

void lire_boutique(Console& console, std::string_view texte, const char* chemin,
                   Boutique& boutique) {
  // Starts from the defaults, so a key the text doesn't give keeps its initial value.
  boutique = {};
  bool vus[6] = {};
  chaqueLigne(texte, [&](std::string_view ligne, int numero) {
    // A comment runs to the end of the line.
    const std::string_view utile = sansBlancs(ligne.substr(0, ligne.find('#')));
    if (utile.empty()) return;
    const std::size_t egal = utile.find('=');
    if (egal == std::string_view::npos) {
      signalerLigne(console, chemin, numero, "« clé = valeur » attendu");
      return;
    }
    const std::string_view cle = sansBlancs(utile.substr(0, egal));
    const std::string_view valeur = sansBlancs(utile.substr(egal + 1));
    const char* raison = "";
    // The value is checked before the key is looked up, so a tab inside it is refused for an
    // unknown key too. An empty value passes.
    if (!texteValide(valeur, raison)) {
      signalerLigne(console, chemin, numero, raison);
      return;
    }
    constexpr std::string_view CLES[] = {
        "nom", "adresse", "siret", "tva_intracommunautaire", "taux_tva_defaut", "cagnotte"};
    // `k` is the key's place in CLES, its slot in `vus` and its case in the switch: a new key has
    // to be added to all three, and the two 6s raised.
    int k = 0;
    while (k < 6 && CLES[k] != cle) ++k;
    if (k == 6) {
      signalerLigne(console, chemin, numero, "clé inconnue");
      return;
    }
    // Only the address has several lines; another key given twice is an error.
    if (k != 1 && vus[k]) {
      signalerLigne(console, chemin, numero, "clé déjà donnée");
      return;
    }
    switch (k) {
      case 0: boutique.nom = valeur; break;
      case 1: boutique.adresse.emplace_back(valeur); break;
      case 2: boutique.siret = valeur; break;
      case 3: boutique.tvaIntracommunautaire = valeur; break;
      case 4:
        // An empty value keeps the default rate, and so does a refused one, since lire_taux then
        // writes nothing.
        if (!valeur.empty() && !lire_taux(valeur, boutique.tauxDefaut)) {
          signalerLigne(console, chemin, numero, "taux de TVA invalide");
          return;
        }
        break;
      default:
        if (valeur == "paiement") {
          boutique.cagnotte = TraitementCagnotte::Paiement;
        } else if (valeur == "remise" || valeur.empty()) {
          boutique.cagnotte = TraitementCagnotte::Remise;
        } else {
          signalerLigne(console, chemin, numero, "« remise » ou « paiement » attendu");
          return;
        }
        break;
    }
    // Reached only by accepted lines: a key whose value was refused may be given again further
    // down.
    vus[k] = true;
  });
}

// Writes the keys lire_boutique knows, even with an empty value, which it accepts. Comments of a
// file read earlier are not in Boutique and so don't come out.
std::string texte_boutique(const Boutique& boutique) {
  std::string texte = "nom = " + boutique.nom + "\n";
  for (const std::string& ligne : boutique.adresse) texte += "adresse = " + ligne + "\n";
  texte += "siret = " + boutique.siret + "\n";
  texte += "tva_intracommunautaire = " + boutique.tvaIntracommunautaire + "\n";
  texte += "taux_tva_defaut = " + texte_taux(boutique.tauxDefaut) + "\n";
  texte += std::string("cagnotte = ") +
           (boutique.cagnotte == TraitementCagnotte::Paiement ? "paiement" : "remise") + "\n";
  return texte;
}

bool valeur_boutique_valide(std::string_view texte) {
  const char* raison = "";
  // A '#' would start a comment when read back: "Rue #3" would return as "Rue". A newline, which
  // would split the value, is refused as a control character.
  return texte.find('#') == std::string_view::npos && texteValide(texte, raison);
}

int charger_boutique(Console& console, Boutique& boutique) {
  boutique = {};
  std::string texte;
  const int lu = lireFichierDonnee(console, CHEMIN_BOUTIQUE, TAILLE_MAX_BOUTIQUE, texte);
  if (lu == 0) lire_boutique(console, texte, CHEMIN_BOUTIQUE, boutique);
  return lu;
}
