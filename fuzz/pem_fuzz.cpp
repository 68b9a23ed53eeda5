// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as the signing key and the public key: a file that
// is no Ed25519 key in PEM is refused, never a crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core_logic/signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, std::size_t taille) {
  static const std::string chemin = [] {
    std::string modele = (std::filesystem::temp_directory_path() / "drive-fuzz-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) std::abort();
    return modele + "/cle.pem";
  }();
  std::ofstream(chemin, std::ios::trunc | std::ios::binary)
      .write(reinterpret_cast<const char*>(donnees), static_cast<std::streamsize>(taille));
  CleSignature privee;
  if (privee.charger(chemin.c_str())) {
    std::string signature;
    (void)privee.signer("0000", signature);
  }
  CleVerification publique;
  if (publique.charger(chemin.c_str())) {
    (void)publique.verifier("0000", std::string(128, '0'));
  }
  return 0;
}
