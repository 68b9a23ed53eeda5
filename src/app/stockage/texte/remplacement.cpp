// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/remplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "app/core_logic/fichier.h"
#include "app/core_logic/responsable.h"
#include "app/disque/disque.h"
#include "app/stockage/texte/verrous.h"

namespace {

constexpr std::string_view ENTETE = "drive-remplacement 1\n";

// The replacement's file: the header, the two sizes, then both contents.
std::string texteRemplacement(const std::string& articles, const std::string& libelles) {
  std::string texte(ENTETE);
  texte += std::to_string(articles.size());
  texte += ' ';
  texte += std::to_string(libelles.size());
  texte += '\n';
  texte += articles;
  texte += libelles;
  return texte;
}

// The two contents of a replacement's file; false when it is not one whole.
bool lireRemplacement(std::string_view texte, std::string_view& articles,
                      std::string_view& libelles) {
  if (!texte.starts_with(ENTETE)) return false;
  texte.remove_prefix(ENTETE.size());
  std::size_t tailleArticles = 0;
  std::size_t tailleLibelles = 0;
  const char* fin = texte.data() + texte.size();
  auto r = std::from_chars(texte.data(), fin, tailleArticles);
  if (r.ec != std::errc{} || r.ptr == fin || *r.ptr != ' ') return false;
  r = std::from_chars(r.ptr + 1, fin, tailleLibelles);
  if (r.ec != std::errc{} || r.ptr == fin || *r.ptr != '\n') return false;
  const std::string_view reste(r.ptr + 1, static_cast<std::size_t>(fin - r.ptr - 1));
  if (reste.size() != tailleArticles + tailleLibelles) return false;
  articles = reste.substr(0, tailleArticles);
  libelles = reste.substr(tailleArticles);
  return true;
}

// Replaces both files from the decided replacement, then removes it.
bool appliquer(std::string_view articles, std::string_view libelles) {
  if (!ecrireFichierAtomique(CHEMIN_LIBELLES, libelles) ||
      !ecrireFichierAtomique(CHEMIN_ARTICLES, articles)) {
    return false;
  }
  if (disque().supprimer(CHEMIN_REMPLACEMENT) != 0 && errno != ENOENT) return false;
  synchroniserDossier(DOSSIER_DONNEES);
  return true;
}

}  // namespace

bool remplacer_catalogue(Console& console, const TableArticles& articles,
                         const Libelles& libelles) {
  std::string texteArticles;
  const int lignes = std::clamp(articles.nbArticles, 0, articles.reference.size());
  texteArticles.reserve(static_cast<std::size_t>(lignes) * 40);
  char tampon[256];
  for (int i = 0; i < lignes; ++i) {
    const auto r = static_cast<std::size_t>(i);
    texteArticles.append(tampon, static_cast<std::size_t>(formater_article(
                                     tampon, articles.reference[i], articles.poids[r],
                                     articles.volume[r], articles.prix[r])));
  }
  const std::string texteLibelles = texte_libelles(libelles);
  // What is replaced stays at hand: the old catalogue and names (with any
  // line they held that could not be read).
  for (const char* chemin : {CHEMIN_ARTICLES, CHEMIN_LIBELLES}) {
    if (disque().acceder(chemin, F_OK) == 0 && !conserverAncienFichier(console, chemin))
      return false;
  }
  if (!ecrireFichierAtomique(CHEMIN_REMPLACEMENT, texteRemplacement(texteArticles, texteLibelles),
                             0600)) {
    return false;
  }
  synchroniserDossier(DOSSIER_DONNEES);  // decided, durably, before either file changes
  return appliquer(texteArticles, texteLibelles);
}

bool terminer_remplacement_catalogue(Verrous* verrous) {
  const int fd = ouvrirFichierRegulier(CHEMIN_REMPLACEMENT, O_RDONLY);
  if (fd < 0) return errno == ENOENT;
  std::string texte;
  const bool lu = toutLire(fd, texte);
  const int erreur = errno;
  disque().fermer(fd);
  if (!lu) {
    errno = erreur;
    return false;
  }
  std::string_view articles;
  std::string_view libelles;
  // Never a half-written one: it was replaced atomically. Anything else is
  // not the program's and is left alone.
  if (!lireRemplacement(texte, articles, libelles)) {
    errno = EINVAL;
    return false;
  }
  // The catalogue changes: a session that read it must read it again.
  if (verrous == nullptr) return appliquer(articles, libelles);
  verrous->commencerModification();
  const bool fait = appliquer(articles, libelles);
  const int cause = errno;
  verrous->finirModification();
  errno = cause;
  return fait;
}
