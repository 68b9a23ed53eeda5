// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/ed25519.h"

#include <sodium.h>

#include <cstring>

namespace ed25519 {
namespace {

// Signs and verifies through libsodium: a seed is expanded into a `Secrete`, which signs and gives
// its public key, while the free functions taking a seed build a temporary one per call. Failure
// to start the library comes back as false. The calls pass bare pointers, so these checks tie the
// array sizes to what libsodium reads and writes.
static_assert(sizeof(Graine) == crypto_sign_SEEDBYTES);
static_assert(sizeof(Publique) == crypto_sign_PUBLICKEYBYTES);
static_assert(sizeof(Signature) == crypto_sign_BYTES);
static_assert(64 == crypto_sign_SECRETKEYBYTES);

// sodium_init() once, on first use (thread-safe: a function-local static).
bool bibliotheque_prete() {
  // sodium_init() returns 1 when already initialised, which is success too; only a negative value
  // is failure.
  static const bool prete = ::sodium_init() >= 0;
  return prete;
}

const unsigned char* octets_de(std::string_view message) {
  return reinterpret_cast<const unsigned char*>(message.data());
}

}  // namespace

// Unlike a plain memset before destruction, sodium_memzero is not removed by the optimiser.
Secrete::~Secrete() { ::sodium_memzero(octets_.data(), octets_.size()); }

bool Secrete::depuis(const Graine& graine) {
  Publique cle{};
  return bibliotheque_prete() &&
         ::crypto_sign_seed_keypair(cle.data(), octets_.data(), graine.data()) == 0;
}

bool Secrete::signer(std::string_view message, Signature& signature) const {
  return bibliotheque_prete() &&
         ::crypto_sign_detached(signature.data(), nullptr, octets_de(message), message.size(),
                                octets_.data()) == 0;
}

Publique Secrete::publique() const {
  Publique cle{};
  // The public key is the second half, bytes 32 to 63, and is meaningful only after `depuis` has
  // succeeded.
  std::memcpy(cle.data(), octets_.data() + crypto_sign_SEEDBYTES, cle.size());
  return cle;
}

bool publique(const Graine& graine, Publique& cle) {
  Secrete secrete;
  if (!secrete.depuis(graine)) return false;
  cle = secrete.publique();
  return true;
}

bool signer(const Graine& graine, std::string_view message, Signature& signature) {
  Secrete secrete;
  return secrete.depuis(graine) && secrete.signer(message, signature);
}

bool verifier(const Publique& cle, std::string_view message, const Signature& signature) {
  return bibliotheque_prete() && ::crypto_sign_verify_detached(signature.data(), octets_de(message),
                                                               message.size(), cle.data()) == 0;
}

bool cle_valide(const Publique& cle) {
  return bibliotheque_prete() && ::crypto_core_ed25519_is_valid_point(cle.data()) == 1;
}

}  // namespace ed25519
