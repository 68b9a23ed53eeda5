// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/console/console.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/fichier.h"

namespace {

constexpr const char* CHEMIN_PUBLIQUE = "donnee/journal.pub";

EVP_PKEY* cle_de(void* p) { return static_cast<EVP_PKEY*>(p); }

std::string hexadecimal(const unsigned char* octets, std::size_t taille) {
  static constexpr char CHIFFRES[] = "0123456789abcdef";
  std::string texte;
  texte.reserve(2 * taille);
  for (std::size_t i = 0; i < taille; ++i) {
    texte += CHIFFRES[octets[i] >> 4];
    texte += CHIFFRES[octets[i] & 0x0f];
  }
  return texte;
}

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

bool est_ed25519(EVP_PKEY* cle) {
  return cle != nullptr && EVP_PKEY_get_id(cle) == EVP_PKEY_ED25519;
}

std::string empreinte_de(EVP_PKEY* cle) {
  std::array<unsigned char, 32> brut{};
  std::size_t taille = brut.size();
  if (EVP_PKEY_get_raw_public_key(cle, brut.data(), &taille) != 1) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> condense{};
  unsigned int n = 0;
  if (EVP_Digest(brut.data(), taille, condense.data(), &n, EVP_sha256(), nullptr) != 1) return {};
  return hexadecimal(condense.data(), n);
}

struct FermerFichier {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using Fichier = std::unique_ptr<std::FILE, FermerFichier>;

}  // namespace

CleSignature::~CleSignature() { EVP_PKEY_free(cle_de(cle_)); }

bool CleSignature::charger(const char* chemin) {
  const Fichier f(std::fopen(chemin, "re"));
  if (!f) return false;
  EVP_PKEY* cle = PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr);
  if (!est_ed25519(cle)) {
    EVP_PKEY_free(cle);
    return false;
  }
  cle_ = cle;
  return true;
}

bool CleSignature::signer(std::string_view message, std::string& signature) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::array<unsigned char, TAILLE_SIGNATURE / 2> brut{};
  std::size_t taille = brut.size();
  const bool ok =
      ctx != nullptr && cle_ != nullptr &&
      EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, cle_de(cle_)) == 1 &&
      EVP_DigestSign(ctx, brut.data(), &taille,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (ok) signature = hexadecimal(brut.data(), taille);
  return ok;
}

CleVerification::~CleVerification() { EVP_PKEY_free(cle_de(cle_)); }

bool CleVerification::charger(const char* chemin) {
  const Fichier f(std::fopen(chemin, "re"));
  if (!f) return false;
  EVP_PKEY* cle = PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr);
  if (!est_ed25519(cle)) {
    EVP_PKEY_free(cle);
    errno = EINVAL;
    return false;
  }
  cle_ = cle;
  empreinte_ = empreinte_de(cle);
  return true;
}

bool CleVerification::verifier(std::string_view message, std::string_view signature) const {
  std::array<unsigned char, TAILLE_SIGNATURE / 2> brut{};
  if (cle_ == nullptr || !octets_de(signature, brut.data(), brut.size())) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok =
      ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, cle_de(cle_)) == 1 &&
      EVP_DigestVerify(ctx, brut.data(), brut.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

int creer_cle(Console& console, const char* fichier) {
  // The private key must not travel with the data it protects.
  const std::string_view nom = fichier;
  const std::size_t barre = nom.rfind('/');
  const std::string dossier =
      barre == std::string_view::npos ? "." : std::string(nom.substr(0, barre + 1));
  char reelDossier[PATH_MAX];
  char reelDonnees[PATH_MAX];
  if (::realpath(dossier.c_str(), reelDossier) == nullptr) {
    console.signalerErreurSysteme(fichier, errno);
    return 1;
  }
  if (::realpath("donnee", reelDonnees) != nullptr &&
      std::string_view(reelDossier).starts_with(reelDonnees) &&
      (reelDossier[std::strlen(reelDonnees)] == '\0' ||
       reelDossier[std::strlen(reelDonnees)] == '/')) {
    console.imprimerErreur("drive: la clé privée ne doit pas être rangée dans donnee/ : %s\n",
                           fichier);
    return 1;
  }
  if (::access(CHEMIN_PUBLIQUE, F_OK) == 0) {
    console.imprimerErreur(
        "drive: %s existe déjà ; mettez-la de côté pour vérifier les anciennes clôtures.\n",
        CHEMIN_PUBLIQUE);
    return 1;
  }
  EVP_PKEY* cle = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (cle == nullptr) {
    console.imprimerErreur("drive: la clé n'a pas pu être créée.\n");
    return 1;
  }
  const std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> garde(cle, EVP_PKEY_free);

  BIO* memoire = BIO_new(BIO_s_mem());
  std::string publique;
  if (memoire != nullptr && PEM_write_bio_PUBKEY(memoire, cle) == 1) {
    char* donnees = nullptr;
    const long taille = BIO_get_mem_data(memoire, &donnees);
    if (taille > 0) publique.assign(donnees, static_cast<std::size_t>(taille));
  }
  BIO_free(memoire);
  if (publique.empty()) {
    console.imprimerErreur("drive: la clé n'a pas pu être créée.\n");
    return 1;
  }

  const int fd = ::open(fichier, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) {
      console.imprimerErreur("drive: %s existe déjà ; la clé n'est pas remplacée.\n", fichier);
    } else {
      console.signalerErreurSysteme(fichier, errno);
    }
    return 1;
  }
  std::FILE* f = ::fdopen(fd, "w");
  const bool prive = f != nullptr &&
                     PEM_write_PrivateKey(f, cle, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
                     std::fflush(f) == 0 && ::fsync(fd) == 0;
  const int erreur = errno;
  const bool ferme = f != nullptr ? std::fclose(f) == 0 : ::close(fd) == 0;
  if (!prive || !ferme) {
    const int e = prive ? errno : erreur;
    ::unlink(fichier);
    console.signalerErreurSysteme(fichier, e);
    return 1;
  }
  if (!ecrireFichierAtomique(CHEMIN_PUBLIQUE, publique, 0644, Droits::Imposer)) {
    const int e = errno;
    ::unlink(fichier);
    console.signalerErreurSysteme(CHEMIN_PUBLIQUE, e);
    return 1;
  }
  console.imprimer(
      "Clé privée : %s (à garder hors de donnee/, lue par DRIVE_CLE)\n"
      "Clé publique : %s\n"
      "Empreinte de la clé publique : %s\n",
      fichier, CHEMIN_PUBLIQUE, empreinte_de(cle).c_str());
  return 0;
}
