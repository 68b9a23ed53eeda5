// SPDX-License-Identifier: GPL-3.0-or-later
// The closures' signatures: the program's Ed25519 against RFC 8032's first
// vector and against OpenSSL's own, both ways, and its key files read by
// OpenSSL.

#include "app/core_logic/signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/core_logic/ed25519.h"
#include "support/transcript.h"

namespace {

// Each byte comes from two hex digits, so "9d61" gives 0x9d then 0x61. The string needs at least 2
// * N digits: a shorter one makes substr or stoi throw, and digits past that are ignored.
template <std::size_t N>
std::array<unsigned char, N> octets(const std::string& hex) {
  std::array<unsigned char, N> r{};
  for (std::size_t i = 0; i < N; ++i)
    r[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return r;
}

TEST(Ed25519, VecteurDeLaRfc8032) {
  const auto graine =
      octets<32>("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  ed25519::Publique cle{};
  ASSERT_TRUE(ed25519::publique(graine, cle));
  EXPECT_EQ(cle, octets<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
  ed25519::Signature s{};
  ASSERT_TRUE(ed25519::signer(graine, "", s));
  EXPECT_EQ(s, octets<64>("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                          "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
  EXPECT_TRUE(ed25519::verifier(cle, "", s));
  // One bit changed anywhere, or another message: refused.
  for (std::size_t i : {0u, 31u, 32u, 63u}) {
    // A fresh copy each time keeps the change to a single bit. Indices 0 and 31 are the ends of
    // the signature's first half, the point R, and 32 and 63 the ends of the second, the scalar S,
    // so both halves are shown to matter.
    ed25519::Signature f = s;
    f[i] ^= 1;
    EXPECT_FALSE(ed25519::verifier(cle, "", f)) << i;
  }
  EXPECT_FALSE(ed25519::verifier(cle, "x", s));
}

// Random keys and messages: what one signs the other verifies.
TEST(Ed25519, CommeOpenSsl) {
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    EVP_PKEY* k = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ASSERT_NE(k, nullptr);
    ed25519::Graine graine{};
    ed25519::Publique attendue{};
    // OpenSSL reads t as the buffer's capacity and writes back the length it used, so t is set
    // again before each call that takes it.
    std::size_t t = graine.size();
    ASSERT_EQ(EVP_PKEY_get_raw_private_key(k, graine.data(), &t), 1);
    t = attendue.size();
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(k, attendue.data(), &t), 1);
    ed25519::Publique cle{};
    ASSERT_TRUE(ed25519::publique(graine, cle));
    EXPECT_EQ(cle, attendue);

    // Lengths run from 0 to 195 bytes in steps of 13, which covers the empty message and ones
    // longer than a 128-byte SHA-512 block.
    const std::string message(static_cast<std::size_t>(n * 13), static_cast<char>('a' + n));
    ed25519::Signature nous{};
    ASSERT_TRUE(ed25519::signer(graine, message, nous));
    ed25519::Signature eux{};
    t = eux.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest stays null because Ed25519 hashes the message itself; OpenSSL then accepts only
    // the one-shot EVP_DigestSign, not the update and final calls.
    ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k), 1);
    ASSERT_EQ(
        EVP_DigestSign(ctx, eux.data(), &t, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()),
        1);
    EVP_MD_CTX_free(ctx);
    EXPECT_EQ(nous, eux);  // Ed25519 is deterministic
    EXPECT_TRUE(ed25519::verifier(cle, message, eux));
    EVP_PKEY_free(k);
  }
}

// --creer-cle writes keys OpenSSL reads; refused when the file exists or
// lies in donnee/; the signature of a text verifies with the public key.
TEST(Signature, CleCreeeLueParOpenSsl) {
  essai::DossierDonnees d;
  {
    essai::ConsoleMemoire cm("");
    EXPECT_EQ(creer_cle(cm.console, "cle.pem"), 0);
    const std::string sortie = cm.resultat().sortie;
    EXPECT_TRUE(sortie.starts_with("Clé privée : cle.pem")) << sortie;
  }
  struct stat st {};
  ASSERT_EQ(::stat("cle.pem", &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: read and
  // write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::FILE* f = std::fopen("cle.pem", "r");
  ASSERT_NE(f, nullptr);
  EVP_PKEY* privee = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  ASSERT_NE(privee, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(privee), EVP_PKEY_ED25519);
  EVP_PKEY_free(privee);

  CleSignature cle;
  // Both keys are loaded back from the files creer_cle wrote, so the check below also proves that
  // the two files form a pair.
  ASSERT_TRUE(cle.charger("cle.pem"));
  std::string signature;
  ASSERT_TRUE(cle.signer("0123456789abcdef", signature));
  EXPECT_EQ(signature.size(), TAILLE_SIGNATURE);
  CleVerification publique;
  ASSERT_TRUE(publique.charger("donnee/journal.pub"));
  EXPECT_TRUE(publique.verifier("0123456789abcdef", signature));
  // Only the case of the last letter differs. As hex digits the two texts would be equal, so this
  // shows that the characters themselves are signed.
  EXPECT_FALSE(publique.verifier("0123456789abcdeF", signature));
  EXPECT_EQ(publique.empreinte().size(), 64u);

  // These cases rely on the pair created above. With cle.pem both files exist and the private one
  // is reported; autre.pem is free, so only the public key stands in the way.
  const std::pair<const char*, std::string> refus[] = {
      {"cle.pem", "drive: cle.pem existe déjà ; la clé n'est pas remplacée.\n"},
      {"donnee/cle.pem",
       "drive: la clé privée ne doit pas être rangée dans donnee/ : donnee/cle.pem\n"},
      {"autre.pem",
       "drive: donnee/journal.pub existe déjà ; mettez-la de côté pour vérifier les anciennes "
       "clôtures.\n"},
  };
  for (const auto& [fichier, erreur] : refus) {
    essai::ConsoleMemoire cm("");
    EXPECT_EQ(creer_cle(cm.console, fichier), 1);
    essai::verifier(cm.resultat(), essai::e(erreur));
  }

  // A link planted at the public key's place, to a file not there yet, is
  // never written through.
  essai::DossierDonnees lien;
  // The target is resolved from the link's own directory, so ../cible.pem means cible.pem beside
  // donnee/. As it doesn't exist, a test that follows links would take the public key's place for
  // free.
  ASSERT_EQ(::symlink("../cible.pem", "donnee/journal.pub"), 0);
  essai::ConsoleMemoire cm("");
  EXPECT_EQ(creer_cle(cm.console, "autre.pem"), 1);
  essai::verifier(cm.resultat(), essai::e(refus[2].second));
  EXPECT_FALSE(lien.existe("cible.pem"));
  // The refusal must come before the private key is left on disk, or a key without its public half
  // would remain.
  EXPECT_FALSE(lien.existe("autre.pem"));
}

}  // namespace
