// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the archive's readers, as --verifier-archive
// reads a file handed in: the tar's headers, the manifest and the signature
// member are judged without a crash, an overrun or an endless loop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, std::size_t taille) {
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  std::vector<MembreTar> membres;
  std::string faute;
  std::string membre;
  (void)lire_tar(octets, membres, faute, membre);
  Manifeste manifeste;
  std::string sha;
  std::string signature;
  for (const MembreTar& m : membres) {
    (void)lire_manifeste(m.contenu, manifeste);
    (void)lire_signature(m.contenu, sha, signature);
  }
  // The texts alone too: a fuzzer rarely builds a whole header.
  if (lire_manifeste(octets, manifeste)) (void)ecrire_manifeste(manifeste);
  (void)lire_signature(octets, sha, signature);
  return 0;
}
