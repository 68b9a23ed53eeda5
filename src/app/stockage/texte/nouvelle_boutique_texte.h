// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A new shop as the text files of donnee/ under the working directory
// (dossier_neuf.h): refused when donnee/ holds anything.

#include "app/stockage/nouvelle_boutique.h"

class Console;

class NouvelleBoutiqueTexte final : public NouvelleBoutique {
 public:
  // `console` receives the refusals and the failures' texts.
  explicit NouvelleBoutiqueTexte(Console& console) : console_(console) {}

  bool libre() override;
  bool preparer() override;
  bool remplir(const Boutique& boutique) override;
  void defaire() override;
  // The directory and the command that opens it, both absolute, so that they
  // work from anywhere.
  void annoncer() override;

 private:
  Console& console_;
  // Whether this set-up made donnee/ (it then goes with the rest).
  bool cree_ = false;
};

// Whether the working directory has no donnee/; then says so on standard
// error, with the directory and the two ways out (--initialiser, -C DIR).
bool signalerSansDossierDonnees(Console& console);
