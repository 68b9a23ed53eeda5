// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receipt laid out from its record: the shop's header, the sale's number,
// till, date and customer, its lines, the total, the VAT per rate, the pot,
// then the program and the first digits of the record's digest (what the
// customer keeps to find the record again). A pure function of the record,
// the shop and the print's number: every print of a sale is the same but
// for a copy's "DUPLICATA n".
//
// Amounts are written as French receipts write them, with a decimal comma
// ("12,50", "-0,40"), the currency named once, on the total ("52,31 €");
// rates likewise ("5,5%"). A width is counted in characters, not bytes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core_logic/escpos.h"
#include "app/core_logic/libelles.h"
#include "app/core_logic/recu.h"

inline constexpr int LARGEUR_TICKET_DEFAUT = 48;
inline constexpr int LARGEURS_TICKET[] = {32, 48, 80};
// The digest's digits a receipt prints.
inline constexpr int CHIFFRES_ANCRE_TICKET = 16;

// The layout receipts and the day's reports share: lines within a width,
// every text from the data made printable first (and, for a printer,
// transliterated to what PC858 holds, so the columns stay aligned on paper).
class MiseEnPage {
 public:
  MiseEnPage(int largeur, bool pc858);
  // A text from the data (names, the shop), as it is to be printed.
  std::string donnee(std::string_view texte) const;
  void ligne(std::string texte, bool gras = false);
  void separateur();
  void centre(std::string_view texte, bool gras = false);
  // A label on the left, its value on the right; the value under it when
  // both do not fit.
  void deux(const std::string& gauche, const std::string& droite, bool gras = false);
  int largeur() const { return largeur_; }
  std::vector<LigneImprimee> lignes() && { return std::move(lignes_); }

 private:
  int largeur_;
  bool pc858_;
  std::vector<LigneImprimee> lignes_;
};

// The shop's name, address, SIRET and VAT number, then "DUPLICATA n" for
// the n-th copy (0: the original).
void entete_ticket(MiseEnPage& m, const Boutique& boutique, int duplicata);
// The table per rate (rate, HT, TVA, TTC), a total row under more than one
// rate; nothing for none.
void tableau_taux(MiseEnPage& m, const std::vector<TotalTaux>& parTaux);
// "5,5%", "20%".
std::string texte_taux_ticket(TauxTva taux);

// Whether `largeur` is one of LARGEURS_TICKET.
bool largeur_ticket_valide(int largeur);

// The receipt's lines at `largeur` columns; `duplicata` is 0 for the
// original, n for the n-th copy. For a printer (`pc858`), each text is first
// transliterated to what PC858 holds, so the columns stay aligned on paper.
std::vector<LigneImprimee> composer_ticket(const Recu& recu, const Boutique& boutique,
                                           int duplicata, int largeur, bool pc858 = false);

// The receipt as UTF-8 text, one line each ending in a newline.
std::string ticket_texte(const Recu& recu, const Boutique& boutique, int duplicata, int largeur);
// The receipt as ESC/POS bytes (escpos.h).
std::string ticket_escpos(const Recu& recu, const Boutique& boutique, int duplicata, int largeur);

// "12,50", "-0,40": an amount on a receipt.
std::string texte_montant_ticket(Centimes centimes);

// `texte` cut into lines of at most `largeur` characters at its blanks (a
// word longer than a line is cut), every line after the first indented by
// `retrait` blanks within the same width.
std::vector<std::string> couper_texte(std::string_view texte, int largeur, int retrait);
