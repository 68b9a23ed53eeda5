// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An archive of a closed period: one ustar file, written and read here with
// no library, that any tar reads. Its members lie in one directory named as
// the file (archive-PERIODE-HEX/): the manifest first, then the period's
// journal records and events byte for byte as written, the public key, and
// the manifest's signature last. The manifest names every other member with
// its size and SHA-256, and where the two chains inside start and end: an
// archive is verified with nothing but itself.

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t BLOC_TAR = 512;

inline constexpr std::string_view MEMBRE_MANIFESTE = "MANIFESTE";
inline constexpr std::string_view MEMBRE_SIGNATURE = "MANIFESTE.sig";
inline constexpr std::string_view MEMBRE_JOURNAL = "journal.txt";
inline constexpr std::string_view MEMBRE_EVENEMENTS = "evenements.txt";
inline constexpr std::string_view MEMBRE_CLE = "journal.pub";

// AAAA or AAAA-MM, a month or a year the records can hold.
bool periode_archivable(std::string_view periode);

// "archive-2026-11-0123456789abcdef": the file's name without ".tar", and
// the directory of its members; `derniere` is the period's last digest.
std::string nom_archive(std::string_view periode, std::string_view derniere);

// ---------------------------------------------------------------- ustar

// Appends a regular file's header and content, padded with zeros to whole
// blocks. False when the name (at most 100 bytes) or the size cannot be
// held by the header.
bool ajouter_membre_tar(std::string& tar, std::string_view nom, std::string_view contenu,
                        std::time_t date);
// The two zero blocks that end an archive.
void terminer_tar(std::string& tar);

struct MembreTar {
  std::string nom;
  std::string_view contenu;  // points into the archive's bytes
};

// Reads an archive this program writes: regular files only, each header's
// checksum, zero padding, the end blocks and nothing but zeros after them.
// False with `faute` saying what is wrong (in French) and `membre` the
// member's name when it is known.
bool lire_tar(std::string_view tar, std::vector<MembreTar>& membres, std::string& faute,
              std::string& membre);

// ---------------------------------------------------------------- manifest

// A chain's part in the archive: records numbered `premier` to `dernier`
// (none when `premier` is 0), the first chained from `depuis`.
struct TronconChaine {
  int premier = 0;
  int dernier = 0;
  std::string depuis;
  std::string premiere;
  std::string derniere;
  int nombre() const { return premier == 0 ? 0 : dernier - premier + 1; }
};

struct MembreManifeste {
  std::string nom;
  unsigned long long taille = 0;
  std::string sha256;
};

struct Manifeste {
  std::string periode;
  TronconChaine journal;
  TronconChaine evenements;
  std::string cle;  // the fingerprint of the signing key; empty: not signed
  std::vector<MembreManifeste> membres;
};

std::string ecrire_manifeste(const Manifeste& manifeste);
// Reads a manifest back, line by line in the order written; false when any
// line is not as written.
bool lire_manifeste(std::string_view texte, Manifeste& manifeste);

// The signature member: the manifest's SHA-256 (to tell which of the two
// members was changed), then the Ed25519 signature of the manifest's bytes.
std::string ecrire_signature(std::string_view sha256Manifeste, std::string_view signature);
bool lire_signature(std::string_view texte, std::string& sha256Manifeste, std::string& signature);
