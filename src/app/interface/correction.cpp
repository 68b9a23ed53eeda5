// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/correction.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/console/console.h"
#include "app/core_logic/correction.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/recu.h"
#include "app/interface/interface_resp.h"
#include "app/stockage/stockage.h"

namespace {

// A record's kind: its third field.
std::string_view genre(std::string_view ligne) {
  // Drops two fields and their tabs: "12", "x", "PAIEMENT", "y" joined by tabs leaves "PAIEMENT",
  // a tab and "y", which the last cut ends at the tab. A line of fewer than three fields gives an
  // empty kind, which matches none of the kinds looked for.
  for (int i = 0; i < 2; ++i) {
    const std::size_t tab = ligne.find('\t');
    if (tab == std::string_view::npos) return {};
    ligne.remove_prefix(tab + 1);
  }
  return ligne.substr(0, ligne.find('\t'));
}

// Reads the first field digit by digit: "128" goes through 1, 12 and 128. A field that is empty or
// holds anything but digits gives 0.
int sequence(std::string_view ligne) {
  int n = 0;
  for (const char c : ligne.substr(0, ligne.find('\t'))) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// What the journal holds of sale `numero`: the sale itself and how much of
// each reference its corrections took back already.
class LectureVente : public VisiteurJournal {
 public:
  explicit LectureVente(int numero) : numero_(numero) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    if (tropLongue) return true;
    const std::string_view g = genre(texte);
    // `trouve`, `paiement` and `detaillee` are set in steps, so that the caller can tell an
    // unknown number, a record of another kind and a payment without readable lines apart.
    if (sequence(texte) == numero_) {
      trouve = true;
      paiement = g == "PAIEMENT";
      detaillee = paiement && recu_de_ligne(texte, vente);
      return true;
    }
    if (g == "CORRECTION") {
      Recu c;
      if (recu_de_ligne(texte, c) && c.venteCorrigee == numero_) {
        // The journal is read from start to end, so this ends as the latest correction of the
        // sale; corriger_vente relies on it to find the record it has just written.
        derniereCorrection = c.numero;
        // A correction's quantities are negative, so subtracting them adds up a positive total: -2
        // then -1 of one reference leaves 3.
        for (const LigneRecu& l : c.lignes) dejaCorrigee[l.reference] -= l.quantite;
      }
    }
    return true;
  }

  bool trouve = false;
  bool paiement = false;
  bool detaillee = false;
  Recu vente;
  std::map<int, int> dejaCorrigee;  // by reference, positive
  int derniereCorrection = 0;

 private:
  int numero_;
};

Resultat lire(Stockage& stockage, LectureVente& lecture) {
  unsigned long long incomplete = 0;
  return stockage.lireJournal(TypeJournal::Ventes, lecture, incomplete);
}

// Sums are done in whole cents and turned into euros only to be shown or handed to the storage:
// 1250 gives 12.5.
float euros(Centimes c) { return static_cast<float>(static_cast<double>(c) / 100.0); }

constexpr std::string_view REFUS_OUI_NON = "\033[31mERREUR : Répondez 1 (oui) ou 0 (non).\033[0m\n";
constexpr std::string_view REFUS_QUANTITE =
    "\033[31mERREUR : Cette quantité dépasse ce qui reste de la ligne vendue.\033[0m\n";

}  // namespace

int corriger_vente(Console& console, Stockage& stockage, int numero) {
  try {
    // The login comes first, so nothing of the sale is shown before it succeeds.
    if (affichageConnexion(console, stockage) != 0) return 1;
  } catch (const FinDeSaisie&) {
    console.ecrireErreur(MESSAGE_FIN_DE_SAISIE);
    return 1;
  }
  LectureVente lecture(numero);
  const Resultat lu = lire(stockage, lecture);
  // An absent journal goes on to the next test, where it ends as a sale not found.
  if (!lu.ok() && lu.echec != Echec::Absent) {
    signaler(console, lu, Operation::SessionClient);
    return 1;
  }
  if (!lecture.trouve) {
    console.imprimerErreur("drive: vente n°%d introuvable\n", numero);
    return 1;
  }
  if (!lecture.paiement) {
    console.imprimerErreur("drive: l'enregistrement n°%d n'est pas une vente payée\n", numero);
    return 1;
  }
  if (!lecture.detaillee || lecture.vente.lignes.empty()) {
    console.imprimerErreur(
        "drive: la vente n°%d n'a pas de lignes enregistrées ; elle ne peut pas être corrigée\n",
        numero);
    return 1;
  }
  const Recu& vente = lecture.vente;
  const std::size_t n = vente.lignes.size();
  // What each line can still give back: an earlier correction of a
  // reference is taken from its lines in order.
  std::vector<int> deja(n, 0);
  std::map<int, int> aRepartir = lecture.dejaCorrigee;
  int restantTotal = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The entry is used up from line to line, and a reference never corrected starts at 0. With
    // lines of 3 and 2 of one reference and 4 already corrected, `deja` becomes 3 then 1, which
    // leaves 0 and 1 to give back.
    int& reste = aRepartir[vente.lignes[i].reference];
    deja[i] = std::min(reste, vente.lignes[i].quantite);
    reste -= deja[i];
    restantTotal += vente.lignes[i].quantite - deja[i];
  }
  if (restantTotal <= 0) {
    console.imprimerErreur("drive: la vente n°%d est déjà entièrement corrigée\n", numero);
    return 1;
  }

  const Resultat ouverte = stockage.ouvrirSessionClient();
  if (!ouverte.ok()) {
    signaler(console, ouverte, Operation::SessionClient);
    return 1;
  }
  const int client = vente.client;
  // Taken before the pot is read, and needed until it is written: the new balance is worked out
  // from the one read in between.
  const Resultat tenu = stockage.prendreClient(client);
  if (!tenu.ok()) {
    signaler(console, tenu, Operation::ClientEnSession, client);
    return 1;
  }
  // This customer's unfinished checkout or correction first: the pot this
  // correction moves is the one they left, never one from before them.
  TableClients enSuspens;
  if (!annoncerReprises(console, stockage.reprendre(client, enSuspens))) return 1;

  std::vector<int> corrigee(n, 0);
  try {
    console.imprimer("Vente n°%d du client %d :\n", numero, client);
    for (std::size_t i = 0; i < n; ++i) {
      const LigneRecu& l = vente.lignes[i];
      console.imprimer("  %s : %d x %.2f €, %d déjà corrigé(s)\n", l.nom.c_str(), l.quantite,
                       static_cast<double>(euros(l.prixUnitaire)), deja[i]);
    }
    console.ecrire("Corriger toute la vente ? (1 : oui, 0 : non) : ");
    int toute = 0;
    console.lireValide(toute, [](int v) { return v == 0 || v == 1; },
                       {.message = REFUS_OUI_NON,
                        .flux = Flux::Erreur,
                        .purgerAvant = true,
                        .relance = "Corriger toute la vente ? (1 : oui, 0 : non) : "});
    for (std::size_t i = 0; i < n; ++i) {
      const int reste = vente.lignes[i].quantite - deja[i];
      // "The whole sale" means what is left of it, not what was sold; a line with nothing left is
      // not asked about.
      if (toute == 1 || reste == 0) {
        corrigee[i] = reste;
        continue;
      }
      const std::string question = "Quantité à reprendre de " + vente.lignes[i].nom + " (0 à " +
                                   std::to_string(reste) + ") : ";
      console.ecrire(question);
      // The bound is what is left, so repeated corrections can never take back more of a line than
      // was sold.
      console.lireValide(corrigee[i], [reste](int v) { return v >= 0 && v <= reste; },
                         {.message = REFUS_QUANTITE,
                          .flux = Flux::Erreur,
                          .purgerAvant = true,
                          .relance = question});
    }
  } catch (const FinDeSaisie&) {
    // Nothing of this correction has been recorded at this point, so giving up here needs no
    // undoing.
    console.ecrireErreur(MESSAGE_FIN_DE_SAISIE);
    return 1;
  }

  // The counter-entry's lines and amounts.
  std::vector<Centimes> montants(n);
  for (std::size_t i = 0; i < n; ++i) montants[i] = vente.lignes[i].montant;
  // The pot used and the pot credited belong to the whole sale; they are split into one part per
  // line, so that correcting some lines moves only their share.
  const std::vector<Centimes> partsUtilisees = repartir(montants, vente.cagnotteUtilisee);
  const std::vector<Centimes> partsCreditees = repartir(montants, vente.cagnotteCreditee);
  Panier panier;
  DetailVente detail;
  detail.traitement = vente.traitement;
  Centimes montant = 0;
  Centimes rendue = 0;
  Centimes reprise = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (corrigee[i] == 0) continue;
    const LigneRecu& l = vente.lignes[i];
    const auto k = static_cast<std::size_t>(panier.nbLignes++);
    panier.reference[k] = l.reference;
    // Negative in the basket, as LectureVente expects when it adds up earlier corrections; the
    // three totals below stay positive until the Vente is built.
    panier.quantite[k] = -corrigee[i];
    detail.prix[k] = euros(l.prixUnitaire);
    detail.taux[k] = l.taux;
    detail.nom[k] = l.nom;
    // Two articles at 350 cents add 700, recorded further down as -7.00.
    montant += l.prixUnitaire * corrigee[i];
    // Given what was corrected before as well as now, so that the share is the one of this step
    // alone and not of the whole line again.
    rendue += part_reprise(partsUtilisees[i], l.quantite, deja[i], corrigee[i]);
    reprise += part_reprise(partsCreditees[i], l.quantite, deja[i], corrigee[i]);
  }
  // Reached when 0 was answered for each line that still had something to give back.
  if (panier.nbLignes == 0) {
    console.ecrireErreur("Rien à corriger ; rien n'a été modifié.\n");
    return 1;
  }

  // The pot as stored now, under the hold.
  LigneClient stocke;
  // Read from the storage and not from the receipt: the pot may have moved since the sale.
  const Resultat ligneLue = stockage.lireClient(client, stocke);
  if (!ligneLue.ok()) {
    signaler(console, ligneLue, Operation::SessionClient, client);
    return 1;
  }
  Centimes avant = 0;
  if (!centimes_affiches(stocke.cagnotte, avant)) return 1;
  // What the sale took from the pot comes back, what it earned is withdrawn: 500 + 200 - 50 gives
  // 650.
  const Centimes apres = avant + rendue - reprise;
  // Happens when the credit earned has been spent since: 30 in the pot, nothing to return and 50
  // to withdraw would give -20.
  if (apres < 0) {
    console.imprimerErreur(
        "\033[31mERREUR : La correction rendrait la cagnotte du client %d négative ; rien n'a été "
        "modifié.\033[0m\n",
        client);
    return 1;
  }
  // Amount, credit and deduction carry the opposite sign of a sale's, while the two balances are
  // plain values. `detail` is passed by address and must live until encaisser returns.
  const Vente correction{.type = TypeVente::Correction,
                         .numeroClient = client,
                         .prix = euros(-montant),
                         .cagnotteInitiale = stocke.cagnotte,
                         .credits = euros(-reprise),
                         .deduit = euros(-rendue),
                         .cagnotteFinale = euros(apres),
                         .venteCorrigee = numero,
                         .detail = &detail};
  Encaissement etat;
  stockage.encaisser(correction, panier, etat);
  // Only a correction missing from the journal is refused here. A pot that could not be written is
  // handled further down, because the correction then stands.
  if (!etat.vente.ok() || etat.cagnotteChangee) {
    console.ecrireErreur(
        "\033[31mERREUR : La correction n'a pas pu être enregistrée ; rien n'a été "
        "modifié.\033[0m\n");
    return 1;
  }
  LectureVente relue(numero);
  (void)lire(stockage, relue);
  // The number comes from reading the journal again: the latest correction of this sale is taken
  // as the one just recorded.
  const int enregistrement = relue.derniereCorrection;
  // The events log tells the correction beside the manager's other acts.
  stockage.ajouterEvenements(
      {{TypeEvenement::CorrectionEnregistree, "vente " + std::to_string(numero), "-",
        "enregistrement " + std::to_string(enregistrement) + " montant " +
            texte_centimes(-montant) + " client " + std::to_string(client) + " cagnotte " +
            texte_centimes(avant) + " à " + texte_centimes(apres)}},
      stockage.horloge().maintenant());
  // Tested after the event is logged, as the correction is in the journal whatever became of the
  // pot. The message gives both balances so that the manager knows what the pot should hold.
  if (!etat.cagnotte.ok()) {
    console.imprimerErreur(
        "\033[31mERREUR : La correction est enregistrée (ticket n° %d), mais la cagnotte du "
        "client %d n'a pas pu l'être : elle doit passer de %.2f € à %.2f €.\033[0m\n",
        enregistrement, client, static_cast<double>(euros(avant)),
        static_cast<double>(euros(apres)));
    return 1;
  }
  console.imprimer("Correction enregistrée : ticket n° %d (drive --ticket=%d).\n", enregistrement,
                   enregistrement);
  console.imprimer("Cagnotte du client %d : %.2f € (avant : %.2f €).\n", client,
                   static_cast<double>(euros(apres)), static_cast<double>(euros(avant)));
  return 0;
}
