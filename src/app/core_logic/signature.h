// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ed25519 signatures of the closures' digests (ed25519.h). The private key
// stays outside donnee/ (named by DRIVE_CLE); the public key is
// donnee/journal.pub, and its fingerprint (SHA-256 of its 32 bytes, in
// hexadecimal) is what the shop keeps on paper. Whoever can rewrite the
// files but cannot read the private key cannot sign a rewritten journal.

#include <optional>
#include <string>
#include <string_view>

#include "app/core_logic/ed25519.h"

class Console;

inline constexpr const char* CHEMIN_CLE_PUBLIQUE = "donnee/journal.pub";

// Ed25519 signatures are 64 bytes: 128 hex digits.
inline constexpr std::size_t TAILLE_SIGNATURE = 128;

class CleSignature {
 public:
  // Reads a PEM private key; false when it cannot be read or is not Ed25519.
  bool charger(const char* chemin);
  // The signature of `message` in hex.
  bool signer(std::string_view message, std::string& signature);

 private:
  std::optional<ed25519::Secrete> secrete_;
};

// A key file holds a few lines: only its first bytes are read.
inline constexpr std::size_t TAILLE_MAX_CLE = 4096;
// The first TAILLE_MAX_CLE bytes of the key file `chemin` (never hanging on
// a FIFO); false with errno when it cannot be opened.
bool lire_debut_cle(const char* chemin, std::string& texte);

class CleVerification {
 public:
  // Reads a PEM public key; false when it cannot be read or is not Ed25519.
  bool charger(const char* chemin);
  // The same from the key's text; false with errno EINVAL.
  bool lire(std::string_view texte);
  bool verifier(std::string_view message, std::string_view signature) const;
  // SHA-256 of the raw public key, 64 lowercase hex digits.
  const std::string& empreinte() const { return empreinte_; }

 private:
  std::optional<ed25519::Publique> cle_;
  std::string empreinte_;
};

// `drive --creer-cle=FICHIER`: a new key pair, the private key in `fichier`
// (0600, refused if it exists or lies in donnee/), the public one in
// donnee/journal.pub; prints the fingerprint. Returns the exit status.
int creer_cle(Console& console, const char* fichier);
