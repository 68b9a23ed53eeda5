// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a new shop is made (drive --initialiser), in the steps its screen
// takes with its questions between them: looked at before the first
// question, made ready once the answers are in, filled, and undone whole
// when a step fails. Each storage that can start a shop implements it next
// to its Stockage; the screen names no place.

struct Boutique;

class NouvelleBoutique {
 public:
  virtual ~NouvelleBoutique() = default;
  // Holds no shop yet; otherwise says so (or why it cannot be looked at)
  // and gives false.
  virtual bool libre() = 0;
  // Made ready to receive the shop, looked at again (another program may
  // have filled it meanwhile); false after saying why.
  virtual bool preparer() = 0;
  // The empty catalogue and register, then the shop's particulars; false
  // after saying why.
  virtual bool remplir(const Boutique& boutique) = 0;
  // Removes whatever preparer, the password's save and remplir wrote.
  virtual void defaire() = 0;
  // Tells where the shop is and how to open it.
  virtual void annoncer() = 0;
};
