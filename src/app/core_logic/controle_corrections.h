// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// That no counter-entry takes back more than its sale sold. A CORRECTION
// names a paid sale of the same customer, earlier in the journal, and its
// lines' quantities (negative) summed over every correction of that sale
// never exceed, reference by reference, what the sale's lines sold.
//
// Checked in two readings of the journal, so that memory never grows with
// the sales: the first notes, of each correction, the sale it names and its
// lines; the second reads back only the sales named. What is kept grows with
// the corrections alone.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/journal.h"

class ControleCorrections {
 public:
  // Each sound record of the first reading, in order.
  void noter(const Enregistrement& e);
  // Whether a second reading is needed: a correction was noted.
  bool aRelire() const { return !ventes_.empty(); }
  // Each line of the second reading, in order; false once every sale named
  // has been read (the rest of the journal is not needed).
  bool relire(std::string_view ligne);
  // After the second reading: the first correction that exceeds its sale
  // (or names no paid sale of its customer), 0 when there is none, and why.
  int fautive() const;
  std::string raison() const;

 private:
  struct LigneCorrigee {
    int reference = 0;
    int quantite = 0;  // as recorded: negative
  };
  struct Correction {
    int sequence = 0;
    int client = 0;
    std::vector<LigneCorrigee> lignes;
  };
  struct VenteCorrigee {
    std::vector<Correction> corrections;  // in the journal's order
    bool lue = false;                     // found in the second reading
    bool payee = false;                   // a PAIEMENT with its lines
    int client = 0;
    std::map<int, long long> vendue;  // by reference
  };
  enum class Faute { Aucune, Depasse, PasUneVente, AutreClient };
  // The first correction of `vente` at fault, 0 for none.
  static int premiere_faute(const VenteCorrigee& vente, Faute& faute);

  std::map<int, VenteCorrigee> ventes_;  // by the sale's number
  int relues_ = 0;
};
