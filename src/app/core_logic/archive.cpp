// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/archive.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "app/core_logic/enregistrement.h"

namespace {

// The ustar header's fields: offset and length.
constexpr std::size_t NOM = 0, LONGUEUR_NOM = 100;
// Each field starts where the one before it ends: 100 + 8 = 108, 116, 124, then 124 + 12 = 136 and
// 136 + 12 = 148, where the checksum begins.
constexpr std::size_t MODE = 100, UID = 108, GID = 116, TAILLE = 124, DATE = 136;
constexpr std::size_t SOMME = 148, LONGUEUR_SOMME = 8;
constexpr std::size_t TYPE = 156;
constexpr std::size_t MAGIE = 257;
// The length is given because the text contains a NUL, at which it would otherwise stop. The
// literal is in two parts so that the "00" is not read as part of the octal escape.
constexpr std::string_view MAGIE_USTAR(
    "ustar\0"
    "00",
    8);
// 11 octal digits: what a size or a date can be.
constexpr unsigned long long OCTAL_MAX = 077777777777ULL;

using Entete = std::array<char, BLOC_TAR>;

// `valeur` in `longueur - 1` octal digits and a NUL.
void octal(Entete& e, std::size_t debut, std::size_t longueur, unsigned long long valeur) {
  // Fills from the last digit to the first: 0600 in 8 bytes gives "0000600" and a NUL. Digits that
  // do not fit are dropped silently, so entete checks the size and the date against OCTAL_MAX
  // beforehand.
  for (std::size_t i = longueur - 1; i-- > 0;) {
    e[debut + i] = static_cast<char>('0' + (valeur & 7U));
    valeur >>= 3;
  }
  e[debut + longueur - 1] = '\0';
}

// The checksum's own 8 bytes count as spaces, so the result is the same before and after the field
// is filled; lire_tar relies on that. The bytes are added as unsigned, or accented letters in a
// name could lower the sum.
unsigned somme_de(const Entete& e) {
  unsigned somme = 0;
  for (std::size_t i = 0; i < BLOC_TAR; ++i) {
    const bool champSomme = i >= SOMME && i < SOMME + LONGUEUR_SOMME;
    somme += champSomme ? unsigned{' '} : static_cast<unsigned char>(e[i]);
  }
  return somme;
}

// The one header the program writes for a file: mode 0600, owner 0, no
// owner names, no prefix.
bool entete(std::string_view nom, unsigned long long taille, std::time_t date, Entete& e) {
  // A name of exactly 100 bytes is accepted: it fills its field and has no NUL after it.
  if (nom.empty() || nom.size() > LONGUEUR_NOM || taille > OCTAL_MAX || date < 0 ||
      static_cast<unsigned long long>(date) > OCTAL_MAX) {
    return false;
  }
  e.fill('\0');
  std::memcpy(e.data() + NOM, nom.data(), nom.size());
  octal(e, MODE, 8, 0600);
  octal(e, UID, 8, 0);
  octal(e, GID, 8, 0);
  octal(e, TAILLE, 12, taille);
  octal(e, DATE, 12, static_cast<unsigned long long>(date));
  e[TYPE] = '0';
  std::memcpy(e.data() + MAGIE, MAGIE_USTAR.data(), MAGIE_USTAR.size());
  // Must come last, as it sums all the other fields. The checksum has its own layout: six digits,
  // a NUL, then the space written below.
  octal(e, SOMME, 7, somme_de(e));
  e[SOMME + 7] = ' ';
  return true;
}

// Requires at least one digit and a NUL within the field, so a number padded with spaces is
// refused. The longest field read has 12 bytes, hence at most 11 digits, which cannot overflow
// `valeur`.
bool lire_octal(std::string_view champ, unsigned long long& valeur) {
  const std::size_t fin = champ.find('\0');
  if (fin == std::string_view::npos || fin == 0) return false;
  valeur = 0;
  for (char c : champ.substr(0, fin)) {
    if (c < '0' || c > '7') return false;
    valeur = valeur * 8 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// True for an empty view, as when a member's contents end exactly on a block and need no padding.
bool zeros(std::string_view octets) {
  return std::all_of(octets.begin(), octets.end(), [](char c) { return c == '\0'; });
}

// Up to the next whole block: with ustar's 512 bytes, 0 stays 0, 1 gives 512, 512 stays 512 and
// 513 gives 1024.
std::size_t arrondi(std::size_t taille) { return (taille + BLOC_TAR - 1) / BLOC_TAR * BLOC_TAR; }

}  // namespace

// Completes the period to its first day and lets date_valide judge it: "2024-03" is tried as
// "2024-03-01", and "2024-13" fails. A full day, with 10 characters, is refused for its length.
bool periode_archivable(std::string_view periode) {
  if (periode.size() == 4) return date_valide(std::string(periode) + "-01-01");
  if (periode.size() == 7) return date_valide(std::string(periode) + "-01");
  return false;
}

// `derniere` is the digest of the closure that ends the period; the verifier calls this again to
// check the folder's name.
std::string nom_archive(std::string_view periode, std::string_view derniere) {
  return "archive-" + std::string(periode) + "-" + std::string(derniere.substr(0, 16));
}

// ---------------------------------------------------------------- ustar

bool ajouter_membre_tar(std::string& tar, std::string_view nom, std::string_view contenu,
                        std::time_t date) {
  // On a refusal nothing has been appended yet, so `tar` is unchanged.
  Entete e{};
  if (!entete(nom, contenu.size(), date, e)) return false;
  tar.append(e.data(), e.size());
  tar.append(contenu);
  // Zeros up to the end of the block: 700 bytes of contents are followed by 324.
  tar.append(arrondi(contenu.size()) - contenu.size(), '\0');
  return true;
}

// Two blocks of zeros mark the end of a tar. To be called once, after the last member, since
// lire_tar stops at the first such block.
void terminer_tar(std::string& tar) { tar.append(2 * BLOC_TAR, '\0'); }

// Accepts only what ajouter_membre_tar and terminer_tar can produce, give or take extra zeros at
// the end. On false, `faute` says why, and `membre` stays empty when the fault is not tied to a
// named member; `membres` may already hold those read before it.
bool lire_tar(std::string_view tar, std::vector<MembreTar>& membres, std::string& faute,
              std::string& membre) {
  membres.clear();
  membre.clear();
  std::size_t position = 0;
  while (true) {
    // `position` moves only over bytes already known to be there, so this subtraction cannot wrap
    // around.
    if (tar.size() - position < BLOC_TAR) {
      faute = "archive tronquée (il manque la fin de l'archive)";
      return false;
    }
    const std::string_view bloc = tar.substr(position, BLOC_TAR);
    if (zeros(bloc)) break;
    const std::string numero = "en-tête n° " + std::to_string(membres.size() + 1);
    Entete lu{};
    std::memcpy(lu.data(), bloc.data(), BLOC_TAR);
    unsigned long long somme = 0;
    // The checksum comes before the other fields, so a damaged header is reported as such and its
    // contents are not interpreted.
    if (!lire_octal(bloc.substr(SOMME, LONGUEUR_SOMME), somme) || somme != somme_de(lu)) {
      faute = numero + " : somme de contrôle fausse";
      return false;
    }
    const std::string_view champNom = bloc.substr(NOM, LONGUEUR_NOM);
    // Without a NUL, find gives npos and the name is the whole field of 100 bytes.
    std::string nom(champNom.substr(0, champNom.find('\0')));
    unsigned long long taille = 0;
    unsigned long long date = 0;
    Entete attendu{};
    // Builds the header again from the name, size and date read, and compares the whole block. Any
    // other mode, owner or file type is thus refused without a test for each.
    if (!lire_octal(bloc.substr(TAILLE, 12), taille) || !lire_octal(bloc.substr(DATE, 12), date) ||
        !entete(nom, taille, static_cast<std::time_t>(date), attendu) ||
        std::memcmp(attendu.data(), lu.data(), BLOC_TAR) != 0) {
      membre = nom;
      faute = numero + " : autre qu'un fichier tel que ce programme l'écrit";
      return false;
    }
    position += BLOC_TAR;
    if (tar.size() - position < arrondi(taille)) {
      membre = nom;
      faute = "contenu tronqué";
      return false;
    }
    const std::string_view contenu = tar.substr(position, taille);
    // The padding belongs to no member and no digest covers it, so it must be zeros.
    if (!zeros(tar.substr(position + taille, arrondi(taille) - taille))) {
      membre = nom;
      faute = "octets de remplissage non nuls après le contenu";
      return false;
    }
    // Lookups by name return the first match, so a second member of the same name would go unseen.
    if (std::any_of(membres.begin(), membres.end(),
                    [&](const MembreTar& m) { return m.nom == nom; })) {
      membre = nom;
      faute = "présent deux fois";
      return false;
    }
    membres.push_back({std::move(nom), contenu});
    position += arrondi(taille);
  }
  position += BLOC_TAR;
  // The first zero block is already passed. At least one more must follow, and further zeros are
  // accepted.
  if (tar.size() - position < BLOC_TAR || !zeros(tar.substr(position))) {
    faute = "fin de l'archive altérée (octets non nuls après le dernier membre)";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- manifest

namespace {

// Compared as a whole when reading: changing this text, or the one below, makes archives already
// written unreadable.
constexpr std::string_view PREMIERE_LIGNE = "ARCHIVE DRIVE 1";
constexpr std::string_view SANS_SIGNATURE =
    "aucune (sans clé privée : l'archive n'atteste que son intégrité)";
constexpr std::string_view AUCUNE = "-";

// One tab after the key and one newline at the end, the form that Lignes::valeur reads. A value
// may hold tabs of its own, but not a newline.
void ligne(std::string& texte, std::string_view cle, std::string_view valeur) {
  texte.append(cle).append("\t").append(valeur).append("\n");
}

// Four lines, in the order lire_troncon expects: "JOURNAL", with for instance 120 and 185, then
// its _DEPUIS, _PREMIERE and _DERNIERE digests. An empty digest is written as "-".
void troncon(std::string& texte, std::string_view nom, const TronconChaine& t) {
  ligne(texte, nom, std::to_string(t.premier) + "\t" + std::to_string(t.dernier));
  const std::string n(nom);
  ligne(texte, n + "_DEPUIS", t.depuis.empty() ? AUCUNE : t.depuis);
  ligne(texte, n + "_PREMIERE", t.premiere.empty() ? AUCUNE : t.premiere);
  ligne(texte, n + "_DERNIERE", t.derniere.empty() ? AUCUNE : t.derniere);
}

// Reads the manifest a line at a time.
class Lignes {
 public:
  explicit Lignes(std::string_view texte) : reste_(texte) {}
  // The next line's value after "cle\t"; false when it is not that line.
  bool valeur(std::string_view cle, std::string_view& valeur) {
    const std::size_t fin = reste_.find('\n');
    if (fin == std::string_view::npos) return false;
    const std::string_view l = reste_.substr(0, fin);
    // The tab test keeps "JOURNAL" from matching a "JOURNAL_DEPUIS" line, and the size is checked
    // before that character is read. On false nothing is consumed.
    if (!l.starts_with(cle) || l.size() <= cle.size() || l[cle.size()] != '\t') return false;
    valeur = l.substr(cle.size() + 1);
    reste_.remove_prefix(fin + 1);
    return true;
  }
  // The newline must follow at once, so a longer first line that begins with the same text is
  // refused.
  bool premiere(std::string_view texte) {
    if (!reste_.starts_with(texte) || reste_.size() <= texte.size() ||
        reste_[texte.size()] != '\n') {
      return false;
    }
    reste_.remove_prefix(texte.size() + 1);
    return true;
  }
  bool epuise() const { return reste_.empty(); }
  bool commence(std::string_view cle) const { return reste_.starts_with(cle); }

 private:
  // What is still to be read; each accepted line shortens it. It is a view, so the text must
  // outlive this object.
  std::string_view reste_;
};

// For an empty run only "-" is accepted, and `empreinte` is left as it was; otherwise a readable
// digest is required and "-" is refused.
bool empreinte_ou_aucune(std::string_view texte, bool aucune, std::string& empreinte) {
  if (aucune) return texte == AUCUNE;
  if (!empreinte_lisible(texte)) return false;
  empreinte = texte;
  return true;
}

bool lire_troncon(Lignes& lignes, std::string_view nom, TronconChaine& t) {
  std::string_view v;
  if (!lignes.valeur(nom, v)) return false;
  const std::size_t tab = v.find('\t');
  // Either both numbers are 0, for no records, or the first is at least 1 and the last is not
  // before it: 120 to 119 is refused.
  if (tab == std::string_view::npos || !lire_entier(v.substr(0, tab), t.premier) ||
      !lire_entier(v.substr(tab + 1), t.dernier) || t.premier < 0 ||
      (t.premier == 0 ? t.dernier != 0 : t.dernier < t.premier)) {
    return false;
  }
  const bool vide = t.premier == 0;
  const std::string n(nom);
  // Each call consumes a line, so the order of these tests must be the order in which troncon
  // writes.
  return lignes.valeur(n + "_DEPUIS", v) && empreinte_ou_aucune(v, vide, t.depuis) &&
         lignes.valeur(n + "_PREMIERE", v) && empreinte_ou_aucune(v, vide, t.premiere) &&
         lignes.valeur(n + "_DERNIERE", v) && empreinte_ou_aucune(v, vide, t.derniere);
}

}  // namespace

// These exact bytes are hashed and signed, and lire_manifeste expects the lines in this order, so
// a change here needs the same change there.
std::string ecrire_manifeste(const Manifeste& m) {
  std::string texte(PREMIERE_LIGNE);
  texte += '\n';
  ligne(texte, "PERIODE", m.periode);
  troncon(texte, "JOURNAL", m.journal);
  troncon(texte, "EVENEMENTS", m.evenements);
  // The conditional gives a view of a temporary string, which lasts until the call returns; it
  // must not be stored in a view first.
  ligne(texte, "SIGNATURE", m.cle.empty() ? SANS_SIGNATURE : "ed25519\t" + m.cle);
  for (const MembreManifeste& membre : m.membres) {
    ligne(texte, "MEMBRE",
          membre.nom + "\t" + std::to_string(membre.taille) + "\t" + membre.sha256);
  }
  return texte;
}

// The lines before the members must all be there, in the order written, and a line that is not
// expected is refused. On false, `m` may be partly filled.
bool lire_manifeste(std::string_view texte, Manifeste& m) {
  m = {};
  Lignes lignes(texte);
  std::string_view v;
  if (!lignes.premiere(PREMIERE_LIGNE) || !lignes.valeur("PERIODE", v) || !periode_archivable(v)) {
    return false;
  }
  m.periode = v;
  if (!lire_troncon(lignes, "JOURNAL", m.journal) ||
      !lire_troncon(lignes, "EVENEMENTS", m.evenements) || !lignes.valeur("SIGNATURE", v)) {
    return false;
  }
  if (v != SANS_SIGNATURE) {
    // 8 is the length of "ed25519" and its tab; the fingerprint follows.
    if (!v.starts_with("ed25519\t") || !empreinte_lisible(v.substr(8))) return false;
    m.cle = v.substr(8);
  }
  while (!lignes.epuise()) {
    if (!lignes.valeur("MEMBRE", v)) return false;
    // Three fields are expected; the fourth slot leaves room for one too many, so that the count
    // shows it.
    std::array<std::string_view, 4> c{};
    MembreManifeste membre;
    // The number must take up its whole field: in "12x" the reading stops at the x, short of the
    // end, and the line is refused.
    if (decouper(v, c.data(), 4) != 3 || c[0].empty() ||
        std::from_chars(c[1].data(), c[1].data() + c[1].size(), membre.taille).ptr !=
            c[1].data() + c[1].size() ||
        c[1].empty() || !empreinte_lisible(c[2])) {
      return false;
    }
    membre.nom = c[0];
    membre.sha256 = c[2];
    m.membres.push_back(std::move(membre));
  }
  return true;
}

std::string ecrire_signature(std::string_view sha256Manifeste, std::string_view signature) {
  std::string texte;
  ligne(texte, "SHA256_MANIFESTE", sha256Manifeste);
  ligne(texte, "ED25519", signature);
  return texte;
}

// Only the digest's form is checked here; the signature's is left to the key's verification. Both
// results are set only once the whole text has been accepted, with nothing after its second line.
bool lire_signature(std::string_view texte, std::string& sha256Manifeste, std::string& signature) {
  Lignes lignes(texte);
  std::string_view a;
  std::string_view b;
  if (!lignes.valeur("SHA256_MANIFESTE", a) || !empreinte_lisible(a) ||
      !lignes.valeur("ED25519", b) || !lignes.epuise()) {
    return false;
  }
  sha256Manifeste = a;
  signature = b;
  return true;
}
