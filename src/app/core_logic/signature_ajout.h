// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How an append to the sales journal signs its records (journal.h's
// preparer_ajout): each in turn while the signer can; once it cannot, the
// rest of the append goes unsigned, said once in red, and never refused.
// An append whose journal ends unsigned after signed records first names
// that stretch in a SIGNATURE_ABSENTE, signed; with the signing service, it
// first shows the service the records it missed, so that its head reaches
// the journal's end (the service signs only what extends its head).

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/enregistrement.h"

class Console;
class Signeur;
class VerificationJournal;
struct AjoutJournal;

class SignatureAjout {
 public:
  SignatureAjout(Console& console, Signeur* signeur) : console_(console), signeur_(signeur) {}

  // Before the append's records: when `derniere` (the journal's last record,
  // empty for none) is unsigned, reads the journal again through `relire`
  // (once for the whole append, into `verification`) and writes into
  // `ajout` the SIGNATURE_ABSENTE of the stretch it ends, numbered
  // `sequence` and chained to `precedente`, both moved past it. False only
  // when a digest cannot be made.
  bool commencer(std::string_view derniere, std::time_t quand, const std::function<bool()>& relire,
                 VerificationJournal& verification, int& sequence, std::string& precedente,
                 AjoutJournal& ajout);
  // Whether records are still signed in this append.
  bool possible() const { return signeur_ != nullptr && !echec_; }
  // Signs the record `ligne` (newline included) whose digest is `empreinte`;
  // false when it could not, and from then on for the rest of the append.
  bool signer(std::string& ligne, const Empreinte& empreinte);
  // What went unsigned, for dire.
  enum class NonSigne { Vente, Clotures, CloturesEtVente };
  // Says in red, once, why records went unsigned and which. Logged too, in
  // `ajout`'s events, as a key error.
  void dire(NonSigne quoi, AjoutJournal& ajout);

 private:
  void echouer();
  Console& console_;
  Signeur* signeur_;
  bool echec_ = false;
  bool dit_ = false;
  std::string raison_;
  std::vector<std::string> rattrapage_;
};
