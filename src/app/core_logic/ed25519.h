// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ed25519 (RFC 8032) over libcrypto's SHA-512 alone. The library's own
// Ed25519 comes with its whole provider machinery: linked statically, it
// adds more than a megabyte to every run, signing or not.

#include <array>
#include <cstddef>
#include <string_view>

namespace ed25519 {

using Graine = std::array<unsigned char, 32>;    // the private key
using Publique = std::array<unsigned char, 32>;  // the public key
using Signature = std::array<unsigned char, 64>;

bool publique(const Graine& graine, Publique& cle);
bool signer(const Graine& graine, std::string_view message, Signature& signature);
bool verifier(const Publique& cle, std::string_view message, const Signature& signature);

}  // namespace ed25519
