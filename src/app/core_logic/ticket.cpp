// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/ticket.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <string_view>

#include "app/core_logic/utf8.h"

namespace {

// Below this many columns for a name, a line's figures go on a row of their
// own under it.
constexpr int COLONNE_NOM_MIN = 14;

// Callers pass a width minus a text's width, which is negative when the text is too long. Without
// the floor at 0, the cast would turn it into a huge length.
std::string blancs(int n) {
  std::string texte;
  texte.assign(static_cast<std::size_t>(std::max(n, 0)), ' ');
  return texte;
}

// `texte` right-aligned in `largeur` columns (longer: as it is).
std::string a_droite(const std::string& texte, int largeur) {
  // The padding counts columns through largeur_texte, not bytes: "Qté" takes four bytes in UTF-8
  // but fills three columns.
  return blancs(largeur - largeur_texte(texte)) + texte;
}
std::string a_gauche(const std::string& texte, int largeur) {
  return texte + blancs(largeur - largeur_texte(texte));
}

// Control characters and broken UTF-8 never reach the paper or a terminal.
std::string texte_sain(std::string_view texte) {
  std::string sain;
  sain.reserve(texte.size());
  // The loop has no step of its own: lire_point moves `i` past what it read.
  for (std::size_t i = 0; i < texte.size();) {
    const char32_t point = lire_point(texte, i);
    // Covers the controls below the space, DEL and the range 0x80 to 0x9F. Each becomes one "?",
    // so a newline inside a product name cannot break the row in two.
    const bool controle = point < 0x20 || (point >= 0x7F && point < 0xA0);
    ecrire_point(sain, controle || point == POINT_INVALIDE ? U'?' : point);
  }
  return sain;
}

// "22/12/2026" and "14:05:09" from the record's "2026-12-22T14:05:09+01:00":
// the time of the till that sold, wherever the receipt is printed.
void date_et_heure(const Recu& recu, std::string& date, std::string& heure) {
  const std::string_view iso = recu.dateIso;
  // Only the length and three separators are checked, then the fields are taken by position: day
  // at 8, month at 5, year at 0, time at 11. The offset after the seconds is ignored, which keeps
  // the selling till's own time.
  if (iso.size() >= 19 && iso[4] == '-' && iso[7] == '-' && iso[10] == 'T') {
    date = std::string(iso.substr(8, 2)) + "/" + std::string(iso.substr(5, 2)) + "/" +
           std::string(iso.substr(0, 4));
    heure = std::string(iso.substr(11, 8));
    return;
  }
  // Without a usable ISO text, the date comes from `quand` in the local time zone of the machine
  // that prints.
  std::tm tm{};
  const std::time_t quand = recu.quand;
  if (::localtime_r(&quand, &tm) == nullptr) {
    date = "?";
    heure = "?";
    return;
  }
  char tampon[32];
  std::strftime(tampon, sizeof tampon, "%d/%m/%Y", &tm);
  date = tampon;
  std::strftime(tampon, sizeof tampon, "%H:%M:%S", &tm);
  heure = tampon;
}

void identite(MiseEnPage& m, const Recu& recu) {
  m.separateur();
  m.deux("Ticket n° " + std::to_string(recu.numero), "Caisse " + std::to_string(recu.poste));
  std::string date;
  std::string heure;
  date_et_heure(recu, date, heure);
  m.deux("Le " + date, "à " + heure);
  m.ligne("Client n° " + std::to_string(recu.client));
  if (recu.venteCorrigee != 0) {
    for (const std::string& morceau :
         couper_texte("Ce ticket corrige le ticket n° " + std::to_string(recu.venteCorrigee),
                      m.largeur(), 2)) {
      m.ligne(morceau, true);
    }
  }
}

// Works in two passes. The first formats the figures of each line and finds the widest text of
// each column, headings included; the second prints, so that the columns line up over the whole
// receipt.
void lignes(MiseEnPage& m, const Recu& recu) {
  struct Chiffres {
    std::string quantite, prix, montant, taux;
  };
  std::vector<Chiffres> chiffres;
  chiffres.reserve(recu.lignes.size());
  Chiffres larges{"Qté", "P.U.", "Montant", "TVA"};
  int lq = largeur_texte(larges.quantite);
  int lp = largeur_texte(larges.prix);
  int lm = largeur_texte(larges.montant);
  int lt = largeur_texte(larges.taux);
  for (const LigneRecu& l : recu.lignes) {
    chiffres.push_back({std::to_string(l.quantite), texte_montant_ticket(l.prixUnitaire),
                        texte_montant_ticket(l.montant), texte_taux_ticket(l.taux)});
    const Chiffres& c = chiffres.back();
    lq = std::max(lq, largeur_texte(c.quantite));
    lp = std::max(lp, largeur_texte(c.prix));
    lm = std::max(lm, largeur_texte(c.montant));
    lt = std::max(lt, largeur_texte(c.taux));
  }
  const auto rangee = [&](const Chiffres& c) {
    return a_droite(c.quantite, lq) + " " + a_droite(c.prix, lp) + " " + a_droite(c.montant, lm) +
           " " + a_droite(c.taux, lt);
  };
  // Four columns and the three blanks between them; one more blank parts them from the name. With
  // widths 3, 5, 7 and 5, `figures` is 23: a 42-column receipt leaves 18 for the name and keeps
  // one row, while a 32-column one leaves 8, under COLONNE_NOM_MIN, and puts the figures on their
  // own row.
  const int figures = lq + lp + lm + lt + 3;
  const int colonne = m.largeur() - figures - 1;
  const bool uneRangee = colonne >= COLONNE_NOM_MIN;
  m.separateur();
  if (uneRangee) {
    m.ligne(a_gauche("Article", colonne) + " " + rangee(larges));
  } else {
    m.ligne("Article");
    m.ligne(a_droite(rangee(larges), m.largeur()));
  }
  for (std::size_t i = 0; i < recu.lignes.size(); ++i) {
    const std::vector<std::string> nom =
        couper_texte(m.donnee(recu.lignes[i].nom), uneRangee ? colonne : m.largeur(), 2);
    if (uneRangee) {
      // The figures go beside the first piece of the name; the other pieces follow below, already
      // indented by couper_texte.
      m.ligne(a_gauche(nom.empty() ? std::string() : nom.front(), colonne) + " " +
              rangee(chiffres[i]));
      for (std::size_t k = 1; k < nom.size(); ++k) m.ligne(nom[k]);
    } else {
      for (const std::string& morceau : nom) m.ligne(morceau);
      m.ligne(a_droite(rangee(chiffres[i]), m.largeur()));
    }
  }
}

void totaux(MiseEnPage& m, const Recu& recu) {
  m.separateur();
  if (recu.ecartArrondi != 0) m.deux("Écart d'arrondi", texte_montant_ticket(recu.ecartArrondi));
  // Only a pot used as a discount lowers TOTAL; one used as a payment leaves it whole and is shown
  // by reglement(). With a total of 5000 cents and 500 used as a discount, the rows show 5000,
  // -500 and 4500 as amounts.
  const bool remise = recu.traitement == TraitementCagnotte::Remise && recu.cagnotteUtilisee != 0;
  if (remise) {
    // The pot lowers the price: the rates' table that follows is on what
    // remains.
    m.deux("Sous-total", texte_montant_ticket(recu.total));
    m.deux("Remise cagnotte", texte_montant_ticket(-recu.cagnotteUtilisee));
    m.deux("TOTAL", texte_montant_ticket(recu.total - recu.cagnotteUtilisee) + " €", true);
  } else {
    m.deux("TOTAL", texte_montant_ticket(recu.total) + " €", true);
  }
}

void tva(MiseEnPage& m, const Recu& recu) {
  // Tested before the separator, which would otherwise be printed with no table under it.
  if (recu.parTaux.empty()) return;
  m.separateur();
  tableau_taux(m, recu.parTaux);
}

void reglement(MiseEnPage& m, const Recu& recu) {
  m.separateur();
  if (recu.traitement == TraitementCagnotte::Paiement && recu.cagnotteUtilisee != 0) {
    m.deux("Réglé avec la cagnotte", texte_montant_ticket(recu.cagnotteUtilisee));
  }
  m.deux("Montant payé", texte_montant_ticket(recu.reste));
  m.deux("Cagnotte créditée", texte_montant_ticket(recu.cagnotteCreditee));
  m.deux("Cagnotte après", texte_montant_ticket(recu.cagnotteApres));
}

void pied(MiseEnPage& m, const Recu& recu) {
  m.separateur();
  m.centre(recu.version.empty() ? std::string("drive") : "drive " + m.donnee(recu.version));
  // A digest shorter than CHIFFRES_ANCRE_TICKET is printed whole, and an empty one prints no row.
  const std::string ancre = m.donnee(recu.empreinte.substr(
      0, std::min<std::size_t>(recu.empreinte.size(), CHIFFRES_ANCRE_TICKET)));
  if (!ancre.empty()) m.centre("Empreinte " + ancre);
}

}  // namespace

MiseEnPage::MiseEnPage(int largeur, bool pc858) : largeur_(largeur), pc858_(pc858) {}

// Cleaning comes first, so the transliteration works on valid UTF-8. Callers pass data through
// here before they measure or cut it, because a replaced character may change the width.
std::string MiseEnPage::donnee(std::string_view texte) const {
  std::string sain = texte_sain(texte);
  return pc858_ ? translitterer_pc858(sain) : sain;
}

// The other layout methods end here. Trailing blanks, such as the padding of a_gauche, are
// dropped; a text that is too long is not cut, so wrapping is up to the caller.
void MiseEnPage::ligne(std::string texte, bool gras) {
  while (!texte.empty() && texte.back() == ' ') texte.pop_back();
  lignes_.push_back({std::move(texte), gras});
}

void MiseEnPage::separateur() { ligne(std::string(static_cast<std::size_t>(largeur_), '-')); }

void MiseEnPage::centre(std::string_view texte, bool gras) {
  for (const std::string& morceau : couper_texte(texte, largeur_, 0)) {
    // An odd blank falls on the right: 11 columns centred in 42 get 15 blanks before them. An
    // empty text still gives one empty row, as couper_texte returns at least one piece.
    ligne(blancs((largeur_ - largeur_texte(morceau)) / 2) + morceau, gras);
  }
}

void MiseEnPage::deux(const std::string& gauche, const std::string& droite, bool gras) {
  const int place = largeur_ - largeur_texte(gauche) - largeur_texte(droite);
  // At least one blank must part the two texts. In 32 columns, 20 and 11 share a row, but 20 and
  // 12 would touch and take two rows, the second right-aligned.
  if (place >= 1) {
    ligne(gauche + blancs(place) + droite, gras);
  } else {
    ligne(gauche, gras);
    ligne(a_droite(droite, largeur_), gras);
  }
}

std::string texte_taux_ticket(TauxTva taux) {
  std::string texte = texte_taux(taux);
  std::replace(texte.begin(), texte.end(), '.', ',');
  return texte + "%";
}

// Empty fields are tested here because centre() would print an empty row for them. A `duplicata`
// of 0 prints no mark.
void entete_ticket(MiseEnPage& m, const Boutique& boutique, int duplicata) {
  if (!boutique.nom.empty()) m.centre(m.donnee(boutique.nom), true);
  for (const std::string& adresse : boutique.adresse) {
    if (!adresse.empty()) m.centre(m.donnee(adresse));
  }
  if (!boutique.siret.empty()) m.centre("SIRET " + m.donnee(boutique.siret));
  if (!boutique.tvaIntracommunautaire.empty()) {
    m.centre("TVA intracom. " + m.donnee(boutique.tvaIntracommunautaire));
  }
  if (duplicata > 0) m.centre("DUPLICATA " + std::to_string(duplicata), true);
}

void tableau_taux(MiseEnPage& m, const std::vector<TotalTaux>& parTaux) {
  if (parTaux.empty()) return;
  std::vector<std::string> taux;
  // The first column starts at the width of "Total" and the amounts at 3, the width of "TVA" and
  // "TTC", so the headings fit above short figures.
  int lt = largeur_texte("Total");
  int la = 3;
  TotalTaux somme;
  for (const TotalTaux& t : parTaux) {
    taux.push_back(texte_taux_ticket(t.taux));
    lt = std::max(lt, largeur_texte(taux.back()));
    somme.ht += t.ht;
    somme.tva += t.tva;
    somme.ttc += t.ttc;
  }
  // The sums are measured too, as they can be wider than each amount they add: 60000 and 60000
  // cents make 120000, one digit more.
  for (const Centimes c : {somme.ht, somme.tva, somme.ttc}) {
    la = std::max(la, largeur_texte(texte_montant_ticket(c)));
  }
  for (const TotalTaux& t : parTaux) {
    for (const Centimes c : {t.ht, t.tva, t.ttc}) {
      la = std::max(la, largeur_texte(texte_montant_ticket(c)));
    }
  }
  // Each amount column takes a third of what the rates leave, but no less than the widest amount
  // and a blank. With 42 columns, `lt` 5 and `la` 6, that is max(7, 12) = 12, and a row fills 41
  // columns.
  const int colonne = std::max(la + 1, (m.largeur() - lt) / 3);
  const auto rangee = [&](const std::string& premier, const std::string& ht,
                          const std::string& montantTva, const std::string& ttc) {
    return a_gauche(premier, lt) + a_droite(ht, colonne) + a_droite(montantTva, colonne) +
           a_droite(ttc, colonne);
  };
  m.ligne(rangee("Taux", "HT", "TVA", "TTC"));
  for (std::size_t i = 0; i < parTaux.size(); ++i) {
    const TotalTaux& t = parTaux[i];
    m.ligne(rangee(taux[i], texte_montant_ticket(t.ht), texte_montant_ticket(t.tva),
                   texte_montant_ticket(t.ttc)));
  }
  // With a single rate, the total would only repeat the row above.
  if (parTaux.size() > 1) {
    m.ligne(rangee("Total", texte_montant_ticket(somme.ht), texte_montant_ticket(somme.tva),
                   texte_montant_ticket(somme.ttc)));
  }
}

bool largeur_ticket_valide(int largeur) {
  return std::find(std::begin(LARGEURS_TICKET), std::end(LARGEURS_TICKET), largeur) !=
         std::end(LARGEURS_TICKET);
}

std::string texte_montant_ticket(Centimes centimes) {
  std::string texte = texte_centimes(centimes);
  std::replace(texte.begin(), texte.end(), '.', ',');
  return texte;
}

// Fills each line with as many words as fit. Runs of blanks count as one, and leading ones vanish.
// Lines after the first start with `retrait` blanks, which count within `largeur`.
std::vector<std::string> couper_texte(std::string_view texte, int largeur, int retrait) {
  std::vector<std::string> lignes;
  std::string courante;
  int occupee = 0;  // characters in `courante`
  // Depends on the lines already finished, so its value can change right after finir(). The floor
  // of 1 lets the cutting loop below advance even when the indent takes the whole width.
  const auto place = [&] { return lignes.empty() ? largeur : std::max(largeur - retrait, 1); };
  const auto finir = [&] {
    lignes.push_back((lignes.empty() ? std::string() : blancs(retrait)) + courante);
    courante.clear();
    occupee = 0;
  };
  std::size_t i = 0;
  while (i < texte.size()) {
    if (texte[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t debut = i;
    while (i < texte.size() && texte[i] != ' ') ++i;
    // "n°" never ends a line: it goes with its number.
    if (texte.substr(debut, i - debut) == "n°" && i + 1 < texte.size() && texte[i + 1] != ' ') {
      // Takes the blank and the next word into the same word: "n° 12" is then placed as one word
      // of 5 columns. Two blanks after "n°" leave it on its own.
      for (++i; i < texte.size() && texte[i] != ' ';) ++i;
    }
    std::string_view mot = texte.substr(debut, i - debut);
    int n = largeur_texte(mot);
    // The 1 is the blank before the word. In 10 columns, "Pain complet" needs 4 + 1 + 7 = 12, so
    // "complet" starts a new line.
    if (occupee > 0 && occupee + 1 + n <= place()) {
      courante += ' ';
      courante += mot;
      occupee += 1 + n;
      continue;
    }
    if (occupee > 0) finir();
    // A word longer than a whole line is cut between two characters.
    while (n > place()) {
      std::size_t fin = 0;
      // lire_point moves `fin` one character at a time, so a multi-byte character is not split.
      // With `largeur` 10 and `retrait` 2, a word of 25 columns gives pieces of 10, 8 and 7.
      for (int k = 0; k < place(); ++k) lire_point(mot, fin);
      courante.assign(mot.substr(0, fin));
      finir();
      mot.remove_prefix(fin);
      n = largeur_texte(mot);
    }
    // The word, or what is left of it after cutting, opens the line, and later words may still
    // join it.
    courante.assign(mot);
    occupee = n;
  }
  // An empty or blank text gives one empty line, so callers can count on a first piece.
  if (occupee > 0 || lignes.empty()) finir();
  return lignes;
}

std::vector<LigneImprimee> composer_ticket(const Recu& recu, const Boutique& boutique,
                                           int duplicata, int largeur, bool pc858) {
  // The sections append to the same `m`, so the order of the calls is the order on paper.
  MiseEnPage m(largeur, pc858);
  entete_ticket(m, boutique, duplicata);
  identite(m, recu);
  lignes(m, recu);
  totaux(m, recu);
  tva(m, recu);
  reglement(m, recu);
  pied(m, recu);
  return std::move(m).lignes();
}

std::string ticket_texte(const Recu& recu, const Boutique& boutique, int duplicata, int largeur) {
  std::string texte;
  // Bold is lost here, since only the text of each row is kept.
  for (const LigneImprimee& l : composer_ticket(recu, boutique, duplicata, largeur)) {
    texte += l.texte;
    texte += '\n';
  }
  return texte;
}

std::string ticket_escpos(const Recu& recu, const Boutique& boutique, int duplicata, int largeur) {
  // Product and shop texts are transliterated while the receipt is composed, not afterwards, so
  // the columns are measured on the characters that will be printed.
  return document_escpos(composer_ticket(recu, boutique, duplicata, largeur, true));
}
