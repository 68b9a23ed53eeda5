// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/postgresql/chargement.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "app/core_logic/fichier.h"
#include "app/stockage/postgresql/connexion.h"

namespace postgresql {

namespace {

// The SQLSTATE of a table that does not exist.
constexpr std::string_view TABLE_ABSENTE = "42P01";

}  // namespace

std::string_view LigneNombres::suivant() {
  if (position_ > ligne_.size()) return {};
  const std::size_t tab = std::min(ligne_.find('\t', position_), ligne_.size());
  const std::string_view champ = ligne_.substr(position_, tab - position_);
  position_ = tab + 1;
  return champ;
}

namespace {

// A field the fast conversion does not take whole (NaN, say), converted as
// the files' reader's sscanf would: the C library's conversion of its text.
template <class T, class Convertir>
bool convertirTexte(std::string_view champ, T& valeur, Convertir convertir) {
  if (champ.empty()) return false;
  const std::string texte(champ);  // rare: no allocation on the usual path
  char* fin = nullptr;
  const auto v = convertir(texte.c_str(), &fin);
  if (fin != texte.c_str() + texte.size()) return false;
  valeur = static_cast<T>(v);
  return true;
}

}  // namespace

bool LigneNombres::lire(int& valeur) {
  // The reader stops at the tab, or at the byte after the row.
  const char* const debut = ligne_.data() + std::min(position_, ligne_.size());
  const std::string_view champ = suivant();
  int v = 0;
  if (!champ.empty() && LecteurChamps::convertirSimple(debut, v) == champ.size()) {
    valeur = v;
    return true;
  }
  return convertirTexte(champ, valeur,
                        [](const char* t, char** f) { return std::strtol(t, f, 10); });
}

bool LigneNombres::lire(float& valeur) {
  const char* const debut = ligne_.data() + std::min(position_, ligne_.size());
  const std::string_view champ = suivant();
  float v = 0.0f;
  if (!champ.empty() && LecteurChamps::convertirSimple(debut, v) == champ.size()) {
    valeur = v;
    return true;
  }
  return convertirTexte(champ, valeur, [](const char* t, char** f) { return std::strtof(t, f); });
}

bool LigneNombres::lire(long long& valeur) {
  const std::string_view champ = suivant();
  const auto r = std::from_chars(champ.data(), champ.data() + champ.size(), valeur);
  return !champ.empty() && r.ec == std::errc{} && r.ptr == champ.data() + champ.size();
}

namespace {

// The rows of `COPY table (position, columns...) TO STDOUT`, streamed into
// `colonnes` with their positions. A plain table's COPY is the server's
// cheapest way out (no sort, no plan); the rows are put in order here.
template <class Colonnes>
bool recevoirLignes(Connexion& connexion, const char* requete, std::vector<long long>& positions,
                    Colonnes& colonnes, std::string& erreur) {
  const Resultat debut = connexion.executer(requete);
  if (!debut.ok()) {
    erreur = debut.message().empty() ? connexion.message() : debut.message();
    return false;
  }
  std::string ligne;
  bool lisible = true;
  while (true) {
    const int r = connexion.recevoir(ligne, erreur);
    if (r < 0) return false;
    if (r == 0) break;
    if (!lisible) continue;  // the COPY is read to its end all the same
    LigneNombres champs(ligne);
    long long position = 0;
    if (!champs.lire(position) || !colonnes.lire(champs) || !champs.fini()) {
      erreur = "ligne illisible";
      lisible = false;
      continue;
    }
    positions.push_back(position);
  }
  return lisible;
}

// The rows' order by position: none when they came in order (the usual
// case, a table written in order), else the permutation that sorts them.
std::vector<std::size_t> ordre(const std::vector<long long>& positions) {
  if (std::is_sorted(positions.begin(), positions.end())) return {};
  std::vector<std::size_t> rangs(positions.size());
  std::iota(rangs.begin(), rangs.end(), std::size_t{0});
  std::sort(rangs.begin(), rangs.end(),
            [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
  return rangs;
}

struct ColonnesArticles {
  std::vector<int> reference;
  std::vector<float> poids, volume, prix;
  bool lire(LigneNombres& champs) {
    int r = 0;
    float p = 0.0f;
    float v = 0.0f;
    float x = 0.0f;
    if (!champs.lire(r) || !champs.lire(p) || !champs.lire(v) || !champs.lire(x)) return false;
    reference.push_back(r);
    poids.push_back(p);
    volume.push_back(v);
    prix.push_back(x);
    return true;
  }
};

struct ColonnesClients {
  std::vector<int> numero;
  std::vector<float> cagnotte;
  std::vector<int> etat;
  bool lire(LigneNombres& champs) {
    int n = 0;
    float c = 0.0f;
    int e = 0;
    if (!champs.lire(n) || !champs.lire(c) || !champs.lire(e)) return false;
    numero.push_back(n);
    cagnotte.push_back(c);
    etat.push_back(e);
    return true;
  }
};

// Fills a table from its columns in the order of `positions`, up to
// `capacite` rows, then indexes it once.
template <class Table, class Ranger>
void remplir(Table& table, const std::vector<long long>& positions, int capacite, bool& plein,
             Ranger ranger) {
  const std::vector<std::size_t> rangs = ordre(positions);
  const std::size_t n = std::min(positions.size(), static_cast<std::size_t>(capacite));
  plein = positions.size() > n;
  reserverLignes(table, n);
  for (std::size_t i = 0; i < n; ++i) ranger(rangs.empty() ? i : rangs[i]);
  indexer(table);
}

}  // namespace

namespace {

// What the catalogue's text gave: loaded, none to read, or unreadable.
enum class Fige { Charge, Absent, Illisible };

// A plain number at `p` ended by `fin`, taken by the files' reader's fast
// conversion, `p` moved past both; false, nothing moved, otherwise.
template <class T>
bool champSimple(const char*& p, char fin, T& valeur) {
  const std::size_t n = LecteurChamps::convertirSimple(p, valeur);
  if (n == 0 || p[n] != fin) return false;
  p += n + 1;
  return true;
}

// The lines of the catalogue's text in `articles`, up to the capacity. The
// text is followed by a terminator, as libpq gives every value.
Fige lireTexte(std::string_view texte, TableArticles& articles, bool& plein) {
  // Room for the lines the text may hold: each takes four digits and four
  // separators at least.
  constexpr std::size_t LIGNE_MIN = 8;
  plein = false;
  reserverLignes(articles,
                 std::min(texte.size() / LIGNE_MIN, static_cast<std::size_t>(CAPACITE_CATALOGUE)));
  const char* p = texte.data();
  const char* const fin = texte.data() + texte.size();
  for (int i = 0; p < fin; ++i) {
    if (i == CAPACITE_CATALOGUE) {
      plein = true;
      break;
    }
    int reference = 0;
    float poids = 0.0f;
    float volume = 0.0f;
    float prix = 0.0f;
    const char* const debut = p;
    if (!champSimple(p, '\t', reference) || !champSimple(p, '\t', poids) ||
        !champSimple(p, '\t', volume) || !champSimple(p, '\n', prix)) {
      // Another form (NaN, an integer of ten digits): the line field by field.
      const auto position = static_cast<std::size_t>(debut - texte.data());
      const std::size_t finLigne = texte.find('\n', position);
      if (finLigne == std::string_view::npos) return Fige::Illisible;
      LigneNombres champs(texte.substr(position, finLigne - position));
      if (!champs.lire(reference) || !champs.lire(poids) || !champs.lire(volume) ||
          !champs.lire(prix) || !champs.fini()) {
        return Fige::Illisible;
      }
      p = texte.data() + finLigne + 1;
    }
    ajouterLigneNonIndexee(articles, reference, poids, volume, prix);
  }
  indexer(articles);
  return Fige::Charge;
}

// The catalogue from its text. A database made before the text existed
// has no table for it: the savepoint lets the transaction go on.
Fige chargerTexte(Connexion& connexion, TableArticles& articles, bool& plein, std::string& erreur) {
  const Resultat r =
      connexion.executerScript("SAVEPOINT fige; SELECT contenu FROM drive.catalogue_fige");
  if (!r.ok()) {
    if (r.etat() != TABLE_ABSENTE || !connexion.executer("ROLLBACK TO SAVEPOINT fige").ok()) {
      erreur = r.message().empty() ? connexion.message() : r.message();
      return Fige::Illisible;
    }
    return Fige::Absent;
  }
  if (r.lignes() != 1) return Fige::Absent;
  const Fige lu = lireTexte(r.valeur(0, 0), articles, plein);
  if (lu == Fige::Illisible) erreur = "ligne illisible";
  return lu;
}

}  // namespace

bool figerCatalogue(Connexion& connexion) {
  if (!connexion.executer("SAVEPOINT fige").ok()) return false;
  // Written only when dropped: a save that left the catalogue alone costs
  // one look.
  const bool ecrit =
      connexion
          .executer(
              "INSERT INTO drive.catalogue_fige (contenu) SELECT texte FROM (SELECT "
              "coalesce(string_agg(reference || E'\\t' || poids || E'\\t' || volume || E'\\t' "
              "|| prix || E'\\n', '' ORDER BY position), '') AS texte FROM drive.articles) t "
              "WHERE NOT EXISTS (SELECT 1 FROM drive.catalogue_fige)")
          .ok();
  return connexion.executer(ecrit ? "RELEASE SAVEPOINT fige" : "ROLLBACK TO SAVEPOINT fige").ok();
}

bool chargerArticles(Connexion& connexion, TableArticles& articles, bool& plein,
                     std::string& erreur) {
  const Fige fige = chargerTexte(connexion, articles, plein, erreur);
  if (fige != Fige::Absent) return fige == Fige::Charge;
  std::vector<long long> positions;
  ColonnesArticles c;
  const bool ok = recevoirLignes(
      connexion, "COPY drive.articles (position, reference, poids, volume, prix) TO STDOUT",
      positions, c, erreur);
  remplir(articles, positions, CAPACITE_CATALOGUE, plein, [&](std::size_t i) {
    ajouterLigneNonIndexee(articles, c.reference[i], c.poids[i], c.volume[i], c.prix[i]);
  });
  return ok;
}

bool chargerClients(Connexion& connexion, TableClients& clients, bool& plein, std::string& erreur) {
  std::vector<long long> positions;
  ColonnesClients c;
  const bool ok =
      recevoirLignes(connexion, "COPY drive.clients (position, numero, cagnotte, etat) TO STDOUT",
                     positions, c, erreur);
  remplir(clients, positions, CAPACITE_REGISTRE, plein, [&](std::size_t i) {
    ajouterLigneNonIndexee(clients, c.numero[i], c.cagnotte[i], c.etat[i]);
  });
  return ok;
}

}  // namespace postgresql
