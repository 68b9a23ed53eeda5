// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/reprise.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/tables.h"

namespace {

constexpr int CHAMPS_VENTE = 15;
// The checkpoint's text: the offset on 20 digits and a newline, so that it
// is always rewritten whole at the file's start.
constexpr std::size_t TAILLE_POINT = 21;

template <class Entier>
bool lire_entier(std::string_view texte, Entier& valeur) {
  if (texte.empty()) return false;
  const auto r = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return r.ec == std::errc() && r.ptr == texte.data() + texte.size();
}

// "12.50" or "-0.40" as cents.
bool lire_centimes(std::string_view texte, long long& centimes) {
  const bool negatif = texte.starts_with('-');
  if (negatif) texte.remove_prefix(1);
  if (texte.size() < 4 || texte[texte.size() - 3] != '.') return false;
  long long euros = 0;
  int cents = 0;
  if (!lire_entier(texte.substr(0, texte.size() - 3), euros) ||
      !lire_entier(texte.substr(texte.size() - 2), cents) || euros > 1'000'000'000'000LL) {
    return false;
  }
  centimes = (euros * 100 + cents) * (negatif ? -1 : 1);
  return true;
}

bool lire_reel(std::string_view texte, float& valeur) {
  const auto r = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return r.ec == std::errc() && r.ptr == texte.data() + texte.size();
}

// A sale's line (PAIEMENT or REFUS) read into `v`; false for any other line.
bool lire_vente(std::string_view ligne, VenteJournal& v) {
  std::array<std::string_view, CHAMPS_VENTE> c{};
  std::size_t n = 0;
  while (true) {
    const std::size_t tab = ligne.find('\t');
    if (n == c.size()) return false;
    c[n++] = ligne.substr(0, tab);
    if (tab == std::string_view::npos) break;
    ligne.remove_prefix(tab + 1);
  }
  if (n != c.size()) return false;
  if (c[2] == "PAIEMENT") {
    v.vente.type = TypeVente::Paiement;
  } else if (c[2] == "REFUS") {
    v.vente.type = TypeVente::Refus;
  } else {
    return false;
  }
  Vente& w = v.vente;
  w.budget = -1.0f;
  return lire_entier(c[0], v.sequence) && lire_entier(c[3], w.numeroClient) &&
         lire_centimes(c[9], v.avant) && lire_centimes(c[12], v.apres) && lire_reel(c[5], w.prix) &&
         lire_reel(c[6], w.volume) && lire_reel(c[7], w.poids) &&
         (c[8] == "-" || lire_reel(c[8], w.budget)) && lire_reel(c[9], w.cagnotteInitiale) &&
         lire_reel(c[10], w.credits) && lire_reel(c[11], w.deduit) &&
         lire_reel(c[12], w.cagnotteFinale);
}

bool lire_a(int fd, off_t position, char* tampon, std::size_t taille, std::size_t& lu) {
  while (true) {
    const ssize_t n = ::pread(fd, tampon, taille, position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    lu = static_cast<std::size_t>(n);
    return true;
  }
}

// Reads the complete lines from `depuis` on, handing each sale to the map;
// a line of any length costs no more memory than a short one. `fd` was just
// opened.
bool parcourir(int fd, off_t depuis, std::unordered_map<int, VenteJournal>& dernieres, off_t& fin) {
  fin = depuis;
  // A descriptor just opened is at the start already.
  if (depuis != 0 && ::lseek(fd, depuis, SEEK_SET) != depuis) return false;
  LecteurLignes lecteur(fd);
  while (true) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    if (etat == LecteurLignes::Etat::Erreur) return false;
    if (etat != LecteurLignes::Etat::Ligne && etat != LecteurLignes::Etat::TropLongue) break;
    VenteJournal v;
    v.debut = fin;
    if (etat == LecteurLignes::Etat::Ligne && lire_vente(ligne, v)) {
      dernieres[v.vente.numeroClient] = v;
    }
    fin += static_cast<off_t>(lecteur.longueur() + 1);
  }
  return true;
}

}  // namespace

bool lire_ventes_recentes(off_t depuis, std::unordered_map<int, VenteJournal>& dernieres,
                          off_t& fin) {
  dernieres.clear();
  fin = 0;
  const int fd = ::open(CHEMIN_JOURNAL, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            verrouiller(fd, LOCK_SH);  // bounded: another process may hold it
  if (ok) {
    // The checkpoint must fall at a line's start within the journal, else
    // the journal was replaced: read it all.
    char avant = '\n';
    std::size_t lu = 0;
    if (depuis > st.st_size ||
        (depuis > 0 && (!lire_a(fd, depuis - 1, &avant, 1, lu) || lu != 1 || avant != '\n'))) {
      depuis = 0;
    }
    ok = parcourir(fd, depuis, dernieres, fin);
  }
  const int erreur = errno;
  ::close(fd);
  errno = erreur;
  return ok;
}

bool lire_lignes_stockees(std::unordered_map<int, LigneStockee>& lignes) {
  if (lignes.empty()) return true;
  const int fd = ::open(CHEMIN_CLIENTS, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  LecteurChamps lecteur(fd, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
  std::size_t restantes = lignes.size();
  LigneClient ligne;
  for (int n = 0; n < CAPACITE_REGISTRE && restantes > 0; ++n) {
    if (lecteur.lire(ligne.numero, ligne.cagnotte, ligne.etat) != 3) break;
    const auto trouve = lignes.find(ligne.numero);
    if (trouve == lignes.end() || trouve->second.trouvee) continue;
    trouve->second = {.ligne = ligne, .trouvee = true};
    --restantes;
  }
  return !lecteur.erreur();
}

namespace {

// The checkpoint at the start of the file's text, 0 when it holds none.
off_t point_du_texte(std::string_view texte) {
  off_t point = 0;
  if (texte.size() < TAILLE_POINT || texte[TAILLE_POINT - 1] != '\n' ||
      !lire_entier(texte.substr(0, TAILLE_POINT - 1), point) || point < 0) {
    return 0;
  }
  return point;
}

}  // namespace

off_t lire_point_journal() {
  const int fd = ouvrirFichierRegulier(CHEMIN_POINT_JOURNAL, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return 0;
  char texte[TAILLE_POINT];
  std::size_t lu = 0;
  const bool ok = lire_a(fd, 0, texte, sizeof texte, lu);
  ::close(fd);
  return ok ? point_du_texte(std::string_view(texte, lu)) : 0;
}

void ecrire_point_journal(off_t point) {
  if (point <= lire_point_journal()) return;
  const int fd = ouvrirFichierRegulier(CHEMIN_POINT_JOURNAL, O_WRONLY | O_CREAT | O_NOFOLLOW);
  if (fd < 0) return;
  char texte[TAILLE_POINT + 1];
  std::snprintf(texte, sizeof texte, "%020lld\n", static_cast<long long>(point));
  ssize_t n;
  do n = ::pwrite(fd, texte, TAILLE_POINT, 0);
  while (n < 0 && errno == EINTR);
  ::close(fd);
}

namespace {

// The checkpoint file whole: it is small.
bool lire_fichier_point(std::string& contenu) {
  contenu.clear();
  const int fd = ouvrirFichierRegulier(CHEMIN_POINT_JOURNAL, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT;
  const bool ok = toutLire(fd, contenu);
  ::close(fd);
  return ok;
}

// The "number offset" lines after the checkpoint's line.
std::unordered_map<int, off_t> numeros_du_point(std::string_view contenu) {
  std::unordered_map<int, off_t> recrees;
  if (contenu.size() < TAILLE_POINT) return recrees;
  contenu.remove_prefix(TAILLE_POINT);
  while (!contenu.empty()) {
    const std::size_t fin = contenu.find('\n');
    if (fin == std::string_view::npos) break;
    const std::string_view ligne = contenu.substr(0, fin);
    contenu.remove_prefix(fin + 1);
    const std::size_t blanc = ligne.find(' ');
    int numero = 0;
    off_t offset = 0;
    if (blanc == std::string_view::npos || !lire_entier(ligne.substr(0, blanc), numero) ||
        !lire_entier(ligne.substr(blanc + 1), offset)) {
      continue;
    }
    off_t& pris = recrees[numero];
    pris = std::max(pris, offset);
  }
  return recrees;
}

}  // namespace

std::unordered_map<int, off_t> lire_numeros_recrees(off_t fin) {
  std::string contenu;
  if (!lire_fichier_point(contenu)) return {};
  auto recrees = numeros_du_point(contenu);
  std::erase_if(recrees, [&](const auto& r) { return r.second > fin; });
  return recrees;
}

bool ecrire_numeros_recrees(const std::unordered_map<int, off_t>& recrees) {
  // The program's own file: a link in its place is refused, never followed.
  struct stat st {};
  if (::lstat(CHEMIN_POINT_JOURNAL, &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
    return false;
  }
  std::string ancien;
  if (!lire_fichier_point(ancien)) return false;
  const off_t point = point_du_texte(ancien);
  auto tous = numeros_du_point(ancien);
  for (const auto& [numero, offset] : recrees) tous[numero] = std::max(tous[numero], offset);
  char texte[TAILLE_POINT + 1];
  std::snprintf(texte, sizeof texte, "%020lld\n", static_cast<long long>(point));
  std::string contenu(texte, TAILLE_POINT);
  for (const auto& [numero, offset] : tous) {
    if (offset > point) {
      contenu += std::to_string(numero) + ' ' + std::to_string(offset) + '\n';
    }
  }
  return ecrireFichierAtomique(CHEMIN_POINT_JOURNAL, contenu, 0600, Droits::Imposer);
}
