// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the completion of unfinished checkouts reads of donnee/: the sales
// the journal holds past its checkpoint, and the checkpoint itself.
//
// A checkout is committed by its journal record; its pot reaches client.txt
// afterwards. The checkpoint donnee/journal.txt.applique holds the offset in
// the journal before which every sale is settled (its pot in the file, or
// completed since, or superseded by a later sale of that customer), so a
// session reads only the journal's tail, a few hundred records at most. It is
// a hint: written in place without a sync once the renames before it are
// synced, and anything unreadable in it means the journal's start.

#include <sys/types.h>

#include <unordered_map>

#include "app/core_logic/client.h"
#include "app/core_logic/journal.h"

inline constexpr const char* CHEMIN_POINT_JOURNAL = "donnee/journal.txt.applique";
// How much settled journal a session reads before the checkpoint moves on.
inline constexpr off_t ECART_POINT_JOURNAL = off_t{1} << 16;

// A PAIEMENT or REFUS record read back for its completion.
struct VenteJournal {
  int sequence = 0;
  off_t debut = 0;      // where its line starts in the journal
  long long avant = 0;  // the pot at the set-up, in cents
  long long apres = 0;  // the pot after, in cents
  Vente vente;          // its fields, for a REPRISE
};

// The last sale of each customer from offset `depuis` (a line's start, else
// the journal's start is taken) to the journal's end; `fin` receives where
// its complete lines end. False when the journal cannot be read (errno
// EWOULDBLOCK when another process held its lock too long); a missing one
// holds nothing.
bool lire_ventes_recentes(off_t depuis, std::unordered_map<int, VenteJournal>& dernieres,
                          off_t& fin);

// A customer's first row in client.txt as stored now, when there is one.
struct LigneStockee {
  LigneClient ligne;
  bool trouvee = false;
};

// Fills the rows asked for (the map's keys) from client.txt as stored now,
// reading the records a load would take and no further than needed. False
// when the file cannot be read; a missing one holds no row.
bool lire_lignes_stockees(std::unordered_map<int, LigneStockee>& lignes);

// The checkpoint, or 0 when there is none or it cannot be read.
off_t lire_point_journal();
// Writes `point` when it is past the one written; best effort.
void ecrire_point_journal(off_t point);

// After the checkpoint's line, the numbers the manager added or deleted: the
// sales of such a number that start before its offset are a deleted
// customer's, settled, never completed into a row added since or a
// duplicate left. Numbers whose
// offset lies past the journal's end `fin` are left out.
std::unordered_map<int, off_t> lire_numeros_recrees(off_t fin);
// Adds those numbers, the checkpoint's line kept and the numbers it passed
// dropped, replacing the file durably; false (errno telling why) when it
// could not be written. The caller holds the write lock.
bool ecrire_numeros_recrees(const std::unordered_map<int, off_t>& recrees);
