// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/signature.h"
#include "app/core_logic/signature_ajout.h"
#include "app/core_logic/signeur.h"
#include "app/core_logic/tables.h"
#include "app/disque/disque.h"

namespace {

// Written and read back from the same names, in the order of TypeVente.
constexpr std::string_view NOMS_VENTE[] = {"PAIEMENT", "REFUS", "CAGNOTTE_NON_ENREGISTREE",
                                           "REPRISE", "CORRECTION"};
static_assert(std::size(NOMS_VENTE) == static_cast<std::size_t>(TypeVente::Correction) + 1);
// The kinds format 1 knew.
constexpr std::size_t TYPES_FORMAT_1 = 4;

constexpr std::string_view NOMS_TRAITEMENT[] = {"remise", "paiement"};

// A format 2 sale's fixed fields: the 13 of format 1, the format, the till,
// the program, the pot's reading, the sale named, the number of lines.
constexpr int FIXES_VENTE_2 = 19;
// A format 2 closure's: the 10 of format 1, the format, the corrections'
// number and amount, the number of rates.
constexpr int FIXES_CLOTURE_2 = 14;
static_assert(FIXES_VENTE_2 <= CHAMPS_MAX && FIXES_CLOTURE_2 <= CHAMPS_MAX);
// Rates a line can name: 0 to 30 % by hundredths.
constexpr int TAUX_DISTINCTS = TAUX_TVA_MAX + 1;

// Indexed by Periode when writing and searched when reading. Each name has to keep the CLOTURE_
// prefix: lire and suite_du_journal test it to choose the closure layout, and without it the line
// would be measured as a sale.
constexpr const char* NOMS_CLOTURE[NOMBRE_PERIODES] = {"CLOTURE_JOUR", "CLOTURE_MOIS",
                                                       "CLOTURE_ANNEE"};

// A float's "%.2f", which the reader takes whatever it is (inf and nan too).
void ajouter_montant(std::string& ligne, float valeur) {
  char tampon[TAILLE_DEUX_DECIMALES];
  // The call that gives the length also fills the buffer, and it is complete before append starts
  // reading from there.
  ligne.append(tampon, ecrireDeuxDecimales(tampon, valeur));
  ligne += '\t';
}

template <class Entier>
void ajouter_entier(std::string& ligne, Entier valeur) {
  // A 64-bit integer takes at most 20 characters with its sign, so to_chars has room and its error
  // code needs no test.
  char tampon[24];
  const auto r = std::to_chars(tampon, tampon + sizeof tampon, valeur);
  ligne.append(tampon, r.ptr);
}

void ajouter_total(std::string& ligne, const Total& total) {
  ligne += texte_total(total);
  ligne += '\t';
}

void ajouter_centimes(std::string& ligne, Centimes centimes) {
  char tampon[TAILLE_CENTIMES];
  ligne.append(tampon, ecrire_centimes(tampon, centimes));
  ligne += '\t';
}

void ajouter_champ(std::string& ligne, std::string_view texte) {
  ligne += texte;
  ligne += '\t';
}

// "5.5", "20", "2.1": texte_taux's text, without allocating.
void ajouter_taux(std::string& ligne, TauxTva taux) {
  ajouter_entier(ligne, taux / 100);
  const int decimales = taux % 100;
  if (decimales != 0) {
    ligne += '.';
    ligne += static_cast<char>('0' + decimales / 10);
    if (decimales % 10 != 0) ligne += static_cast<char>('0' + decimales % 10);
  }
  ligne += '\t';
}

void ajouter_taux(std::string& ligne, const TotauxTaux& totaux) {
  ajouter_entier(ligne, totaux.taux.size());
  ligne += '\t';
  for (const TotalTaux& t : totaux.taux) {
    ajouter_taux(ligne, t.taux);
    ajouter_centimes(ligne, t.ht);
    ajouter_centimes(ligne, t.tva);
    ajouter_centimes(ligne, t.ttc);
  }
}

// Whether every amount of a rate's four fields reads, and they agree: HT +
// TVA = TTC, and for one sale's rate (`arrondi`) HT is its TTC's rounding.
// A closure's are sums of its sales': its HT is theirs, not rounded again.
bool lire_total_taux(ChampsSuivants& champs, bool arrondi, TotalTaux& t) {
  std::string_view taux;
  std::string_view ht;
  std::string_view tva;
  std::string_view ttc;
  Montant m[3];
  if (!champs.suivant(taux) || !champs.suivant(ht) || !champs.suivant(tva) ||
      !champs.suivant(ttc) || !lire_taux(taux, t.taux) || !lire_montant(ht, m[0]) ||
      !lire_montant(tva, m[1]) || !lire_montant(ttc, m[2]) || m[0].horsLimites ||
      m[1].horsLimites || m[2].horsLimites) {
    return false;
  }
  t.ht = m[0].centimes;
  t.tva = m[1].centimes;
  t.ttc = m[2].centimes;
  return t.ht + t.tva == t.ttc && (!arrondi || t.ht == hors_taxe(t.ttc, t.taux));
}

// `nombre` rates in increasing order, added to `totaux`.
bool lire_totaux_taux(std::string_view texte, int nombre, bool arrondi, TotauxTaux& totaux) {
  ChampsSuivants champs(texte);
  int avant = -1;
  for (int i = 0; i < nombre; ++i) {
    TotalTaux t;
    if (!lire_total_taux(champs, arrondi, t) || t.taux <= avant) return false;
    avant = t.taux;
    totaux.ajouter(t);
  }
  return true;
}

// The total is cleared first, so a refused text leaves zero and not an earlier value. Only the
// word tested here may mark a total as out of range; an amount that itself reads as out of range
// is refused.
bool lire_total(std::string_view texte, Total& total) {
  total = {};
  if (texte == "hors-limites") {
    total.horsLimites = true;
    return true;
  }
  Montant m;
  if (!lire_montant(texte, m) || m.horsLimites) return false;
  total.centimes = m.centimes;
  return true;
}

// Cuts the text at each blank and wants reference*quantity in every piece. For "12*3 7*1" the
// first pass reads 12 and 3 and drops five bytes, the second finds no further blank and accepts.
// An empty text, a doubled blank or a trailing one leaves an empty piece without a star, which is
// refused; an empty basket has to be "-".
bool panier_lisible(std::string_view texte) {
  if (texte == "-") return true;
  while (true) {
    const std::size_t blanc = texte.find(' ');
    const std::string_view article = texte.substr(0, blanc);
    const std::size_t etoile = article.find('*');
    int reference = 0;
    int quantite = 0;
    if (etoile == std::string_view::npos || !lire_entier(article.substr(0, etoile), reference) ||
        !lire_entier(article.substr(etoile + 1), quantite)) {
      return false;
    }
    if (blanc == std::string_view::npos) return true;
    texte.remove_prefix(blanc + 1);
  }
}

// Month and year names are completed with a first day so that one date check serves all three
// periods. The length is tested first, which holds the names to the 7 and 4 characters that
// lire_vente cuts from a day to make its keys.
bool periode_lisible(Periode p, std::string_view nom) {
  switch (p) {
    case Periode::Jour: return date_valide(nom);
    case Periode::Mois: return nom.size() == 7 && date_valide(std::string(nom) + "-01");
    case Periode::Annee: return nom.size() == 4 && date_valide(std::string(nom) + "-01-01");
  }
  return false;
}

// Gives the sums kept under this name, starting them at zero on first use. The lookup builds no
// string, as the map's comparator is transparent, and the reference stays valid when other names
// are inserted, until its own entry is erased.
Sommes& en_cours(std::map<std::string, Sommes, std::less<>>& m, std::string_view nom) {
  auto it = m.find(nom);
  if (it == m.end()) it = m.emplace(std::string(nom), Sommes{}).first;
  return it->second;
}

}  // namespace

void TotauxTaux::ajouter(const TotalTaux& t) {
  auto it = std::lower_bound(taux.begin(), taux.end(), t.taux,
                             [](const TotalTaux& a, TauxTva v) { return a.taux < v; });
  if (it == taux.end() || it->taux != t.taux) it = taux.insert(it, TotalTaux{.taux = t.taux});
  it->ht += t.ht;
  it->tva += t.tva;
  it->ttc += t.ttc;
}

void TotauxTaux::ajouter(const TotauxTaux& t) {
  for (const TotalTaux& un : t.taux) ajouter(un);
}

bool TotauxTaux::operator==(const TotauxTaux& autre) const {
  return std::equal(taux.begin(), taux.end(), autre.taux.begin(), autre.taux.end(),
                    [](const TotalTaux& a, const TotalTaux& b) {
                      return a.taux == b.taux && a.ht == b.ht && a.tva == b.tva && a.ttc == b.ttc;
                    });
}

void Sommes::ajouter(const Sommes& s) {
  paiements += s.paiements;
  refus += s.refus;
  chiffre.ajouter(s.chiffre);
  credits.ajouter(s.credits);
  deduit.ajouter(s.deduit);
  corrections += s.corrections;
  montantCorrections.ajouter(s.montantCorrections);
  parTaux.ajouter(s.parTaux);
}

ColonneCles index_libelles(const Libelles& libelles) {
  ColonneCles index;
  index.reserver(libelles.reference.size());
  for (const int reference : libelles.reference) index.ajouterNonIndexe(reference);
  index.indexer();
  return index;
}

void detailler_vente(const Panier& panier, const TableArticles& articles, const Libelles& libelles,
                     const ColonneCles& index, const Boutique& boutique, DetailVente& detail) {
  detail.traitement = boutique.cagnotte;
  const int lignes = std::clamp(panier.nbLignes, 0, CAPACITE_PANIER);
  for (int i = 0; i < lignes; ++i) {
    const auto l = static_cast<std::size_t>(i);
    const int reference = panier.reference[l];
    const int article = articles.reference.trouver(reference);
    detail.prix[l] = article >= 0 ? articles.prix[static_cast<std::size_t>(article)] : 0.0f;
    const int rang = index.trouver(reference);
    if (rang >= 0 && static_cast<std::size_t>(rang) < libelles.nom.size()) {
      detail.taux[l] = libelles.taux[static_cast<std::size_t>(rang)];
      detail.nom[l] = libelles.nom[static_cast<std::size_t>(rang)];
    } else {
      detail.taux[l] = boutique.tauxDefaut;
      detail.nom[l] = {};
    }
  }
}

// ---------------------------------------------------------------- writing

namespace {

// The sale's rates, from its lines and amounts; false when an amount is
// beyond what is reckoned.
bool ventiler_vente(const Vente& vente, const Panier& panier, int lignes, Ventilation& v) {
  std::array<LigneMontant, CAPACITE_PANIER> montants{};
  Centimes total = 0;
  Centimes cagnotte = 0;
  for (int i = 0; i < lignes; ++i) {
    const auto l = static_cast<std::size_t>(i);
    montants[l].quantite = panier.quantite[l];
    montants[l].taux = vente.detail->taux[l];
    if (!centimes_affiches(vente.detail->prix[l], montants[l].prixUnitaire)) return false;
  }
  if (!centimes_affiches(vente.prix, total) || !centimes_affiches(vente.deduit, cagnotte)) {
    return false;
  }
  ventiler(montants.data(), lignes, total, cagnotte, vente.detail->traitement, v);
  for (int r = 0; r < v.nbTaux; ++r) {
    if (v.parTaux[static_cast<std::size_t>(r)].ttc > CENTIMES_MAX_VENTILES ||
        v.parTaux[static_cast<std::size_t>(r)].ttc < -CENTIMES_MAX_VENTILES) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool formater_enregistrement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                             const Vente& vente, const Panier& panier, std::string_view precedente,
                             std::string& ligne, Empreinte& empreinte,
                             const ReglagesJournal& reglages) {
  commencer_ligne(ligne, sequence, quand, NOMS_VENTE[static_cast<int>(vente.type)]);
  ajouter_entier(ligne, vente.numeroClient);
  ligne += '\t';
  const int lignes =
      vente.type == TypeVente::Reprise ? 0 : std::clamp(panier.nbLignes, 0, CAPACITE_PANIER);
  if (vente.type == TypeVente::Reprise) {
    ligne += '#';
    ajouter_entier(ligne, vente.venteReprise);
  } else if (lignes == 0) {
    ligne += '-';
  }
  for (int i = 0; i < lignes; ++i) {
    if (i > 0) ligne += ' ';
    ajouter_entier(ligne, panier.reference[static_cast<std::size_t>(i)]);
    ligne += '*';
    ajouter_entier(ligne, panier.quantite[static_cast<std::size_t>(i)]);
  }
  ligne += '\t';
  ajouter_montant(ligne, vente.prix);
  ajouter_montant(ligne, vente.volume);
  ajouter_montant(ligne, vente.poids);
  if (vente.budget > 0.0f) {
    ajouter_montant(ligne, vente.budget);
  } else {
    ligne += "-\t";
  }
  ajouter_montant(ligne, vente.cagnotteInitiale);
  ajouter_montant(ligne, vente.credits);
  ajouter_montant(ligne, vente.deduit);
  ajouter_montant(ligne, vente.cagnotteFinale);

  // Format 2.
  const DetailVente* detail = vente.detail;
  ajouter_champ(ligne, FORMAT_2);
  ajouter_entier(ligne, reglages.poste);
  ligne += '\t';
  ajouter_champ(ligne, DRIVE_VERSION);
  const TraitementCagnotte traitement =
      detail != nullptr ? detail->traitement : TraitementCagnotte::Remise;
  ajouter_champ(ligne, NOMS_TRAITEMENT[static_cast<int>(traitement)]);
  const int liee = vente.type == TypeVente::Reprise      ? vente.venteReprise
                   : vente.type == TypeVente::Correction ? vente.venteCorrigee
                                                         : 0;
  if (liee > 0) {
    ajouter_entier(ligne, liee);
    ligne += '\t';
  } else {
    ligne += "-\t";
  }
  const int detaillees = detail != nullptr ? lignes : 0;
  ajouter_entier(ligne, detaillees);
  ligne += '\t';
  for (int i = 0; i < detaillees; ++i) {
    const auto l = static_cast<std::size_t>(i);
    ajouter_entier(ligne, panier.reference[l]);
    ligne += '\t';
    ajouter_entier(ligne, panier.quantite[l]);
    ligne += '\t';
    ajouter_montant(ligne, detail->prix[l]);
    ajouter_taux(ligne, detail->taux[l]);
    if (detail->nom[l].empty()) {
      ligne += "Article ";
      ajouter_entier(ligne, panier.reference[l]);
    } else {
      ligne += detail->nom[l];
    }
    ligne += '\t';
  }
  // Only what was sold, or taken back, carries VAT.
  Ventilation v;
  const bool taxee = vente.type == TypeVente::Paiement || vente.type == TypeVente::Correction;
  if (taxee && detaillees > 0 && ventiler_vente(vente, panier, detaillees, v)) {
    ajouter_entier(ligne, v.nbTaux);
    ligne += '\t';
    for (int r = 0; r < v.nbTaux; ++r) {
      const TotalTaux& t = v.parTaux[static_cast<std::size_t>(r)];
      ajouter_taux(ligne, t.taux);
      ajouter_centimes(ligne, t.ht);
      ajouter_centimes(ligne, t.tva);
      ajouter_centimes(ligne, t.ttc);
    }
  } else {
    ligne += "0\t";
  }
  if (!sceller(calcul, ligne, precedente, empreinte)) return false;
  ligne += '\n';
  return true;
}

bool formater_cloture(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                      const Cloture& cloture, std::string_view precedente, CleSignature* cle,
                      std::string& ligne, Empreinte& empreinte) {
  commencer_ligne(ligne, sequence, quand, NOMS_CLOTURE[static_cast<int>(cloture.periode)]);
  ligne += cloture.nom;
  ligne += '\t';
  ajouter_entier(ligne, cloture.sommes.paiements);
  ligne += '\t';
  ajouter_entier(ligne, cloture.sommes.refus);
  ligne += '\t';
  ajouter_total(ligne, cloture.sommes.chiffre);
  ajouter_total(ligne, cloture.sommes.credits);
  ajouter_total(ligne, cloture.sommes.deduit);
  ajouter_total(ligne, cloture.grandTotal);
  ajouter_champ(ligne, FORMAT_2);
  ajouter_entier(ligne, cloture.sommes.corrections);
  ligne += '\t';
  ajouter_total(ligne, cloture.sommes.montantCorrections);
  ajouter_taux(ligne, cloture.sommes.parTaux);
  ajouter_taux(ligne, cloture.grandParTaux);
  if (!sceller(calcul, ligne, precedente, empreinte)) return false;
  if (cle != nullptr) {
    std::string signature;
    if (!cle->signer(std::string_view(empreinte.data(), empreinte.size()), signature)) {
      return false;
    }
    ligne += '\t';
    ligne += signature;
  }
  ligne += '\n';
  return true;
}

// ---------------------------------------------------------------- reading back

const char* texte_alteration(Alteration alteration) {
  switch (alteration) {
    case Alteration::Aucune: return "";
    case Alteration::LigneIncomplete: return "ligne incomplète";
    case Alteration::NombreDeChamps: return "nombre de champs";
    case Alteration::Sequence: return "numéro de séquence";
    case Alteration::EmpreintePrecedente: return "empreinte précédente";
    case Alteration::Empreinte: return "empreinte";
    case Alteration::Champ: return "champ illisible";
    case Alteration::Cloture: return "clôture différente des ventes qu'elle clôt";
    case Alteration::GrandTotal: return "grand total";
    case Alteration::Signature: return "signature invalide";
    case Alteration::NonSignee: return "clôture non signée après une clôture signée";
    case Alteration::ClotureManquante: return "clôture manquante";
    case Alteration::DateAnterieure: return "date antérieure à celle de l'enregistrement précédent";
    case Alteration::NonCouvert:
      return "enregistrement non signé après un enregistrement signé, sans SIGNATURE_ABSENTE";
    case Alteration::AbsenceFausse:
      return "SIGNATURE_ABSENTE autre que les enregistrements non signés avant elle";
  }
  return "";
}

bool ChampsSuivants::suivant(std::string_view& champ) {
  if (fini_) return false;
  const std::size_t tab = reste_.find('\t');
  champ = reste_.substr(0, tab);
  if (tab == std::string_view::npos) {
    fini_ = true;
  } else {
    reste_.remove_prefix(tab + 1);
  }
  return true;
}

namespace {

// The offset in `ligne` where the field `k` fields after the one starting
// at `debut` starts; npos when the line ends before.
std::size_t avancer(std::string_view ligne, std::size_t debut, long long k) {
  for (; k > 0; --k) {
    const std::size_t tab = ligne.find('\t', debut);
    if (tab == std::string_view::npos) return tab;
    debut = tab + 1;
  }
  return debut;
}

// From `debut`, a count (0 to `maximum`) then that many groups of `largeur`
// fields: their text in `texte`; `debut` moves past them.
bool groupes(std::string_view ligne, std::size_t& debut, int maximum, int largeur, int& nombre,
             std::string_view& texte) {
  const std::size_t fin = ligne.find('\t', debut);
  if (fin == std::string_view::npos || !lire_entier(ligne.substr(debut, fin - debut), nombre) ||
      nombre < 0 || nombre > maximum) {
    return false;
  }
  const std::size_t apres = avancer(ligne, fin + 1, static_cast<long long>(nombre) * largeur);
  if (apres == std::string_view::npos) return false;
  texte = nombre == 0 ? std::string_view() : ligne.substr(fin + 1, apres - 1 - (fin + 1));
  debut = apres;
  return true;
}

}  // namespace

bool disposer(std::string_view ligne, ChampsFixes& c, Disposition& d) {
  const int n = decouper(ligne, c.data(), CHAMPS_MAX);
  d.nombreChamps = n;
  d.absente = n >= 3 && c[2] == NOM_SIGNATURE_ABSENTE;
  if (d.absente) {
    if (n != CHAMPS_ABSENCE && n != CHAMPS_ABSENCE + 1) return false;
    d.format = 2;
    d.precedente = c[CHAMPS_ABSENCE - 2];
    d.empreinte = c[CHAMPS_ABSENCE - 1];
    d.signee = n == CHAMPS_ABSENCE + 1;
    d.signature = d.signee ? c[CHAMPS_ABSENCE] : std::string_view();
    d.corps = static_cast<std::size_t>(d.precedente.data() - ligne.data());
    return true;
  }
  d.cloture = n >= 3 && c[2].starts_with("CLOTURE_");
  // The format first: format 1 has its previous digest where format 2 says "v2".
  const int iFormat = d.cloture ? CHAMPS_CLOTURE - 2 : CHAMPS_JOURNAL - 2;
  d.format = n > iFormat && c[static_cast<std::size_t>(iFormat)] == FORMAT_2 ? 2 : 1;
  if (d.format == 1) {
    if (d.cloture ? (n != CHAMPS_CLOTURE && n != CHAMPS_CLOTURE + 1) : n != CHAMPS_JOURNAL) {
      return false;
    }
    d.precedente = c[static_cast<std::size_t>(iFormat)];
    d.empreinte = c[static_cast<std::size_t>(iFormat) + 1];
    d.signee = d.cloture && n == CHAMPS_CLOTURE + 1;
    d.signature = d.signee ? c[CHAMPS_CLOTURE] : std::string_view();
  } else {
    const int fixes = d.cloture ? FIXES_CLOTURE_2 : FIXES_VENTE_2;
    if (n < fixes + 2) return false;
    auto debut =
        static_cast<std::size_t>(c[static_cast<std::size_t>(fixes) - 1].data() - ligne.data());
    const bool lu = d.cloture
                        ? groupes(ligne, debut, TAUX_DISTINCTS, 4, d.nbTaux, d.taux) &&
                              groupes(ligne, debut, TAUX_DISTINCTS, 4, d.nbGrandsTaux, d.grandsTaux)
                        : groupes(ligne, debut, CAPACITE_PANIER, 5, d.nbLignes, d.lignes) &&
                              groupes(ligne, debut, CAPACITE_PANIER, 4, d.nbTaux, d.taux);
    if (!lu) return false;
    // The count fields, the groups, the two digests.
    const long long attendus = fixes + 2 +
                               (d.cloture ? 4LL * d.nbTaux + 1 + 4LL * d.nbGrandsTaux
                                          : 5LL * d.nbLignes + 1 + 4LL * d.nbTaux);
    // A signature may follow the digest, of a sale as of a closure.
    if (n != attendus && n != attendus + 1) return false;
    const std::string_view reste = ligne.substr(debut);
    const std::size_t tab = reste.find('\t');
    d.precedente = reste.substr(0, tab);
    const std::string_view apres = reste.substr(tab + 1);
    const std::size_t tab2 = apres.find('\t');
    d.empreinte = apres.substr(0, tab2);
    d.signee = tab2 != std::string_view::npos;
    d.signature = d.signee ? apres.substr(tab2 + 1) : std::string_view();
  }
  d.corps = static_cast<std::size_t>(d.precedente.data() - ligne.data());
  return true;
}

Alteration VerificationJournal::lire(std::string_view ligne, Enregistrement& e) {
  Disposition d;
  const bool disposee = disposer(ligne, e.champs, d);
  e.nombreChamps = d.nombreChamps;
  e.cloture = d.cloture;
  e.absente = d.absente;
  e.format = d.format;
  if (!disposee) return Alteration::NombreDeChamps;
  const auto& c = e.champs;
  if (!lire_entier(c[0], e.sequence) || e.sequence != nombre_ + 1) return Alteration::Sequence;
  const std::string_view precedente(precedente_.data(), precedente_.size());
  if (d.precedente != precedente) return Alteration::EmpreintePrecedente;
  // The digest covers the line up to and with the tab before the previous digest.
  Empreinte calculee{};
  e.precedente = d.precedente;
  e.empreinte = d.empreinte;
  e.signature = d.signature;
  e.signee = d.signee;
  e.lignes = d.lignes;
  e.nbLignes = d.nbLignes;
  e.taux = d.taux;
  e.nbTaux = d.nbTaux;
  if (!calcul_.calculer(precedente, ligne.substr(0, d.corps), calculee) ||
      e.empreinte != std::string_view(calculee.data(), calculee.size())) {
    return Alteration::Empreinte;
  }
  // A sound digest over fields the program never writes: say so rather than
  // sum what cannot be read.
  std::time_t quand = 0;
  if (!lire_date_iso(c[1], quand)) return Alteration::Champ;
  e.jour = c[1].substr(0, 10);
  Alteration a = e.absente ? lire_absence(e) : e.cloture ? lire_cloture(e, d) : lire_vente(e);
  if (a == Alteration::Aucune) a = lire_signature(e, d);
  if (a != Alteration::Aucune) return a;
  if (gardees_ != nullptr && e.sequence > garderApres_ && gardees_->size() <= RATTRAPAGE_MAX) {
    // The record as the service examines it: without its signature.
    gardees_->emplace_back(ligne.substr(
        0, static_cast<std::size_t>(d.empreinte.data() + d.empreinte.size() - ligne.data())));
  }
  precedente_ = calculee;
  ++nombre_;
  return Alteration::Aucune;
}

Alteration VerificationJournal::lire_absence(Enregistrement& e) {
  const auto& c = e.champs;
  TrouSignature& t = e.trou;
  if (!lire_entier(c[3], t.premier) || !lire_entier(c[4], t.dernier) || t.premier < 1 ||
      t.dernier < t.premier || t.dernier >= e.sequence || !empreinte_lisible(c[5]) ||
      !empreinte_lisible(c[6])) {
    return Alteration::Champ;
  }
  std::copy(c[5].begin(), c[5].end(), t.empreintePremier.begin());
  std::copy(c[6].begin(), c[6].end(), t.empreinteDernier.begin());
  return Alteration::Aucune;
}

Alteration VerificationJournal::lire_signature(Enregistrement& e, const Disposition& d) {
  if (!e.signee) {
    // A SIGNATURE_ABSENTE is only ever written signed.
    if (e.absente) return Alteration::Champ;
    if (partielle_ || !signatureVue_) return Alteration::Aucune;
    // Sales were written unsigned beside signed closures until every record
    // was signed: the rule holds from the first signed sale on, and for a
    // closure (written unsigned only when the signer failed) from the first
    // signed closure on. Unsigned records after it join its stretch.
    if (!e.cloture && !toutSigne_ && trou_.premier == 0) return Alteration::Aucune;
    if (e.cloture && clotureDuTrou_ == 0) clotureDuTrou_ = e.sequence;
    if (trou_.premier == 0) {
      trou_.premier = e.sequence;
      std::copy(d.empreinte.begin(), d.empreinte.end(), trou_.empreintePremier.begin());
    }
    trou_.dernier = e.sequence;
    std::copy(d.empreinte.begin(), d.empreinte.end(), trou_.empreinteDernier.begin());
    return Alteration::Aucune;
  }
  if (e.signature.size() != TAILLE_SIGNATURE) return Alteration::Champ;
  if (partielle_) return Alteration::Aucune;
  if (cle_ != nullptr) {
    if (!cle_->verifier(e.empreinte, e.signature)) return Alteration::Signature;
    e.signatureVerifiee = true;
  }
  if (e.absente) {
    // It names exactly the unsigned records just before it.
    const TrouSignature& n = e.trou;
    if (trou_.premier == 0 || n.premier != trou_.premier || n.dernier != trou_.dernier ||
        n.empreintePremier != trou_.empreintePremier ||
        n.empreinteDernier != trou_.empreinteDernier) {
      return Alteration::AbsenceFausse;
    }
    trou_ = {};
    clotureDuTrou_ = 0;
    ++trous_;
  } else if (clotureDuTrou_ > 0) {
    // A signed record right after an unsigned closure, with no
    // SIGNATURE_ABSENTE between: its signature was taken off.
    fautif_ = clotureDuTrou_;
    return Alteration::NonSignee;
  } else if (trou_.premier > 0) {
    fautif_ = trou_.premier;
    return Alteration::NonCouvert;
  }
  signatureVue_ = true;
  if (!e.cloture) toutSigne_ = true;
  ++enregistrementsSignes_;
  if (e.cloture) ++signees_;
  return Alteration::Aucune;
}

Alteration VerificationJournal::terminer() {
  if (trou_.premier == 0) return Alteration::Aucune;
  fautif_ = trou_.premier;
  return Alteration::NonCouvert;
}

namespace {

// Format 2's own fields of a sale: the till, the program, the pot's reading,
// the sale named, each line, the rates (into `parTaux`), and that the rates
// add up to what the customer paid besides a pot read as a reduction.
bool vente_format_2_lisible(const Enregistrement& e, int completee, TotauxTaux& parTaux) {
  const auto& c = e.champs;
  int poste = 0;
  if (!lire_entier(c[14], poste) || poste < 1 || poste > POSTE_MAX || c[15].empty()) return false;
  std::size_t t = 0;
  while (t < std::size(NOMS_TRAITEMENT) && c[16] != NOMS_TRAITEMENT[t]) ++t;
  if (t == std::size(NOMS_TRAITEMENT)) return false;
  int liee = 0;
  const bool nomme = c[17] != "-";
  if (nomme && (!lire_entier(c[17], liee) || liee < 1 || liee >= e.sequence)) return false;
  switch (e.typeVente) {
    case TypeVente::Reprise:
      if (liee != completee || e.nbLignes != 0 || e.nbTaux != 0) return false;
      break;
    case TypeVente::Correction:
      if (!nomme) return false;
      break;
    case TypeVente::Paiement: break;
    case TypeVente::Refus:
    case TypeVente::CagnotteNonEnregistree:
      if (e.nbTaux != 0) return false;
      break;
  }
  if (e.typeVente != TypeVente::Reprise && e.typeVente != TypeVente::Correction && nomme) {
    return false;
  }
  ChampsSuivants lignes(e.lignes);
  for (int i = 0; i < e.nbLignes; ++i) {
    std::string_view reference;
    std::string_view quantite;
    std::string_view prix;
    std::string_view taux;
    std::string_view nom;
    int entier = 0;
    Montant m;
    TauxTva tva = 0;
    if (!lignes.suivant(reference) || !lignes.suivant(quantite) || !lignes.suivant(prix) ||
        !lignes.suivant(taux) || !lignes.suivant(nom) || !lire_entier(reference, entier) ||
        !lire_entier(quantite, entier) || !lire_montant(prix, m) || !lire_taux(taux, tva) ||
        nom.empty()) {
      return false;
    }
  }
  if (!lire_totaux_taux(e.taux, e.nbTaux, true, parTaux)) return false;
  if (e.nbTaux == 0) return true;
  Montant prix;
  Montant deduit;
  if (!lire_montant(c[5], prix) || !lire_montant(c[11], deduit) || prix.horsLimites ||
      deduit.horsLimites) {
    return false;
  }
  const Centimes somme =
      std::accumulate(parTaux.taux.begin(), parTaux.taux.end(), Centimes{0},
                      [](Centimes total, const TotalTaux& un) { return total + un.ttc; });
  return somme == prix.centimes - (t == 0 ? deduit.centimes : 0);
}

}  // namespace

Alteration VerificationJournal::lire_vente(Enregistrement& e) {
  const auto& c = e.champs;
  std::size_t t = 0;
  const std::size_t types = e.format == 1 ? TYPES_FORMAT_1 : std::size(NOMS_VENTE);
  while (t < types && c[2] != NOMS_VENTE[t]) ++t;
  if (t == types) return Alteration::Champ;
  e.typeVente = static_cast<TypeVente>(t);
  Montant m;
  int completee = 0;
  const bool panier =
      e.typeVente == TypeVente::Reprise
          ? c[4].starts_with('#') && lire_entier(c[4].substr(1), completee) && completee > 0
          : panier_lisible(c[4]);
  const bool lisible = lire_entier(c[3], e.client) && panier && lire_montant(c[5], e.prix) &&
                       lire_montant(c[6], m) && lire_montant(c[7], m) &&
                       (c[8] == "-" || lire_montant(c[8], m)) && lire_montant(c[9], m) &&
                       lire_montant(c[10], e.credits) && lire_montant(c[11], e.deduit) &&
                       lire_montant(c[12], m);
  if (!lisible) return Alteration::Champ;
  Sommes& s = e.effet;
  if (e.format == 2 && !vente_format_2_lisible(e, completee, s.parTaux)) return Alteration::Champ;
  // Only a payment's and a correction's rates count.
  if (e.typeVente != TypeVente::Paiement && e.typeVente != TypeVente::Correction) {
    s.parTaux = {};
  }

  switch (e.typeVente) {
    case TypeVente::Paiement:
      s.paiements = 1;
      s.chiffre.ajouter(e.prix);
      s.credits.ajouter(e.credits);
      s.deduit.ajouter(e.deduit);
      break;
    case TypeVente::Refus:
      s.refus = 1;
      s.credits.ajouter(e.credits);
      s.deduit.ajouter(e.deduit);
      break;
    case TypeVente::CagnotteNonEnregistree: {
      // The pot did not move: what its sale counted is taken back.
      s.credits.ajouter(e.credits, -1);
      s.deduit.ajouter(e.deduit, -1);
      Sommes abandon;
      abandon.credits.ajouter(e.credits);
      abandon.deduit.ajouter(e.deduit);
      abandons_[e.client] = abandon;
      break;
    }
    case TypeVente::Reprise: {
      // Completes a sale; it moves the pot again only if it had been given up.
      const auto it = abandons_.find(e.client);
      if (it != abandons_.end()) {
        s.credits.ajouter(e.credits);
        s.deduit.ajouter(e.deduit);
        abandons_.erase(it);
      }
      break;
    }
    case TypeVente::Correction:
      // Apart from the revenue; the pot's movements it gives back count.
      s.corrections = 1;
      s.montantCorrections.ajouter(e.prix);
      s.credits.ajouter(e.credits);
      s.deduit.ajouter(e.deduit);
      break;
  }
  en_cours(enCours_[0], e.jour).ajouter(s);
  en_cours(enCours_[1], e.jour.substr(0, 7)).ajouter(s);
  en_cours(enCours_[2], e.jour.substr(0, 4)).ajouter(s);
  grandTotal_.ajouter(s.chiffre);
  return Alteration::Aucune;
}

Alteration VerificationJournal::lire_cloture(Enregistrement& e, const Disposition& d) {
  const auto& c = e.champs;
  Cloture& b = e.bilan;
  int p = 0;
  while (p < NOMBRE_PERIODES && c[2] != NOMS_CLOTURE[p]) ++p;
  if (p == NOMBRE_PERIODES) return Alteration::Champ;
  b.periode = static_cast<Periode>(p);
  b.nom = c[3];
  bool lisible = periode_lisible(b.periode, c[3]) && lire_entier(c[4], b.sommes.paiements) &&
                 lire_entier(c[5], b.sommes.refus) && lire_total(c[6], b.sommes.chiffre) &&
                 lire_total(c[7], b.sommes.credits) && lire_total(c[8], b.sommes.deduit) &&
                 lire_total(c[9], b.grandTotal);
  if (e.format == 2) {
    lisible = lisible && lire_entier(c[11], b.sommes.corrections) && b.sommes.corrections >= 0 &&
              lire_total(c[12], b.sommes.montantCorrections) &&
              lire_totaux_taux(d.taux, d.nbTaux, false, b.sommes.parTaux) &&
              lire_totaux_taux(d.grandsTaux, d.nbGrandsTaux, false, b.grandParTaux);
  }
  if (!lisible) return Alteration::Champ;
  if (partielle_) {
    return e.signature.empty() || e.signature.size() == TAILLE_SIGNATURE ? Alteration::Aucune
                                                                         : Alteration::Champ;
  }
  auto& enCours = enCours_[static_cast<std::size_t>(p)];
  const auto it = enCours.find(c[3]);
  Sommes attendu = it == enCours.end() ? Sommes{} : it->second;
  TotauxTaux cumulTaux = grandsParTaux_[static_cast<std::size_t>(p)];
  cumulTaux.ajouter(attendu.parTaux);
  if (e.format == 1) {
    // Format 1 names neither corrections nor rates: judged on the rest.
    attendu.corrections = 0;
    attendu.montantCorrections = {};
    attendu.parTaux = {};
    cumulTaux = grandsParTaux_[static_cast<std::size_t>(p)];
  }
  if (!(b.sommes == attendu)) return Alteration::Cloture;
  Total cumul = grandsTotaux_[static_cast<std::size_t>(p)];
  cumul.ajouter(attendu.chiffre);
  if (!(b.grandTotal == cumul)) return Alteration::GrandTotal;
  if (e.format == 2 && !(b.grandParTaux == cumulTaux)) return Alteration::GrandTotal;
  // Its signature is read after, as every record's (lire_signature).
  if (it != enCours.end()) enCours.erase(it);
  grandsTotaux_[static_cast<std::size_t>(p)] = cumul;
  grandsParTaux_[static_cast<std::size_t>(p)] = std::move(cumulTaux);
  return Alteration::Aucune;
}

std::vector<Cloture> VerificationJournal::cloturesDues(std::string_view jour) const {
  std::vector<Cloture> dues;
  const std::string_view bornes[NOMBRE_PERIODES] = {jour, jour.substr(0, 7), jour.substr(0, 4)};
  for (std::size_t p = 0; p < NOMBRE_PERIODES; ++p) {
    Total cumul = grandsTotaux_[p];
    TotauxTaux cumulTaux = grandsParTaux_[p];
    for (const auto& [nom, sommes] : enCours_[p]) {
      if (nom >= bornes[p]) break;
      cumul.ajouter(sommes.chiffre);
      cumulTaux.ajouter(sommes.parTaux);
      dues.push_back({static_cast<Periode>(p), nom, sommes, cumul, cumulTaux});
    }
  }
  return dues;
}

bool VerificationJournal::premiereDue(std::string_view jour, Periode& periode,
                                      std::string_view& nom) const {
  const std::string_view bornes[NOMBRE_PERIODES] = {jour, jour.substr(0, 7), jour.substr(0, 4)};
  for (std::size_t p = 0; p < NOMBRE_PERIODES; ++p) {
    if (!enCours_[p].empty() && enCours_[p].begin()->first < bornes[p]) {
      periode = static_cast<Periode>(p);
      nom = enCours_[p].begin()->first;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- appending

bool suite_du_journal(std::string_view derniere, int& sequence, std::string_view& precedente) {
  ChampsFixes c;
  Disposition d;
  if (!disposer(derniere, c, d) || !lire_entier(c[0], sequence) || sequence < 1 ||
      sequence == std::numeric_limits<int>::max() || !empreinte_lisible(d.empreinte)) {
    return false;
  }
  ++sequence;
  precedente = d.empreinte;
  return true;
}

bool enregistrement_sain(std::string_view ligne) {
  ChampsFixes c;
  Disposition d;
  int sequence = 0;
  if (!disposer(ligne, c, d) || !lire_entier(c[0], sequence) || sequence < 1 ||
      !empreinte_lisible(d.precedente) || !empreinte_lisible(d.empreinte)) {
    return false;
  }
  CalculEmpreinte calcul;
  Empreinte calculee{};
  return calcul.calculer(d.precedente, ligne.substr(0, d.corps), calculee) &&
         d.empreinte == std::string_view(calculee.data(), calculee.size());
}

namespace {

// The whole journal read again at most once an append, into
// `verification`, through `lire`.
struct RelectureUnique {
  explicit RelectureUnique(const RelireJournal& relire)
      : lire([this, &relire] {
          if (!relu) sain = relire(verification);
          relu = true;
          return sain;
        }) {}
  RelectureUnique(const RelectureUnique&) = delete;
  RelectureUnique& operator=(const RelectureUnique&) = delete;
  VerificationJournal verification;
  bool relu = false;
  bool sain = false;
  std::function<bool()> lire;
};

// Appends to `ajout` the closures a record at `quand` owes when the last
// record's day is `jourDernier`: those of the earlier days, months and years
// not closed yet, from the whole journal read again through `relire` (none
// when it does not verify: its report says why), chained from `sequence`
// and `precedente`, which move past them. Each is signed when it can be,
// else written unsigned like a sale (`nonSignees` then true), for the next
// append that can sign to name in a SIGNATURE_ABSENTE: a closure that
// waited would leave its day unclosed once a later day's sale is written.
// False when a digest cannot be made.
bool ecrire_clotures_dues(SignatureAjout& signature, std::string_view jourDernier,
                          std::time_t quand, const std::function<bool()>& relire,
                          const VerificationJournal& verification, int& sequence,
                          std::string& precedente, AjoutJournal& ajout, bool& nonSignees) {
  nonSignees = false;
  const std::string jour = date_iso(quand).substr(0, 10);
  if (jourDernier >= jour) return true;
  const std::vector<Cloture> dues =
      relire() ? verification.cloturesDues(jour) : std::vector<Cloture>{};
  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  for (const Cloture& cloture : dues) {
    if (!formater_cloture(calcul, sequence, quand, cloture, precedente, nullptr, ligne,
                          empreinte)) {
      return false;
    }
    if (!signature.signer(ligne, empreinte)) nonSignees = true;
    ++sequence;
    ajout.lignes += ligne;
    ++ajout.nombre;
    precedente.assign(empreinte.data(), empreinte.size());
  }
  return true;
}

// The sequence, the previous digest, the time and the day of the record
// that follows `derniere` (empty for none); false, errno EINVAL, when it is
// no record to chain to or leaves no room for a day's closures and a sale.
bool suite_pour_ajout(std::string_view derniere, int& sequence, std::string& precedente,
                      std::time_t& dernier, bool& aDernier, std::string_view& jourDernier) {
  sequence = 1;
  precedente = EMPREINTE_INITIALE;
  dernier = 0;
  aDernier = false;
  jourDernier = {};
  if (derniere.empty()) return true;
  std::string_view suite;
  if (!suite_du_journal(derniere, sequence, suite) ||
      sequence > std::numeric_limits<int>::max() - 16) {
    errno = EINVAL;
    return false;
  }
  precedente = suite;
  const std::string_view date = derniere.substr(derniere.find('\t') + 1, LONGUEUR_DATE_ISO);
  aDernier = lire_date_iso(date, dernier);
  if (aDernier) jourDernier = date.substr(0, 10);
  return true;
}

}  // namespace

bool preparer_ajout(Console& console, std::string_view derniere, std::time_t maintenant,
                    const Vente& vente, const Panier& panier, const ReglagesJournal& reglages,
                    Signeur* signeur, const SuiviHorloge& suivi, const RelireJournal& relire,
                    AjoutJournal& ajout) {
  ajout.lignes.clear();
  ajout.nombre = 0;
  // The chain goes on from the last record; a last line that is not one
  // is left for the shop to look at, not written after. A sequence with
  // no room left for a day's closures and a sale is left so too.
  int sequence = 1;
  std::string precedente;
  std::time_t dernier = 0;
  bool aDernier = false;
  std::string_view jourDernier;
  if (!suite_pour_ajout(derniere, sequence, precedente, dernier, aDernier, jourDernier)) {
    return false;
  }

  // Times never go back, and never outside what a record can hold.
  std::time_t quand = maintenant;
  if (!date_acceptee(quand)) {
    console.ecrireErreur(
        "\033[31mERREUR : L'horloge donne une date hors des années 1970 à 9999 : la vente est "
        "datée du dernier enregistrement.\033[0m\n");
    quand = aDernier ? dernier : PREMIER_INSTANT_ACCEPTE;
  } else if (aDernier && quand < dernier) {
    if (!suivi.reculNote) ajout.evenements.push_back(evenement_horloge_reculee(quand, dernier));
    quand = dernier;
  }
  ajout.quand = quand;

  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  RelectureUnique relecture(relire);
  VerificationJournal& verification = relecture.verification;
  const std::function<bool()>& relire_une_fois = relecture.lire;
  SignatureAjout signature(console, signeur);
  if (!signature.commencer(derniere, quand, relire_une_fois, verification, sequence, precedente,
                           ajout)) {
    return false;
  }
  bool cloturesNonSignees = false;
  if (aDernier &&
      !ecrire_clotures_dues(signature, jourDernier, quand, relire_une_fois, verification, sequence,
                            precedente, ajout, cloturesNonSignees)) {
    return false;
  }
  if (!formater_enregistrement(calcul, sequence, quand, vente, panier, precedente, ligne, empreinte,
                               reglages)) {
    return false;
  }
  // Never a sale refused for its signature: unsigned, a later append names it.
  if (!signature.signer(ligne, empreinte) && signeur != nullptr) {
    signature.dire(cloturesNonSignees ? SignatureAjout::NonSigne::CloturesEtVente
                                      : SignatureAjout::NonSigne::Vente,
                   ajout);
  }
  ajout.lignes += ligne;
  ++ajout.nombre;
  return true;
}

bool preparer_clotures(Console& console, std::string_view derniere, std::time_t maintenant,
                       Signeur* signeur, const RelireJournal& relire, AjoutJournal& ajout) {
  ajout.lignes.clear();
  ajout.nombre = 0;
  int sequence = 1;
  std::string precedente;
  std::time_t dernier = 0;
  bool aDernier = false;
  std::string_view jourDernier;
  if (!suite_pour_ajout(derniere, sequence, precedente, dernier, aDernier, jourDernier)) {
    return false;
  }
  // A clock put back or out of range closes nothing: the next sale, dated
  // by the last record, says so.
  if (!aDernier || !date_acceptee(maintenant) || maintenant < dernier) return true;
  ajout.quand = maintenant;
  RelectureUnique relecture(relire);
  VerificationJournal& verification = relecture.verification;
  const std::function<bool()>& relire_une_fois = relecture.lire;
  SignatureAjout signature(console, signeur);
  if (!signature.commencer(derniere, maintenant, relire_une_fois, verification, sequence,
                           precedente, ajout)) {
    return false;
  }
  bool nonSignees = false;
  if (!ecrire_clotures_dues(signature, jourDernier, maintenant, relire_une_fois, verification,
                            sequence, precedente, ajout, nonSignees)) {
    return false;
  }
  if (nonSignees && signeur != nullptr) signature.dire(SignatureAjout::NonSigne::Clotures, ajout);
  return true;
}

bool relire_journal_fichier(VerificationJournal& verification) {
  return relire_chaine(CHEMIN_JOURNAL, [&](std::string_view ligne) {
    Enregistrement e;
    return verification.lire(ligne, e) == Alteration::Aucune;
  });
}

bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier, std::time_t quand,
                   Attendre attendre, SuiviHorloge* suivi, const ReglagesJournal& reglages) {
  return ajouter_vente(
      console, vente, panier, [quand] { return quand; }, attendre, suivi, reglages);
}

bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier,
                   const std::function<std::time_t()>& maintenant, Attendre attendre,
                   SuiviHorloge* suivi, const ReglagesJournal& reglages) {
  // Without a session's, one for this record and its events.
  SuiviHorloge seul{};
  SuiviHorloge& horloge = suivi != nullptr ? *suivi : seul;
  AjoutChaine fichier;
  if (!fichier.ouvrir(console, CHEMIN_JOURNAL, CHEMIN_JOURNAL_PARTIEL, attendre,
                      enregistrement_sain)) {
    return false;
  }
  AjoutJournal ajout;
  if (fichier.deplaces() > 0) {
    ajout.evenements.push_back({TypeEvenement::LigneIncompleteDeplacee, CHEMIN_JOURNAL,
                                std::to_string(fichier.deplaces()) + " octets",
                                CHEMIN_JOURNAL_PARTIEL});
  }
  const std::unique_ptr<Signeur> signeur = choisir_signeur(reglages.cle, reglages.signataire);
  // The time under the lock: the records' order is time's.
  if (!preparer_ajout(console, fichier.derniere(), maintenant(), vente, panier, reglages,
                      signeur.get(), horloge, relire_journal_fichier, ajout)) {
    return false;
  }
  // One write of all the lines: a crash leaves them whole or an unfinished
  // last one, which the next append moves aside.
  if (!fichier.ecrire(ajout.lignes)) return false;
  if (!ajout.evenements.empty()) {
    ajouter_evenements(console, ajout.evenements, ajout.quand, attendre, &horloge, reglages);
  }
  return true;
}
