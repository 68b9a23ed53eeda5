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
  if (champ.empty() || champ.size() > 64) return false;
  char texte[72];
  champ.copy(texte, champ.size());
  texte[champ.size()] = '\0';
  char* fin = nullptr;
  const auto v = convertir(texte, &fin);
  if (fin != texte + champ.size()) return false;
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

bool chargerArticles(Connexion& connexion, TableArticles& articles, bool& plein,
                     std::string& erreur) {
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
