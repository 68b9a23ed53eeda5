// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receipt's content, as the sales journal's record of a sale (or of a
// correction) holds it: what the layouts (text at 32, 48 or 80 columns,
// ESC/POS) print, with the shop's header from boutique.txt. Amounts are
// exact cents.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/core_logic/enregistrement.h"  // Centimes
#include "app/core_logic/libelles.h"

struct LigneRecu {
  int reference = 0;
  int quantite = 0;           // negative on a correction
  Centimes prixUnitaire = 0;  // as shown, two decimals
  Centimes montant = 0;       // quantite * prixUnitaire
  TauxTva taux = 0;
  std::string nom;
};

// One VAT rate's share of the sale: HT = round half up(TTC / (1 + rate)),
// TVA = TTC - HT.
struct TotalTaux {
  TauxTva taux = 0;
  Centimes ht = 0;
  Centimes tva = 0;
  Centimes ttc = 0;
};

// Grouped as a receipt prints them, not packed: one per print.
struct Recu {      // NOLINT(clang-analyzer-optin.performance.Padding)
  int numero = 0;  // the sale's sequence in the journal
  int poste = 1;   // the till (DRIVE_POSTE)
  std::time_t quand = 0;
  std::string dateIso;  // the record's time as written
  int client = 0;
  std::vector<LigneRecu> lignes;
  Centimes sommeLignes = 0;   // the lines' exact sum
  Centimes total = 0;         // what was charged (the cart's total as shown)
  Centimes ecartArrondi = 0;  // total - sommeLignes, on the largest rate (tauxEcart)
  TraitementCagnotte traitement = TraitementCagnotte::Remise;
  Centimes cagnotteUtilisee = 0;   // "Remise cagnotte" or "Réglé avec la cagnotte"
  Centimes reste = 0;              // what the customer paid otherwise
  std::vector<TotalTaux> parTaux;  // by rate, increasing
  Centimes cagnotteCreditee = 0;
  Centimes cagnotteApres = 0;
  std::string version;    // the program's, as recorded
  std::string empreinte;  // the record's digest; a receipt prints its first 16 digits
  int venteCorrigee = 0;  // a correction: the sale it corrects, else 0
  TauxTva tauxEcart = 0;  // the rate that takes ecartArrondi
};

// The receipt of the journal's record `ligne` (a sale or a correction, as the
// journal writes it); false for a record that holds no receipt: a refusal, a
// completion, a closure, and a sale recorded before the journal named its
// prices and rates (format 1), for which no receipt is made up.
bool recu_de_ligne(std::string_view ligne, Recu& recu);
