// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/catalogue_csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "app/console/deux_decimales.h"
#include "app/core_logic/fichier.h"
#include "app/disque/disque.h"

namespace {

// The UTF-8 byte order mark: skipped when a file starts with it, and written first so that a
// spreadsheet reads the accents as UTF-8.
constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr const char* COLONNES[COLONNES_CATALOGUE_CSV] = {"référence", "libellé", "poids",
                                                          "volume",    "prix",    "tva"};
// The largest weight, volume or price taken: its cents stay exact in the
// single precision the tables hold.
constexpr int CHIFFRES_ENTIERS_MAX = 6;

// Splits one line into its fields; false when a quote is left open or
// followed by anything but the separator.
bool champs(std::string_view ligne, char separateur, std::vector<std::string>& sortie) {
  sortie.clear();
  std::size_t i = 0;
  // Each turn reads one field. A separator at the very end still opens a last, empty field: "a;"
  // gives "a" and "".
  while (true) {
    std::string champ;
    // Quotes count only as a field's first character; further on, or after a space, they are plain
    // text.
    if (i < ligne.size() && ligne[i] == '"') {
      ++i;
      while (true) {
        if (i >= ligne.size()) return false;
        if (ligne[i] == '"') {
          // A doubled quote inside quotes stands for one: "a""b" gives a"b.
          if (i + 1 < ligne.size() && ligne[i + 1] == '"') {
            champ += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        champ += ligne[i++];
      }
      if (i < ligne.size() && ligne[i] != separateur) return false;
    } else {
      const std::size_t fin = std::min(ligne.find(separateur, i), ligne.size());
      champ.assign(ligne.substr(i, fin - i));
      i = fin;
    }
    sortie.push_back(std::move(champ));
    if (i >= ligne.size()) return true;
    ++i;  // the separator
  }
}

// Trims spaces only, tabs stay; the result is a view into `texte`, which must outlive it.
std::string_view sansBlancs(std::string_view texte) {
  const std::size_t debut = texte.find_first_not_of(' ');
  if (debut == std::string_view::npos) return {};
  return texte.substr(debut, texte.find_last_not_of(' ') - debut + 1);
}

// A decimal with a comma or a point and at most two decimals, as the
// text the files hold ("1.5"); false otherwise.
bool normaliserDecimal(std::string_view texte, std::string& normal, int chiffresEntiers) {
  std::size_t i = 0;
  while (i < texte.size() && texte[i] >= '0' && texte[i] <= '9') ++i;
  // At least one digit must come first, so a sign, ".5" and an empty field are all refused.
  if (i == 0 || static_cast<int>(i) > chiffresEntiers) return false;
  normal.assign(texte.substr(0, i));
  if (i == texte.size()) return true;
  if (texte[i] != ',' && texte[i] != '.') return false;
  const std::string_view decimales = texte.substr(i + 1);
  // "1,5" becomes "1.5", but "12," and "1,505" are refused: a third decimal is an error, not
  // something to round.
  if (decimales.empty() || decimales.size() > 2 ||
      decimales.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  normal += '.';
  normal += decimales;
  return true;
}

}  // namespace

// Columns count from 1, as in ErreurCsv; a number outside the table gives an empty name instead of
// reading past it.
const char* nom_colonne_csv(int colonne) {
  return colonne >= 1 && colonne <= COLONNES_CATALOGUE_CSV ? COLONNES[colonne - 1] : "";
}

bool lire_catalogue_csv(std::string_view texte, TableArticles& articles, Libelles& libelles,
                        ErreurCsv& erreur) {
  articles = TableArticles{};
  libelles = {};
  if (texte.starts_with(BOM)) texte.remove_prefix(BOM.size());
  // Every refusal goes through here: it notes the place and the reason and empties both tables, so
  // that a failed reading never leaves half a catalogue. It returns false for the caller to pass
  // on.
  const auto refuser = [&](int ligne, int colonne, std::string raison) {
    erreur = {ligne, colonne, std::move(raison)};
    articles = TableArticles{};
    libelles = {};
    return false;
  };
  std::vector<std::string> lus;
  std::unordered_map<int, int> lignesDesReferences;
  char separateur = ';';
  int numero = 0;
  bool entete = true;
  while (!texte.empty()) {
    // Lines are cut before quotes are looked at, so a quoted field cannot run over a line break.
    // The last line may lack its '\n': the whole rest is then taken.
    const std::size_t fin = texte.find('\n');
    std::string_view ligne = texte.substr(0, fin);
    texte.remove_prefix(fin == std::string_view::npos ? texte.size() : fin + 1);
    // The header and blank lines are counted too, so that an error names the line as an editor
    // shows it.
    ++numero;
    if (ligne.ends_with('\r')) ligne.remove_suffix(1);
    if (entete) {
      // The header tells the separator: a French spreadsheet's ';', else ','.
      separateur = ligne.find(';') != std::string_view::npos ? ';' : ',';
      // Only the number of columns is checked, not their names: they are read by position. A blank
      // first line is refused here, before blank lines are skipped.
      if (!champs(ligne, separateur, lus) || lus.size() != COLONNES_CATALOGUE_CSV) {
        return refuser(numero, 1,
                       "en-tête de 6 colonnes attendu (référence, libellé, poids, "
                       "volume, prix, tva)");
      }
      entete = false;
      continue;
    }
    if (sansBlancs(ligne).empty()) continue;  // a blank line, as a spreadsheet leaves at the end
    if (!champs(ligne, separateur, lus)) return refuser(numero, 1, "guillemet non fermé");
    if (lus.size() != COLONNES_CATALOGUE_CSV) {
      // The column named is the last one found, at most 6: four fields point at column 4, nine at
      // column 6.
      return refuser(numero, std::min<int>(static_cast<int>(lus.size()), COLONNES_CATALOGUE_CSV),
                     "6 colonnes attendues, " + std::to_string(lus.size()) + " trouvées");
    }
    const std::string_view reference = sansBlancs(lus[0]);
    int ref = 0;
    const auto [p, ec] =
        std::from_chars(reference.data(), reference.data() + reference.size(), ref);
    // The whole field must be the number: "12a" stops short of the end, and a value too large for
    // an int sets `ec`.
    if (reference.empty() || ec != std::errc{} || p != reference.data() + reference.size() ||
        ref < 1) {
      return refuser(numero, 1, "référence invalide « " + std::string(reference) + " »");
    }
    // emplace keeps the entry already there, so `deja` gives the line where the reference first
    // came.
    const auto [deja, nouvelle] = lignesDesReferences.emplace(ref, numero);
    if (!nouvelle) {
      return refuser(numero, 1,
                     "référence " + std::to_string(ref) + " déjà donnée ligne " +
                         std::to_string(deja->second));
    }
    float valeurs[3] = {};
    // The three numbers are fields 2 to 4 of `lus`, which a user counts as columns 3 to 5; hence 3
    // + k in the errors.
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string_view champ = sansBlancs(lus[2 + k]);
      std::string normal;
      if (!normaliserDecimal(champ, normal, CHIFFRES_ENTIERS_MAX)) {
        return refuser(numero, 3 + static_cast<int>(k),
                       "nombre invalide « " + std::string(champ) + " »");
      }
      valeurs[k] = std::strtof(normal.c_str(), nullptr);
      // As the files write it: what is stored is what was typed.
      char tampon[TAILLE_DEUX_DECIMALES];
      valeurs[k] = std::strtof(std::string(tampon, ecrireDeuxDecimales(tampon, valeurs[k])).c_str(),
                               nullptr);
      // "0,00" is well formed and gets this far; it is refused here.
      if (!(valeurs[k] > 0.0f)) {
        return refuser(numero, 3 + static_cast<int>(k),
                       "valeur non positive « " + std::string(champ) + " »");
      }
    }
    const std::string_view nom = sansBlancs(lus[1]);
    const std::string_view tva = sansBlancs(lus[5]);
    if (nom.empty() != tva.empty()) {
      return refuser(numero, nom.empty() ? 2 : 6,
                     "libellé et tva vont ensemble (ou tous deux vides)");
    }
    if (!nom.empty()) {
      const char* raison = "";
      if (!libelle_valide(nom, raison)) return refuser(numero, 2, raison);
      // Only the first comma becomes a point, "5,5" giving "5.5", the form lire_taux is handed.
      std::string taux(tva);
      if (const std::size_t virgule = taux.find(','); virgule != std::string::npos) {
        taux[virgule] = '.';
      }
      TauxTva t = 0;
      if (!lire_taux(taux, t)) {
        return refuser(numero, 6, "taux de TVA invalide « " + std::string(tva) + " »");
      }
      libelles.ajouter(ref, t, std::string(nom));
    }
    // Tested before the row is added: a catalogue of exactly CAPACITE_CATALOGUE articles passes,
    // the next row is refused.
    if (articles.nbArticles >= CAPACITE_CATALOGUE) {
      return refuser(numero, 1, "plus de " + std::to_string(CAPACITE_CATALOGUE) + " articles");
    }
    ajouterLigneNonIndexee(articles, ref, valeurs[0], valeurs[1], valeurs[2]);
  }
  // Still waiting for the header means that there was no line at all. A header alone is accepted
  // and gives an empty catalogue.
  if (entete) return refuser(1, 1, "fichier vide, en-tête attendu");
  // The rows were added without an index; it is built once here, when the whole file has been
  // accepted.
  indexer(articles);
  return true;
}

namespace {

void champCsv(std::string& ligne, std::string_view texte) {
  // A comma needs no quotes, since the separator written is always ';'.
  if (texte.find_first_of(";\"\r\n") == std::string_view::npos) {
    ligne += texte;
    return;
  }
  ligne += '"';
  for (const char c : texte) {
    if (c == '"') ligne += '"';
    ligne += c;
  }
  ligne += '"';
}

// Writes the decimal comma that goes with the ';' separator: 12.5 gives "12,50".
void montantCsv(std::string& ligne, float valeur) {
  char tampon[TAILLE_DEUX_DECIMALES];
  std::string texte(tampon, ecrireDeuxDecimales(tampon, valeur));
  if (const std::size_t point = texte.rfind('.'); point != std::string::npos) texte[point] = ',';
  ligne += texte;
}

}  // namespace

std::string texte_catalogue_csv(const TableArticles& articles, const Libelles& libelles) {
  std::string texte(BOM);
  texte += "référence;libellé;poids;volume;prix;tva\r\n";
  // The first line of each reference names it, as libelle_article finds it.
  std::unordered_map<int, int> premiere;
  // Walking backwards lets the lowest index overwrite the others: a reference at 2 and 5 is stored
  // as 5, then as 2.
  for (int i = libelles.size() - 1; i >= 0; --i) premiere[libelles.reference[i]] = i;
  for (int i = 0; i < articles.nbArticles; ++i) {
    const auto r = static_cast<std::size_t>(i);
    texte += std::to_string(articles.reference[i]);
    texte += ';';
    const auto nomme = premiere.find(articles.reference[i]);
    // An article without a name leaves both its name and its tva empty, the pair
    // lire_catalogue_csv accepts.
    if (nomme != premiere.end())
      champCsv(texte, libelles.nom[static_cast<std::size_t>(nomme->second)]);
    for (const float v : {articles.poids[r], articles.volume[r], articles.prix[r]}) {
      texte += ';';
      montantCsv(texte, v);
    }
    texte += ';';
    if (nomme != premiere.end()) {
      std::string taux = texte_taux(libelles.taux[static_cast<std::size_t>(nomme->second)]);
      if (const std::size_t point = taux.find('.'); point != std::string::npos) taux[point] = ',';
      texte += taux;
    }
    texte += "\r\n";
  }
  return texte;
}

int lire_fichier_csv(const char* chemin, std::string& texte) {
  texte.clear();
  const int fd = ouvrirFichierRegulier(chemin, O_RDONLY);
  if (fd < 0) return errno;
  const bool lu = toutLire(fd, texte, TAILLE_MAX_CATALOGUE_CSV);
  // The error is settled before the file is closed, as closing may change errno. More text than
  // the limit tells a file too large from a failed read.
  const int erreur = lu ? 0 : (texte.size() > TAILLE_MAX_CATALOGUE_CSV ? EFBIG : errno);
  disque().fermer(fd);
  return erreur;
}

int ecrire_fichier_csv(const char* chemin, std::string_view texte) {
  // Cleared first so that an older error is not reported for this write; a failure that sets none
  // gives EIO, since 0 means success.
  errno = 0;
  if (ecrireFichierAtomique(chemin, texte)) return 0;
  return errno == 0 ? EIO : errno;
}
