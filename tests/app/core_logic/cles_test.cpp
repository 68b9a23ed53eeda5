// SPDX-License-Identifier: GPL-3.0-or-later
// The signatures through libsodium: RFC 8032's vectors, the key files as
// OpenSSL writes and reads them, a cross-check with OpenSSL both ways, the
// small-order public keys refused, the key files that are no key refused,
// and a journal signed by an earlier build verified.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/ed25519.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/signature.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

std::string octets(const std::string& hex) {
  std::string r;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    r += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return r;
}

template <std::size_t N>
std::array<unsigned char, N> tableau(const std::string& hex) {
  std::array<unsigned char, N> r{};
  const std::string o = octets(hex);
  EXPECT_EQ(o.size(), N);
  std::copy_n(o.begin(), std::min(N, o.size()), r.begin());
  return r;
}

std::string hexa(const unsigned char* p, std::size_t n) {
  std::string r(2 * n, '0');
  ecrire_hexadecimal(p, n, r.data());
  return r;
}

const unsigned char* u(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// OpenSSL's own PEM files of a key.
void ecrirePrivee(EVP_PKEY* k, const char* chemin) {
  std::FILE* f = std::fopen(chemin, "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr), 1);
  std::fclose(f);
}
void ecrirePublique(EVP_PKEY* k, const char* chemin) {
  std::FILE* f = std::fopen(chemin, "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PEM_write_PUBKEY(f, k), 1);
  std::fclose(f);
}
EVP_PKEY* lirePublique(const char* chemin) {
  std::FILE* f = std::fopen(chemin, "r");
  if (f == nullptr) return nullptr;
  EVP_PKEY* k = PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return k;
}
EVP_PKEY* lirePrivee(const char* chemin) {
  std::FILE* f = std::fopen(chemin, "r");
  if (f == nullptr) return nullptr;
  EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return k;
}

std::string signeParOpenSsl(EVP_PKEY* k, const std::string& message) {
  unsigned char s[64];
  std::size_t t = sizeof s;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k), 1);
  EXPECT_EQ(EVP_DigestSign(ctx, s, &t, u(message), message.size()), 1);
  EVP_MD_CTX_free(ctx);
  return hexa(s, sizeof s);
}
bool verifieParOpenSsl(EVP_PKEY* k, const std::string& message, const std::string& signature) {
  const std::string s = octets(signature);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool bon = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, k) == 1 &&
                   EVP_DigestVerify(ctx, u(s), s.size(), u(message), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return bon;
}

std::string sha256(const std::string& texte) {
  unsigned char brut[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  EXPECT_EQ(EVP_Digest(texte.data(), texte.size(), brut, &taille, EVP_sha256(), nullptr), 1);
  return hexa(brut, taille);
}

// The PEM of a SubjectPublicKeyInfo holding these 32 bytes.
std::string pemPublique(const std::string& cle) {
  const std::string der = octets("302a300506032b6570032100") + cle;
  unsigned char b64[128];
  const int n = EVP_EncodeBlock(b64, u(der), static_cast<int>(der.size()));
  return "-----BEGIN PUBLIC KEY-----\n" + std::string(reinterpret_cast<char*>(b64), n) +
         "\n-----END PUBLIC KEY-----\n";
}
std::string pemPrivee(const std::string& der) {
  unsigned char b64[256];
  const int n = EVP_EncodeBlock(b64, u(der), static_cast<int>(der.size()));
  return "-----BEGIN PRIVATE KEY-----\n" + std::string(reinterpret_cast<char*>(b64), n) +
         "\n-----END PRIVATE KEY-----\n";
}

// RFC 8032, 7.1: TEST 1, 2, 3 and SHA(abc).
struct Vecteur {
  const char* graine;
  const char* publique;
  const char* message;
  const char* signature;
};
constexpr Vecteur VECTEURS[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e3970"
     "1cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613"
     "d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760"
     "984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3"
     "feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c6"
     "6431e0303dca179c138ac17ad9bef1177331a704"},
};

// Each vector through the library and through the key files: the seed
// wrapped as PKCS #8, the public key as SubjectPublicKeyInfo.
TEST(Cles, VecteursDeLaRfc8032) {
  essai::DossierDonnees d;
  for (const Vecteur& v : VECTEURS) {
    SCOPED_TRACE(v.publique);
    const auto graine = tableau<32>(v.graine);
    const std::string message = octets(v.message);
    ed25519::Publique cle{};
    ASSERT_TRUE(ed25519::publique(graine, cle));
    EXPECT_EQ(hexa(cle.data(), cle.size()), v.publique);
    ed25519::Signature s{};
    ASSERT_TRUE(ed25519::signer(graine, message, s));
    EXPECT_EQ(hexa(s.data(), s.size()), v.signature);
    EXPECT_TRUE(ed25519::verifier(cle, message, s));
    EXPECT_TRUE(ed25519::cle_valide(cle));

    d.ecrire("cle.pem", pemPrivee(octets("302e020100300506032b657004220420") + octets(v.graine)));
    d.ecrire("donnee/journal.pub", pemPublique(octets(v.publique)));
    CleSignature privee;
    ASSERT_TRUE(privee.charger("cle.pem"));
    std::string signature;
    ASSERT_TRUE(privee.signer(message, signature));
    EXPECT_EQ(signature, v.signature);
    CleVerification publique;
    ASSERT_TRUE(publique.charger("donnee/journal.pub"));
    EXPECT_TRUE(publique.verifier(message, signature));
    EXPECT_EQ(publique.empreinte(), sha256(octets(v.publique)));
    // A bit changed in R or in S, another message, a signature not hex: refused.
    for (std::size_t i : {0u, 63u, 64u, 127u}) {
      std::string f = signature;
      f[i] = f[i] == '0' ? '1' : '0';
      EXPECT_FALSE(publique.verifier(message, f)) << i;
    }
    EXPECT_FALSE(publique.verifier(message + "x", signature));
    std::string majuscules = signature;
    for (char& c : majuscules) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (majuscules != signature) {
      EXPECT_FALSE(publique.verifier(message, majuscules));
    }
    EXPECT_FALSE(publique.verifier(message, signature.substr(2)));
  }
}

// Keys made by OpenSSL, written in its files, and keys made by --creer-cle:
// what one signs the other verifies, both ways.
TEST(Cles, CroiseesAvecOpenSsl) {
  essai::DossierDonnees d;
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    EVP_PKEY* k = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ASSERT_NE(k, nullptr);
    ecrirePrivee(k, "openssl.pem");
    ecrirePublique(k, "openssl.pub");
    CleSignature privee;
    ASSERT_TRUE(privee.charger("openssl.pem"));
    CleVerification publique;
    ASSERT_TRUE(publique.charger("openssl.pub"));
    unsigned char brut[32];
    std::size_t t = sizeof brut;
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(k, brut, &t), 1);
    EXPECT_EQ(publique.empreinte(), sha256(std::string(reinterpret_cast<char*>(brut), t)));

    // A digest as the journal signs it, and messages of other lengths.
    const std::string message =
        n % 3 == 0 ? sha256(std::to_string(n))
                   : std::string(static_cast<std::size_t>(n * 29), static_cast<char>('a' + n));
    std::string nous;
    ASSERT_TRUE(privee.signer(message, nous));
    EXPECT_TRUE(verifieParOpenSsl(k, message, nous));
    const std::string eux = signeParOpenSsl(k, message);
    EXPECT_EQ(nous, eux);  // Ed25519 is deterministic
    EXPECT_TRUE(publique.verifier(message, eux));
    EXPECT_FALSE(verifieParOpenSsl(k, message + ".", nous));
    EVP_PKEY_free(k);
  }

  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    ::unlink("cree.pem");
    ::unlink("donnee/journal.pub");
    essai::ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "cree.pem"), 0);
    EVP_PKEY* privee = lirePrivee("cree.pem");
    EVP_PKEY* publique = lirePublique("donnee/journal.pub");
    ASSERT_NE(privee, nullptr);
    ASSERT_NE(publique, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(privee, publique), 1);  // the pair OpenSSL derives
    CleSignature nous;
    ASSERT_TRUE(nous.charger("cree.pem"));
    CleVerification verification;
    ASSERT_TRUE(verification.charger("donnee/journal.pub"));
    EXPECT_NE(cm.resultat().sortie.find(verification.empreinte()), std::string::npos);
    const std::string message = sha256("clôture " + std::to_string(n));
    std::string signature;
    ASSERT_TRUE(nous.signer(message, signature));
    EXPECT_TRUE(verifieParOpenSsl(publique, message, signature));
    EXPECT_TRUE(verification.verifier(message, signeParOpenSsl(privee, message)));
    EVP_PKEY_free(privee);
    EVP_PKEY_free(publique);
  }
}

// The points of order 1, 2, 4 and 8, and non-canonical encodings of them:
// no signature verifies with them, and the key file holding one is refused
// as an unreadable key. With the neutral point, OpenSSL accepts one
// signature for every message; the program does not.
TEST(Cles, PetitOrdreRefuse) {
  const char* const points[] = {
      "0100000000000000000000000000000000000000000000000000000000000000",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
      // The neutral point and its opposite with y = p + 1, p - 1 + p...
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "0100000000000000000000000000000000000000000000000000000000000080",
  };
  const std::string neutre = "0100000000000000000000000000000000000000000000000000000000000000";
  const std::string zeros(64, '0');
  essai::DossierDonnees d;
  for (const char* point : points) {
    SCOPED_TRACE(point);
    const auto cle = tableau<32>(point);
    EXPECT_FALSE(ed25519::cle_valide(cle));
    for (const std::string& r : {neutre, std::string(point)}) {
      const auto s = tableau<64>(r + zeros);
      for (const char* message : {"", "0123456789abcdef", "n'importe quoi"})
        EXPECT_FALSE(ed25519::verifier(cle, message, s));
    }
    d.ecrire("donnee/journal.pub", pemPublique(octets(point)));
    CleVerification publique;
    errno = 0;
    const bool lue = publique.charger("donnee/journal.pub");
    const int erreur = errno;
    EXPECT_FALSE(lue);
    EXPECT_EQ(erreur, EINVAL);
    const essai::Rapport r = essai::rapport();
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.sortie, "");
    EXPECT_EQ(r.journal.erreur,
              "\033[31mERREUR : La clé publique donnee/journal.pub n'a pas pu être lue.\033[0m\n");
  }

  // What the refusal is for: OpenSSL takes R = the neutral point, S = 0 as
  // a signature of anything under the neutral key.
  const std::string brut = octets(neutre);
  EVP_PKEY* k = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, u(brut), brut.size());
  ASSERT_NE(k, nullptr);
  for (const char* message : {"", "une clôture", "une autre"})
    EXPECT_TRUE(verifieParOpenSsl(k, message, neutre + zeros)) << message;
  EVP_PKEY_free(k);
}

// Files that are no Ed25519 key of the kind asked: refused, errno telling
// why (ENOENT for an absent one, which the report takes as no key at all).
TEST(Cles, FichiersQuiNeSontPasUneCle) {
  essai::DossierDonnees d;
  EVP_PKEY* k = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ASSERT_NE(k, nullptr);
  ecrirePrivee(k, "privee.pem");
  ecrirePublique(k, "publique.pem");
  EVP_PKEY_free(k);
  EVP_PKEY* x = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  ASSERT_NE(x, nullptr);
  ecrirePrivee(x, "x25519.pem");
  ecrirePublique(x, "x25519.pub");
  EVP_PKEY_free(x);
  const std::string privee = d.lire("privee.pem");
  const std::string publique = d.lire("publique.pem");
  const std::string graine(32, '\x2a');
  d.ecrire("vide.pem", "");
  d.ecrire("coupee.pem", privee.substr(0, privee.size() / 2));
  d.ecrire("tronquee.pem", publique.substr(0, 40) + publique.substr(publique.find("-----END")));
  d.ecrire("etrangere.pem",
           std::string(publique).replace(publique.find("MCow"), 4, "M*ow"));  // not base64
  // PKCS #8 version 2, the public key appended: another encoding, refused.
  d.ecrire("v2.pem", pemPrivee(octets("3051020101300506032b657004220420") + graine +
                               octets("812100") + std::string(32, '\x01')));
  // The right prefix, one byte too many.
  d.ecrire("longue.pem", pemPrivee(octets("302e020100300506032b657004220420") + graine + "!"));
  ASSERT_EQ(::mkdir("dossier.pem", 0700), 0);
  ASSERT_EQ(::mkfifo("fifo.pem", 0600), 0);  // no writer: a blocking opening would hang

  struct Cas {
    const char* fichier;
    int erreurPrivee;
    int erreurPublique;
  };
  const Cas cas[] = {
      {"privee.pem", 0, EINVAL},         {"publique.pem", EINVAL, 0},
      {"absente.pem", ENOENT, ENOENT},   {"vide.pem", EINVAL, EINVAL},
      {"coupee.pem", EINVAL, EINVAL},    {"tronquee.pem", EINVAL, EINVAL},
      {"etrangere.pem", EINVAL, EINVAL}, {"x25519.pem", EINVAL, EINVAL},
      {"x25519.pub", EINVAL, EINVAL},    {"v2.pem", EINVAL, EINVAL},
      {"longue.pem", EINVAL, EINVAL},    {"dossier.pem", EISDIR, EISDIR},
      {"fifo.pem", EINVAL, EINVAL},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.fichier);
    CleSignature s;
    errno = 0;
    const bool signable = s.charger(c.fichier);
    const int erreurPrivee = signable ? 0 : errno;
    EXPECT_EQ(signable, c.erreurPrivee == 0);
    EXPECT_EQ(erreurPrivee, c.erreurPrivee);
    CleVerification v;
    errno = 0;
    const bool verifiable = v.charger(c.fichier);
    const int erreurPublique = verifiable ? 0 : errno;
    EXPECT_EQ(verifiable, c.erreurPublique == 0);
    EXPECT_EQ(erreurPublique, c.erreurPublique);
  }
  // A key refused is no key: nothing is signed with it.
  CleSignature s;
  std::string signature = "inchangée";
  EXPECT_FALSE(s.charger("v2.pem"));
  EXPECT_FALSE(s.signer("0000", signature));
}

// A journal and its key written by the earlier build (its own Ed25519 and
// OpenSSL's SHA-256): every digest and signature still verifies.
TEST(Cles, JournalSigneAvantVerifie) {
  essai::FuseauParis paris;
  essai::DossierDonnees d;
  d.ecrire("donnee/journal.pub",
           "-----BEGIN PUBLIC KEY-----\n"
           "MCowBQYDK2VwAyEAH3/yT4zxMqanIgngj/aGW0+IfsdlqUZ5lSh0z7Z0GvM=\n"
           "-----END PUBLIC KEY-----\n");
  const std::string vente =
      "\tPAIEMENT\t42\t10*2\t37.50\t12.00\t8.25\t50.00\t3.00\t3.75\t1.00\t5.75\t";
  d.ecrire(
      "donnee/journal.txt",
      "1\t2026-01-30T13:00:00+01:00" + vente +
          "0000000000000000000000000000000000000000000000000000000000000000\t"
          "0bb67621455bee41bba779c073d4ea734e59389fe403a1e375aba3c5379a7c0a\n"
          "2\t2026-01-31T13:00:00+01:00\tCLOTURE_JOUR\t2026-01-30\t1\t0\t37.50\t3.75\t1.00\t37.50\t"
          "0bb67621455bee41bba779c073d4ea734e59389fe403a1e375aba3c5379a7c0a\t"
          "0e48399652ba355f69915015d77c1b5acf156451af7b0cd30026687642fbfe25\t"
          "2b5d1fdb02b862e511d03503ba7ae9e30e11df07f03e35aaf29e8d9b63d85f8d8cbc6958ced97135354e6e9e"
          "3dd56bea80cf62bb70d19d317fb596daaa73090e\n"
          "3\t2026-01-31T13:00:00+01:00" +
          vente +
          "0e48399652ba355f69915015d77c1b5acf156451af7b0cd30026687642fbfe25\t"
          "ef712c4c1cf02cdef16661185c3d7fca5976084e181dac3d4ecc964314ab0ea5\n"
          "4\t2026-02-01T13:00:00+01:00\tCLOTURE_JOUR\t2026-01-31\t1\t0\t37.50\t3.75\t1.00\t75.00\t"
          "ef712c4c1cf02cdef16661185c3d7fca5976084e181dac3d4ecc964314ab0ea5\t"
          "8b1c030c13eaac05e6c40462cd2ccf1615e059c21c24d40a3a7c051d57ea7831\t"
          "30ca5b5aa9913b5139a1b2d050ea9ad01133682b811100107a4983da7952d1bbe6395e174eb8eeeb72a2c5be"
          "394af0cbbdcf52995881d027598ceb0d28c37109\n"
          "5\t2026-02-01T13:00:00+01:00\tCLOTURE_MOIS\t2026-01\t2\t0\t75.00\t7.50\t2.00\t75.00\t"
          "8b1c030c13eaac05e6c40462cd2ccf1615e059c21c24d40a3a7c051d57ea7831\t"
          "e2fe1c9d5b0337691ec159b48943de910e598c37be8b0506c0e899d4e1d31baa\t"
          "9500d64c4c200d2bd527f7c5825e3ab636a8a05f5a921fbaf665dfef080e65588696248241ea0d57fbadd382"
          "99defd90897eab244b5a5ec747e12cdb8016ac05\n"
          "6\t2026-02-01T13:00:00+01:00" +
          vente +
          "e2fe1c9d5b0337691ec159b48943de910e598c37be8b0506c0e899d4e1d31baa\t"
          "480a1b6187ab43677849efab7c529e419e9b89256256dd78c46c05375af146ed\n"
          "7\t2026-02-02T13:00:00+01:00\tCLOTURE_JOUR\t2026-02-01\t1\t0\t37.50\t3.75\t1.00\t112.50\t"
          "480a1b6187ab43677849efab7c529e419e9b89256256dd78c46c05375af146ed\t"
          "df2b9bd00fd5842537caf3c7cadf8d41b70994e5b1a8632e0fc265f350c4d038\t"
          "26d8314628b429fa6f1e704d46370165ec9aa5aae1151778a4d4edac1b7975ffde160e4616241a98e27a38cf"
          "fb1b70c222cdeedbaf35b03cb248834fca2d1d02\n"
          "8\t2026-02-02T13:00:00+01:00" +
          vente +
          "df2b9bd00fd5842537caf3c7cadf8d41b70994e5b1a8632e0fc265f350c4d038\t"
          "d3701db6ef1b80042755a7d39be43eb3c858ed074096dd8dc7325ad94f092845\n");
  const std::string empreinte = "499810b1209d1ebf1f81431de29807a8fcf174257722ef92c0150cf00010b193";
  const essai::Rapport r = essai::rapport({.empreinteCle = empreinte});
  EXPECT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_EQ(r.journal.erreur, "");
  EXPECT_TRUE(r.journal.sortie.ends_with(
      "Clôtures signées : 4, vérifiées avec la clé d'empreinte " + empreinte +
      ".\nJournal intègre : 8 enregistrements, chaîne vérifiée.\n"))
      << r.journal.sortie;
}

}  // namespace
