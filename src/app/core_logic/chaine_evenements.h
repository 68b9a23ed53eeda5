// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The events log's appends, one rule for every storage: its days closed and
// its lines signed as the sales journal's are.
//
// A day's events are closed by a CLOTURE_JOUR event (object the day
// AAAA-MM-JJ, value after "N événements"), written before the first event
// of a later day, for every earlier day that has events not closed yet: a
// log written before the closures gets its days closed at the first event
// after it. Every event is signed when a key is named (DRIVE_CLE): the
// Ed25519 signature of its digest's 64 characters, a ninth field, so a
// signature covers the whole chain up to it. A key named that cannot be
// read never stops an event: a CLE_ILLISIBLE event opens an unsigned
// stretch, which the next signed event ends.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"

// The events log read again, whole, for the closures owed; false when it
// cannot be read or an event is not sound (then nothing is closed).
using RelireEvenements = std::function<bool(VerificationEvenements& verification)>;

// What an append to the events log writes.
struct AjoutEvenements {
  std::string lignes;  // each with its newline
  int nombre = 0;      // events in `lignes`
  // The lines one by one, without newline, pointing into `lignes`.
  std::vector<std::string_view> vues() const;
};

// The private key that signs the events (DRIVE_CLE), read when first
// needed (and again after a failed read).
class CleSignature;

class CleEvenements {
 public:
  explicit CleEvenements(std::string chemin = {});
  ~CleEvenements();
  CleEvenements(const CleEvenements&) = delete;
  CleEvenements& operator=(const CleEvenements&) = delete;
  // Whether a key was named.
  bool demande() const { return !chemin_.empty(); }
  // The key; null when none was named or it cannot be read.
  CleSignature* cle();

 private:
  std::string chemin_;
  std::unique_ptr<CleSignature> cle_;
  bool lue_ = false;
};

// The lines of `evenements` at `quand` (never earlier than the last event's:
// the caller's rule) after `derniere`, the log's last sound line without
// its newline (empty for none): the closures owed first when `quand`'s day
// is later than the last event's, then the events, each signed through
// `signataire` when it names a key. False, errno EINVAL, when `derniere` is
// no event to chain to or no sequence is left; false when a digest cannot
// be made.
bool preparer_evenements(std::string_view derniere, std::time_t quand,
                         const std::vector<Evenement>& evenements, CleEvenements& signataire,
                         const RelireEvenements& relire, AjoutEvenements& ajout);

// Signs a line (an event or a record without its signature, ending with its
// two digests) through the journal's signer: the signature of `empreinte`.
// False, errno set, when no key is named or it cannot sign.
bool signer_ligne(CleEvenements& signataire, std::string_view ligne, std::string_view empreinte,
                  std::string& signature);
