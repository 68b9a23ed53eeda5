// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the completion of unfinished checkouts reads of donnee/: the sales
// the journal holds past its checkpoint, the checkpoint itself, and the
// customer numbers the manager gave up or gave out (the events log).
//
// A checkout is committed by its journal record; its pot reaches client.txt
// afterwards. The checkpoint donnee/journal.txt.applique holds the offset in
// the journal before which every sale is settled (its pot in the file, or
// completed since, or superseded by a later sale of that customer), so a
// session reads only the journal's tail, a few hundred records at most. It is
// a hint: written in place without a sync once the renames before it are
// synced, and it names the digest of the record that ends at its offset. One
// that does not match the journal there, or that cannot be read, means the
// journal's start. Every reading streams: memory does not grow with the
// journal's length.

#include <sys/types.h>

#include <functional>
#include <unordered_map>

#include "app/core_logic/client.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/journal.h"

inline constexpr const char* CHEMIN_POINT_JOURNAL = "donnee/journal.txt.applique";
// How much settled journal a session reads before the checkpoint moves on.
inline constexpr off_t ECART_POINT_JOURNAL = off_t{1} << 16;
// The checkpoint is one short line: a larger file is none.
inline constexpr off_t TAILLE_MAX_POINT = 4096;

// A place in the journal: `offset`, a line's start; `lignes` complete lines
// before it, the last of which ends with the digest `empreinte`; `altere`,
// the first record found altered before it (0 for none).
struct PointJournal {
  off_t offset = 0;
  int lignes = 0;
  int altere = 0;
  Empreinte empreinte = EMPREINTE_ZERO;
};

// The checkpoint as written (the journal's start when there is none, or it
// cannot be read, or is too large); not yet checked against the journal.
PointJournal lire_point_journal();
// Replaces it whole; best effort.
void ecrire_point_journal(const PointJournal& point);

// What a session's start finds in the journal.
struct ExamenJournal {
  bool fait = false;
  PointJournal point;  // the checkpoint, when it matches the journal; else its start
  off_t fin = 0;       // where the complete lines read ended
  int altere = 0;      // the first record found altered, or 0
};

// Reads the journal from the checkpoint on (from its start when the
// checkpoint does not match), checking each record's chain and fields.
// Without `attendre`, a lock held elsewhere gives up at once. False, errno
// telling why, when the journal cannot be read; a missing one is empty.
bool examiner_journal(ExamenJournal& examen, bool attendre);

// A PAIEMENT, REFUS or CORRECTION record read back for its completion.
struct VenteJournal {
  int sequence = 0;
  off_t debut = 0;      // where its line starts in the journal
  PointJournal devant;  // the last place a checkpoint may name before it
  long long avant = 0;  // the pot at the set-up, in cents
  long long apres = 0;  // the pot after, in cents
  Vente vente;          // its fields, for a REPRISE
};

// Says whether customer `client`'s sale whose pot moved from `avant` cents
// may be unfinished (the pot known for that customer is still `avant`).
using PeutEtreEnSuspens = std::function<bool(int client, long long avant)>;

// From the place `depuis` (checked) to the journal's end: each customer's
// last sale when `enSuspens` says it may be unfinished and no PAIEMENT,
// REFUS or REPRISE of that customer follows it. Memory grows with those
// sales only. `fin` receives where the complete lines end, `borne` the last
// place a checkpoint may name at or before `limite`. False when the journal
// cannot be read (errno EWOULDBLOCK when another process held its lock too
// long); a missing one holds nothing.
bool lire_ventes_en_suspens(const PointJournal& depuis, off_t limite,
                            const PeutEtreEnSuspens& peutEtre,
                            std::unordered_map<int, VenteJournal>& enSuspens, off_t& fin,
                            PointJournal& borne);

// Whether the journal holds a PAIEMENT, REFUS or REPRISE of `client` from
// offset `depuis` (a line's start) on. False when it cannot be read.
bool vente_suivante(off_t depuis, int client, bool& trouvee);

// Where the journal's complete lines end now (0 when there is none).
bool fin_du_journal(off_t& fin);

// For each number asked (the map's keys, offsets 0), the highest offset a
// NUMERO_REATTRIBUE event of the events log names: the sales of that number
// starting before it are another customer's. False, errno telling why, when
// the log exists but cannot be read; a missing one names none.
bool lire_reattributions(std::unordered_map<int, off_t>& numeros);

// A customer's first row in client.txt as stored now, when there is one.
struct LigneStockee {
  LigneClient ligne;
  bool trouvee = false;
};

// Fills the rows asked for (the map's keys) from client.txt as stored now,
// reading the records a load would take and no further than needed. False
// when the file cannot be read; a missing one holds no row.
bool lire_lignes_stockees(std::unordered_map<int, LigneStockee>& lignes);
