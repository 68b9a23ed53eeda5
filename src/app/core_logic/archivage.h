// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `drive --archiver=PERIODE` and `drive --verifier-archive=FICHIER`: an
// archive of a closed month or year (archive.h), and its verification with
// nothing but the file. Archiving only reads the records: nothing is ever
// removed from the journal.

#include <ctime>
#include <string_view>

class Console;

// Writes archive-PERIODE-HEX.tar in `vers` (the working directory when
// null): the period's records, read from donnee/journal.txt through the
// period's closure (which must be there), its events, donnee/journal.pub,
// and the manifest, signed with the private key at `cleSignature` (none
// when null or empty). Written to a temporary file, then linked to its name,
// never over an existing file; then logged as an event at `maintenant`.
// Returns the exit status: 0, or 1 with what went wrong.
int commande_archiver(Console& console, std::string_view periode, const char* vers,
                      const char* cleSignature, std::time_t maintenant);

// Checks an archive: its members against the manifest, the two chains
// inside, the closures' signatures and the manifest's; with `empreinteCle`
// (hex, a prefix), the signing key's fingerprint. 0 when sound, 1 with the
// member and the record that are wrong.
int commande_verifier_archive(Console& console, const char* fichier, std::string_view empreinteCle);

// The archive is made from the text files only: on a database, said so.
// Returns the exit status.
int archivage_refuse_sur_base(Console& console);
