// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ed25519 (RFC 8032) through libsodium, linked statically. Its verification
// refuses what RFC 8032 leaves open: a public key of small order (which
// would let one signature fit any message), a non-canonical key or S.

#include <array>
#include <cstddef>
#include <string_view>

namespace ed25519 {

using Graine = std::array<unsigned char, 32>;    // the private key
using Publique = std::array<unsigned char, 32>;  // the public key
using Signature = std::array<unsigned char, 64>;

// The seed and the public key side by side, as libsodium signs with them:
// the public key is not derived again at each signature. Wiped when done.
class Secrete {
 public:
  Secrete() = default;
  Secrete(const Secrete&) = default;
  Secrete& operator=(const Secrete&) = default;
  ~Secrete();
  // From the seed; false when the library cannot start.
  bool depuis(const Graine& graine);
  bool signer(std::string_view message, Signature& signature) const;
  Publique publique() const;

 private:
  std::array<unsigned char, 64> octets_{};
};

bool publique(const Graine& graine, Publique& cle);
bool signer(const Graine& graine, std::string_view message, Signature& signature);
bool verifier(const Publique& cle, std::string_view message, const Signature& signature);
// Whether verification can ever accept a signature with `cle`: a canonical
// point of the curve, in its prime-order subgroup (as every key made from a
// seed is), not of small order.
bool cle_valide(const Publique& cle);

}  // namespace ed25519
