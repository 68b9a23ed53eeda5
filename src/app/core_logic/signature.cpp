// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/console/console.h"
#include "app/core_logic/ed25519.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/fichier.h"
#include "app/disque/disque.h"

// The keys are kept as OpenSSL and other tools write Ed25519 keys: PEM of a
// PKCS #8 private key and of a SubjectPublicKeyInfo, whose DER is a fixed
// prefix and the key's 32 bytes.

namespace {

// Creates, loads and uses the Ed25519 keys that sign and verify messages. Loading goes from the
// file to its PEM text, to the DER inside, to the raw key behind a fixed prefix; creer_cle goes
// the other way for both halves of a new pair. CleSignature and CleVerification must have loaded a
// key before they can sign or verify, and until then they answer false. Parsing failures are told
// through errno as EINVAL, which callers can report like a system error.
constexpr unsigned char DER_PRIVEE[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                        0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr unsigned char DER_PUBLIQUE[] = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                          0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
constexpr std::string_view PEM_PRIVEE = "PRIVATE KEY";
constexpr std::string_view PEM_PUBLIQUE = "PUBLIC KEY";

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of 3 bytes becomes 4 characters, with '=' in place of the missing ones. A private
// key's 16 + 32 = 48 bytes give 64 characters without padding; a public key's 12 + 32 = 44 give
// 60, the last one '='. Both fit on a single PEM line, so the text is never wrapped.
std::string pem(std::string_view nom, const unsigned char* der, std::size_t taille) {
  std::string b64;
  for (std::size_t i = 0; i < taille; i += 3) {
    const unsigned v = (unsigned{der[i]} << 16) | (i + 1 < taille ? unsigned{der[i + 1]} << 8 : 0) |
                       (i + 2 < taille ? unsigned{der[i + 2]} : 0);
    b64 += BASE64[(v >> 18) & 63];
    b64 += BASE64[(v >> 12) & 63];
    b64 += i + 1 < taille ? BASE64[(v >> 6) & 63] : '=';
    b64 += i + 2 < taille ? BASE64[v & 63] : '=';
  }
  return "-----BEGIN " + std::string(nom) + "-----\n" + b64 + "\n-----END " + std::string(nom) +
         "-----\n";
}

// The DER inside the PEM text of kind `nom`. False with errno EINVAL when
// there is none.
bool der_du_pem(std::string_view texte, std::string_view nom, std::string& der) {
  // Left in place on success too, so that a DER which extraire then rejects is still reported as
  // EINVAL.
  errno = EINVAL;  // unless read, this is no key
  const std::string debut = "-----BEGIN " + std::string(nom) + "-----";
  const std::string fin = "-----END " + std::string(nom) + "-----";
  const std::size_t a = texte.find(debut);
  const std::size_t b = texte.find(fin);
  if (a == std::string_view::npos || b == std::string_view::npos || b < a) return false;
  unsigned v = 0;
  int bits = 0;
  der.clear();
  for (char c : texte.substr(a + debut.size(), b - a - debut.size())) {
    // strchr also finds the string's terminating NUL, so '\0' is set apart, or it would count as a
    // 65th digit.
    const char* p = c == '\0' ? nullptr : std::strchr(BASE64, c);
    if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
    if (p == nullptr) return false;
    // Six bits enter per character and a byte leaves once 8 are held. In "TWFu", 'T' and 'W' bring
    // 12 bits: 'M' goes out and 4 bits wait for the next character. Older bits shifted off the top
    // of `v` have already been written.
    v = (v << 6) | static_cast<unsigned>(p - BASE64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      der += static_cast<char>((v >> bits) & 0xff);
    }
  }
  return true;
}

// The DER inside a PEM file of kind `nom`.
bool lire_pem(const char* chemin, std::string_view nom, std::string& der) {
  std::string texte;
  return lire_debut_cle(chemin, texte) && der_du_pem(texte, nom, der);
}

// The DER must be exactly the prefix followed by N bytes; anything longer, shorter or of another
// key type is refused and `cle` is left as it was.
template <std::size_t N, std::size_t P>
bool extraire(const std::string& der, const unsigned char (&prefixe)[P],
              std::array<unsigned char, N>& cle) {
  if (der.size() != P + N || std::memcmp(der.data(), prefixe, P) != 0) return false;
  std::memcpy(cle.data(), der.data() + P, N);
  return true;
}

// Takes exactly two digits per byte, lowercase only: "0f" gives 15, "0F" is refused. On failure
// the bytes before the bad digit have already been written.
bool octets_de(std::string_view hex, unsigned char* octets, std::size_t taille) {
  if (hex.size() != 2 * taille) return false;
  auto valeur = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < taille; ++i) {
    const int haut = valeur(hex[2 * i]);
    const int bas = valeur(hex[2 * i + 1]);
    if (haut < 0 || bas < 0) return false;
    octets[i] = static_cast<unsigned char>(haut * 16 + bas);
  }
  return true;
}

// SHA-256 of the raw public key.
std::string empreinte_de(const ed25519::Publique& cle) {
  return sha256_hexadecimal(
      std::string_view(reinterpret_cast<const char*>(cle.data()), cle.size()));
}

}  // namespace

bool lire_debut_cle(const char* chemin, std::string& texte) {
  // A regular file only: a FIFO or a directory in its place is refused.
  const int fd = ouvrirFichierRegulier(chemin, O_RDONLY);
  if (fd < 0) return false;
  // Sized in full first so that the reads can fill it in place, then cut to what was read. A file
  // longer than TAILLE_MAX_CLE is truncated there, not refused.
  texte.assign(TAILLE_MAX_CLE, '\0');
  std::size_t lu = 0;
  while (lu < TAILLE_MAX_CLE) {
    const ssize_t n = disque().lire(fd, texte.data() + lu, TAILLE_MAX_CLE - lu);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lu += static_cast<std::size_t>(n);
  }
  disque().fermer(fd);
  texte.resize(lu);
  return true;
}

// The seed and its DER are wiped whether or not the load worked. The key goes through a local
// first, so a failed load keeps the one held before.
bool CleSignature::charger(const char* chemin) {
  std::string der;
  ed25519::Graine graine{};
  ed25519::Secrete secrete;
  // errno as lire_pem leaves it: EINVAL for a file that is no such key.
  const bool lue = lire_pem(chemin, PEM_PRIVEE, der) && extraire(der, DER_PRIVEE, graine) &&
                   secrete.depuis(graine);
  ::sodium_memzero(graine.data(), graine.size());
  ::sodium_memzero(der.data(), der.size());
  if (lue) secrete_ = secrete;
  return lue;
}

bool CleSignature::signer(std::string_view message, std::string& signature) {
  ed25519::Signature brut{};
  if (!secrete_ || !secrete_->signer(message, brut)) return false;
  // The string needs its full length before ecrire_hexadecimal fills it: 64 bytes make the 128
  // digits that the client expects.
  signature.assign(2 * brut.size(), '0');
  ecrire_hexadecimal(brut.data(), brut.size(), signature.data());
  return true;
}

bool CleVerification::charger(const char* chemin) {
  std::string texte;
  return lire_debut_cle(chemin, texte) && lire(texte);
}

bool CleVerification::lire(std::string_view texte) {
  std::string der;
  ed25519::Publique cle{};
  if (!der_du_pem(texte, PEM_PUBLIQUE, der)) return false;
  // A key no signature can verify with is no key: said as an unreadable one.
  if (!extraire(der, DER_PUBLIQUE, cle) || !ed25519::cle_valide(cle)) {
    errno = EINVAL;
    return false;
  }
  // The key and its fingerprint change together, after both checks, so a refused text leaves the
  // earlier pair in use.
  cle_ = cle;
  empreinte_ = empreinte_de(cle);
  return true;
}

bool CleVerification::verifier(std::string_view message, std::string_view signature) const {
  ed25519::Signature brut{};
  // The tests run in this order: without a key, or with a signature that is not lowercase
  // hexadecimal of the exact length, the cryptographic check is not reached.
  return cle_ && octets_de(signature, brut.data(), brut.size()) &&
         ed25519::verifier(*cle_, message, brut);
}

// Makes a new key pair, the private half in `fichier` and the public one in CHEMIN_CLE_PUBLIQUE;
// returns 0, or 1 after reporting why. All refusals about the paths come before anything is drawn
// or written, and a failure later removes the private file, so that no half pair remains.
int creer_cle(Console& console, const char* fichier) {
  // The private key must not travel with the data it protects.
  const std::string_view nom = fichier;
  const std::size_t barre = nom.rfind('/');
  // The slash is kept so that a file at the root, "/cle.pem", gives "/" and not an empty path.
  const std::string dossier =
      barre == std::string_view::npos ? "." : std::string(nom.substr(0, barre + 1));
  char reelDossier[PATH_MAX];
  char reelDonnees[PATH_MAX];
  // Both paths are resolved before they are compared, so a link or a ".." leading into donnee is
  // recognised.
  if (::realpath(dossier.c_str(), reelDossier) == nullptr) {
    console.signalerErreurSysteme(fichier, errno);
    return 1;
  }
  const std::size_t n = ::realpath("donnee", reelDonnees) != nullptr ? std::strlen(reelDonnees) : 0;
  // The character after the common part must end the path or be a slash: with /srv/donnee,
  // /srv/donnee/x is refused but /srv/donnees is accepted. Without a donnee directory `n` is 0 and
  // the test is skipped.
  if (n > 0 && std::strncmp(reelDossier, reelDonnees, n) == 0 &&
      (reelDossier[n] == '\0' || reelDossier[n] == '/')) {
    console.imprimerErreur("drive: la clé privée ne doit pas être rangée dans donnee/ : %s\n",
                           fichier);
    return 1;
  }
  // Only ENOENT lets the creation go on; a path that cannot be examined for another reason is
  // refused as well.
  if (disque().acceder(fichier, F_OK) == 0 || errno != ENOENT) {
    console.imprimerErreur("drive: %s existe déjà ; la clé n'est pas remplacée.\n", fichier);
    return 1;
  }
  // Anything there, a link included (dangling or not), is never written
  // through.
  struct stat present {};
  if (disque().etatLien(CHEMIN_CLE_PUBLIQUE, &present) == 0) {
    console.imprimerErreur(
        "drive: %s existe déjà ; mettez-la de côté pour vérifier les anciennes clôtures.\n",
        CHEMIN_CLE_PUBLIQUE);
    return 1;
  }
  ed25519::Graine graine{};
  ed25519::Publique cle{};
  // A random seed, then libsodium's key pair from it; the PEM is written
  // here, as OpenSSL writes it.
  const bool graineTiree =
      ::getrandom(graine.data(), graine.size(), 0) == static_cast<ssize_t>(graine.size());
  if (!graineTiree || !ed25519::publique(graine, cle)) {
    ::sodium_memzero(graine.data(), graine.size());
    console.imprimerErreur("drive: la clé n'a pas pu être créée.\n");
    return 1;
  }
  std::string der(reinterpret_cast<const char*>(DER_PRIVEE), sizeof DER_PRIVEE);
  der.append(reinterpret_cast<const char*>(graine.data()), graine.size());
  ::sodium_memzero(graine.data(), graine.size());
  const std::string privee =
      pem(PEM_PRIVEE, reinterpret_cast<const unsigned char*>(der.data()), der.size());
  ::sodium_memzero(der.data(), der.size());
  der.assign(reinterpret_cast<const char*>(DER_PUBLIQUE), sizeof DER_PUBLIQUE);
  der.append(reinterpret_cast<const char*>(cle.data()), cle.size());
  const std::string publique =
      pem(PEM_PUBLIQUE, reinterpret_cast<const unsigned char*>(der.data()), der.size());

  // O_EXCL makes the creation itself fail if the file has appeared since the check above, and mode
  // 0600 keeps the key to its owner from the start.
  const int fd =
      disque().ouvrir(fichier, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    console.signalerErreurSysteme(fichier, errno);
    return 1;
  }
  const bool ecrit = toutEcrire(fd, privee) && disque().synchroniser(fd) == 0;
  // Saved at once because closing may change errno: the write's cause is reported if the write
  // failed, the close's otherwise.
  const int erreur = errno;
  if (disque().fermer(fd) != 0 || !ecrit) {
    const int e = ecrit ? errno : erreur;
    disque().supprimer(fichier);
    console.signalerErreurSysteme(fichier, e);
    return 1;
  }
  // The public key is published only once the private one is synced and closed.
  if (!ecrireFichierAtomique(CHEMIN_CLE_PUBLIQUE, publique, 0644, Droits::Imposer)) {
    const int e = errno;
    disque().supprimer(fichier);
    console.signalerErreurSysteme(CHEMIN_CLE_PUBLIQUE, e);
    return 1;
  }
  // The fingerprint shown is that of the raw 32-byte key, not of the PEM file, so hashing the file
  // itself gives another value.
  console.imprimer(
      "Clé privée : %s (à garder hors de donnee/, lue par DRIVE_CLE)\n"
      "Clé publique : %s\n"
      "Empreinte de la clé publique : %s\n",
      fichier, CHEMIN_CLE_PUBLIQUE, empreinte_de(cle).c_str());
  return 0;
}
