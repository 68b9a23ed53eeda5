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
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/tables.h"
#include "app/disque/disque.h"

namespace {

constexpr int CHAMPS_VENTE = 15;
// How often a session's start tries the journal's lock before going on.
constexpr int ESSAIS_SANS_ATTENDRE = 4;

template <class Entier>
bool lire_nombre(std::string_view texte, Entier& valeur) {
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
  if (!lire_nombre(texte.substr(0, texte.size() - 3), euros) ||
      !lire_nombre(texte.substr(texte.size() - 2), cents) || euros > 1'000'000'000'000LL) {
    return false;
  }
  centimes = (euros * 100 + cents) * (negatif ? -1 : 1);
  return true;
}

bool lire_reel(std::string_view texte, float& valeur) {
  const auto r = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return r.ec == std::errc() && r.ptr == texte.data() + texte.size();
}

enum class Genre { Autre, Vente, Reprise };

// A sale's line (PAIEMENT, REFUS or CORRECTION) read into `v`; a REPRISE
// gives its customer in `v.vente.numeroClient`; any other line is Autre.
Genre lire_vente(std::string_view ligne, VenteJournal& v) {
  // Format 2 keeps format 1's first 13 fields where they were, then "v2".
  std::array<std::string_view, CHAMPS_VENTE> c{};
  std::size_t n = 0;
  while (true) {
    const std::size_t tab = ligne.find('\t');
    if (n == c.size()) {
      if (c[13] != FORMAT_2) return Genre::Autre;
      break;
    }
    c[n++] = ligne.substr(0, tab);
    if (tab == std::string_view::npos) break;
    ligne.remove_prefix(tab + 1);
  }
  if (n != c.size()) return Genre::Autre;
  Vente& w = v.vente;
  if (c[2] == "PAIEMENT") {
    w.type = TypeVente::Paiement;
  } else if (c[2] == "REFUS") {
    w.type = TypeVente::Refus;
  } else if (c[2] == "CORRECTION") {
    // A correction moves the pot after the sale it follows: that sale is
    // settled, even where the correction gave the pot back as it was. Its
    // own pot may not have reached the register: it is then completed as a
    // sale is.
    w.type = TypeVente::Correction;
  } else if (c[2] == "REPRISE") {
    return lire_nombre(c[3], w.numeroClient) ? Genre::Reprise : Genre::Autre;
  } else {
    return Genre::Autre;
  }
  w.budget = -1.0f;
  const bool lue = lire_nombre(c[0], v.sequence) && lire_nombre(c[3], w.numeroClient) &&
                   lire_centimes(c[9], v.avant) && lire_centimes(c[12], v.apres) &&
                   lire_reel(c[5], w.prix) && lire_reel(c[6], w.volume) &&
                   lire_reel(c[7], w.poids) && (c[8] == "-" || lire_reel(c[8], w.budget)) &&
                   lire_reel(c[9], w.cagnotteInitiale) && lire_reel(c[10], w.credits) &&
                   lire_reel(c[11], w.deduit) && lire_reel(c[12], w.cagnotteFinale);
  if (lue) return Genre::Vente;
  // A correction that cannot be read still settles its customer's sale.
  if (w.type == TypeVente::Correction && lire_nombre(c[3], w.numeroClient)) return Genre::Reprise;
  return Genre::Autre;
}

bool lire_a(int fd, off_t position, char* tampon, std::size_t taille, std::size_t& lu) {
  while (true) {
    const ssize_t n = disque().lireA(fd, tampon, taille, position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    lu = static_cast<std::size_t>(n);
    return true;
  }
}

// The journal opened for reading, under its shared lock, never waiting
// when `attendre` is false (errno EWOULDBLOCK); -1 with errno, ENOENT when
// there is none.
int ouvrir_journal(bool attendre, off_t& taille) {
  struct stat st {};
  const int fd = ouvrirFichierRegulier(CHEMIN_JOURNAL, O_RDONLY | O_NOFOLLOW, 0, &st);
  if (fd < 0) return -1;
  bool ok = true;
  if (attendre) {
    ok = verrouiller(fd, LOCK_SH);  // bounded: another process may hold it
  } else {
    // An append holds it for a write and a sync: a few short tries.
    for (int essai = 0; !(ok = (disque().verrouiller(fd, LOCK_SH | LOCK_NB) == 0)); ++essai) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK || essai == ESSAIS_SANS_ATTENDRE) break;
      attendre_vraiment(PAS_VERROU_MS);
    }
  }
  if (!ok) {
    const int erreur = errno;
    disque().fermer(fd);
    errno = erreur;
    return -1;
  }
  taille = st.st_size;
  return fd;
}

struct Fermer {
  int fd;
  ~Fermer() {
    if (fd >= 0) disque().fermer(fd);
  }
};

// The last field of a line: a record's digest.
std::string_view dernier_champ(std::string_view ligne) {
  const std::size_t tab = ligne.rfind('\t');
  return tab == std::string_view::npos ? ligne : ligne.substr(tab + 1);
}

// Whether `point` names a place of the journal open at `fd` (`taille`
// bytes): a line's start, the line before it ending with its digest (and,
// in a journal sound up to there, numbered as the lines before it).
bool point_valide(int fd, off_t taille, const PointJournal& point) {
  if (point.offset == 0) return point.lignes == 0;
  if (point.offset > taille || point.lignes < 1) return false;
  // The line ending at the offset, read backwards: a record is short.
  std::string ligne;
  off_t debut = point.offset - 1;  // its newline
  constexpr std::size_t BLOC = 4096;
  char bloc[BLOC];
  std::size_t lu = 0;
  if (!lire_a(fd, debut, bloc, 1, lu) || lu != 1 || bloc[0] != '\n') return false;
  while (debut > 0) {
    const auto taillebloc = static_cast<std::size_t>(std::min<off_t>(debut, BLOC));
    if (!lire_a(fd, debut - static_cast<off_t>(taillebloc), bloc, taillebloc, lu) ||
        lu != taillebloc) {
      return false;
    }
    const void* nl = ::memrchr(bloc, '\n', taillebloc);
    const std::size_t depuis =
        nl == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(nl) - bloc) + 1;
    ligne.insert(0, bloc + depuis, taillebloc - depuis);
    if (nl != nullptr) break;
    debut -= static_cast<off_t>(taillebloc);
    if (ligne.size() > LIGNE_MAX) return false;
  }
  if (dernier_champ(ligne) != std::string_view(point.empreinte.data(), point.empreinte.size())) {
    return false;
  }
  int sequence = 0;
  return point.altere != 0 ||
         (lire_entier(ligne.substr(0, ligne.find('\t')), sequence) && sequence == point.lignes);
}

}  // namespace

PointJournal lire_point_journal() {
  PointJournal point;
  struct stat st {};
  const int fd = ouvrirFichierRegulier(CHEMIN_POINT_JOURNAL, O_RDONLY | O_NOFOLLOW, 0, &st);
  if (fd < 0) return point;
  const Fermer fermer{fd};
  char texte[TAILLE_MAX_POINT];
  std::size_t lu = 0;
  if (st.st_size > TAILLE_MAX_POINT || !lire_a(fd, 0, texte, sizeof texte, lu)) {
    return point;
  }
  // "offset lines altered digest\n", nothing else.
  std::string_view t(texte, lu);
  if (!t.ends_with('\n')) return point;
  t.remove_suffix(1);
  std::array<std::string_view, 4> c{};
  for (std::size_t i = 0; i < c.size(); ++i) {
    const std::size_t blanc = t.find(' ');
    if ((blanc == std::string_view::npos) != (i + 1 == c.size())) return point;
    c[i] = t.substr(0, blanc);
    t.remove_prefix(blanc == std::string_view::npos ? t.size() : blanc + 1);
  }
  PointJournal lu_;
  if (!lire_nombre(c[0], lu_.offset) || lu_.offset < 0 || !lire_nombre(c[1], lu_.lignes) ||
      lu_.lignes < 0 || !lire_nombre(c[2], lu_.altere) || lu_.altere < 0 ||
      !empreinte_lisible(c[3])) {
    return point;
  }
  std::copy(c[3].begin(), c[3].end(), lu_.empreinte.begin());
  return lu_;
}

void ecrire_point_journal(const PointJournal& point) {
  struct stat st {};
  const int fd =
      ouvrirFichierRegulier(CHEMIN_POINT_JOURNAL, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600, &st);
  if (fd < 0) return;
  const Fermer fermer{fd};
  char texte[160];
  const int n = std::snprintf(texte, sizeof texte, "%lld %d %d %.*s\n",
                              static_cast<long long>(point.offset), point.lignes, point.altere,
                              static_cast<int>(point.empreinte.size()), point.empreinte.data());
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof texte) return;
  // Shorter than what it replaces, the end goes: the file is one line.
  ssize_t ecrit;
  do ecrit = disque().ecrireA(fd, texte, static_cast<std::size_t>(n), 0);
  while (ecrit < 0 && errno == EINTR);
  if (ecrit == n && st.st_size != n && disque().tronquer(fd, n) != 0) {
    // a checkpoint too long is ignored by the next reading: nothing worse
  }
}

bool examiner_journal(ExamenJournal& examen, bool attendre) {
  examen = {};
  off_t taille = 0;
  const int fd = ouvrir_journal(attendre, taille);
  if (fd < 0) {
    if (errno != ENOENT) return false;
    examen.fait = true;
    return true;
  }
  const Fermer fermer{fd};
  PointJournal point = lire_point_journal();
  if (!point_valide(fd, taille, point)) point = {};
  examen.point = point;
  examen.altere = point.altere;
  examen.fin = point.offset;
  if (point.offset != 0 && disque().positionner(fd, point.offset, SEEK_SET) != point.offset)
    return false;
  // From the start, the whole chain as the report checks it; from a
  // checkpoint, the chain and the fields from the record there.
  VerificationJournal verification =
      point.offset == 0 ? VerificationJournal()
                        : VerificationJournal::depuis(point.lignes, point.empreinte);
  LecteurLignes lecteur(fd);
  while (true) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    if (etat == LecteurLignes::Etat::Erreur) return false;
    if (etat != LecteurLignes::Etat::Ligne && etat != LecteurLignes::Etat::TropLongue) break;
    if (examen.altere == 0) {
      Enregistrement e;
      const Alteration a = etat == LecteurLignes::Etat::TropLongue ? Alteration::NombreDeChamps
                                                                   : verification.lire(ligne, e);
      if (a != Alteration::Aucune) examen.altere = verification.nombre() + 1;
    }
    examen.fin += static_cast<off_t>(lecteur.longueur() + 1);
  }
  examen.fait = true;
  return true;
}

namespace {

// Reads the complete lines from `depuis` on (checked first when
// `verifierPoint`), `chaque(ligne, debut, point)` for each (`point`: the last
// place a checkpoint may name before it); `fin` receives where they end,
// `borne` the last such place at or before `limite`. A line of any length
// costs no more memory than a short one.
template <class Chaque>
bool parcourir(PointJournal depuis, bool verifierPoint, off_t limite, off_t& fin,
               PointJournal& borne, Chaque chaque) {
  off_t taille = 0;
  const int fd = ouvrir_journal(true, taille);
  if (fd < 0) return errno == ENOENT;
  const Fermer fermer{fd};
  // A journal replaced since the place was found is read from its start.
  if (verifierPoint && !point_valide(fd, taille, depuis)) depuis = {};
  fin = depuis.offset;
  borne = depuis;
  if (depuis.offset != 0 && disque().positionner(fd, depuis.offset, SEEK_SET) != depuis.offset)
    return false;
  PointJournal ici = depuis;  // the last place before the current line
  long long lignes = depuis.lignes;
  LecteurLignes lecteur(fd);
  while (true) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    if (etat == LecteurLignes::Etat::Erreur) return false;
    if (etat != LecteurLignes::Etat::Ligne && etat != LecteurLignes::Etat::TropLongue) break;
    if (etat == LecteurLignes::Etat::Ligne) chaque(ligne, fin, ici);
    fin += static_cast<off_t>(lecteur.longueur() + 1);
    ++lignes;
    // Only after a line ending with a digest can a checkpoint stand.
    const std::string_view empreinte =
        etat == LecteurLignes::Etat::Ligne ? dernier_champ(ligne) : std::string_view();
    if (empreinte_lisible(empreinte) && lignes <= std::numeric_limits<int>::max()) {
      ici.offset = fin;
      ici.lignes = static_cast<int>(lignes);
      std::copy(empreinte.begin(), empreinte.end(), ici.empreinte.begin());
      if (fin <= limite) borne = ici;
    }
  }
  return true;
}

}  // namespace

bool lire_ventes_en_suspens(const PointJournal& depuis, off_t limite,
                            const PeutEtreEnSuspens& peutEtre,
                            std::unordered_map<int, VenteJournal>& enSuspens, off_t& fin,
                            PointJournal& borne) {
  enSuspens.clear();
  return parcourir(depuis, true, limite, fin, borne,
                   [&](std::string_view ligne, off_t debut, const PointJournal& devant) {
                     VenteJournal v;
                     const Genre genre = lire_vente(ligne, v);
                     if (genre == Genre::Autre) return;
                     // A later sale, or a completion, settles the one before.
                     const int client = v.vente.numeroClient;
                     enSuspens.erase(client);
                     if (genre == Genre::Vente && v.apres != v.avant && peutEtre(client, v.avant)) {
                       v.debut = debut;
                       v.devant = devant;
                       enSuspens.emplace(client, v);
                     }
                   });
}

bool vente_suivante(off_t depuis, int client, bool& trouvee) {
  trouvee = false;
  off_t fin = 0;
  PointJournal borne;
  PointJournal point;
  point.offset = depuis;
  return parcourir(point, false, 0, fin, borne,
                   [&](std::string_view ligne, off_t, const PointJournal&) {
                     VenteJournal v;
                     if (lire_vente(ligne, v) != Genre::Autre && v.vente.numeroClient == client)
                       trouvee = true;
                   });
}

bool fin_du_journal(off_t& fin) {
  fin = 0;
  struct stat st {};
  const int fd = ouvrirFichierRegulier(CHEMIN_JOURNAL, O_RDONLY | O_NOFOLLOW, 0, &st);
  if (fd < 0) return errno == ENOENT;
  const Fermer fermer{fd};
  // After the last newline: an unfinished line's place is the next record's.
  constexpr std::size_t BLOC = 4096;
  char bloc[BLOC];
  for (off_t bout = st.st_size; bout > 0;) {
    const auto n = static_cast<std::size_t>(std::min<off_t>(bout, BLOC));
    std::size_t lu = 0;
    if (!lire_a(fd, bout - static_cast<off_t>(n), bloc, n, lu)) return false;
    if (lu != n) {
      errno = EIO;
      return false;
    }
    if (const void* nl = ::memrchr(bloc, '\n', n)) {
      fin = bout - static_cast<off_t>(n) + (static_cast<const char*>(nl) - bloc) + 1;
      return true;
    }
    bout -= static_cast<off_t>(n);
  }
  return true;
}

bool lire_reattributions(std::unordered_map<int, off_t>& numeros) {
  if (numeros.empty()) return true;
  const int fd = ouvrirFichierRegulier(CHEMIN_EVENEMENTS, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) return errno == ENOENT;
  const Fermer fermer{fd};
  if (!verrouiller(fd, LOCK_SH)) return false;
  const std::string_view type = nom_evenement(TypeEvenement::NumeroReattribue);
  constexpr std::string_view OBJET = "client ";
  LecteurLignes lecteur(fd);
  while (true) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    if (etat == LecteurLignes::Etat::Erreur) return false;
    if (etat == LecteurLignes::Etat::TropLongue) continue;
    if (etat != LecteurLignes::Etat::Ligne) return true;
    std::array<std::string_view, CHAMPS_MAX> c{};
    int numero = 0;
    long long offset = 0;
    if (decouper_evenement(ligne, c) == 0 || c[2] != type || !c[3].starts_with(OBJET) ||
        !lire_entier(c[3].substr(OBJET.size()), numero) || !lire_reattribution(c[5], offset)) {
      continue;
    }
    const auto trouve = numeros.find(numero);
    if (trouve != numeros.end()) trouve->second = std::max<off_t>(trouve->second, offset);
  }
}

bool lire_lignes_stockees(std::unordered_map<int, LigneStockee>& lignes) {
  if (lignes.empty()) return true;
  struct stat st {};
  const int fd = ouvrirFichierRegulier(CHEMIN_CLIENTS, O_RDONLY, 0, &st);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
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
