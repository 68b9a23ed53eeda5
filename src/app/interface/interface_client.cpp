// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/interface_client.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "app/console/console.h"
#include "app/console/motif.h"
#include "app/core_logic/argent.h"
#include "app/core_logic/caisse.h"
#include "app/interface/interface_resp.h"
#include "app/stockage/controle_cagnotte.h"
#include "app/stockage/stockage.h"

namespace {

constexpr const char* ERREUR_NUMERO =
    "\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m ";
// Runs a customer's visit from identification to checkout. global_client loads the tables, holds
// the customer, completes pending checkouts, then loops on the menu and hands the same cart,
// tables and session to the screens. Cart edits move the credits in the in-memory pot at once, but
// this visit's cart and pot go to the storage only at choice 9. There quitter_application settles
// the payment, decrire_vente turns the outcome into a record and enregistrer_passage stores it.
// The summary and the checkout both total through cumuler_ligne, so their amounts and warnings
// agree.
constexpr const char* ERREUR_OUI_NON =
    "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ";
constexpr const char* ERREUR_PAS_DANS_PANIER =
    "\033[31mERREUR : Article non trouvé dans le panier. Veuillez entrer une référence valide :\033[0m ";
constexpr const char* ERREUR_JOURNAL =
    "\033[31mERREUR : Le journal des ventes n'a pas pu être écrit.\033[0m\n";
constexpr const char* INVITE_DEDUCTION = "Entrez le montant à déduire de votre cagnotte : ";
constexpr const char* QUESTION_REESSAI = "Réessayer l'enregistrement ? (1 pour Oui, 0 pour Non) : ";
constexpr const char* QUESTION_DEDUCTION =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";

// The cart's running totals and the warnings gathered line by line.
struct Bilan {
  float poids = 0.0f;
  float volume = 0.0f;
  float prix = 0.0f;
  // Always zero-terminated: at most 199 bytes of whole warnings.
  std::array<char, 200> alertes{};
  // Bytes used in `alertes` without the terminator, which is also where the next warning is
  // written; 0 means that no warning was kept.
  std::size_t longueur = 0;
};

// Appends the warning `T` with `exces` only when it fits whole, so the text
// never ends in the middle of one; a later, shorter warning may still fit.
template <motif::Texte T>
void ajouter_alerte(Bilan& bilan, float exces) {
  using Ligne = motif::Ligne<T>;
  std::array<char, Ligne::place(0.0f)> ligne;
  // ecrire gives the position after the last character written, so the difference is the length of
  // the text.
  const auto taille = static_cast<std::size_t>(Ligne::ecrire(ligne.data(), exces) - ligne.data());
  // One byte stays reserved for the terminator: with 150 bytes held, a warning of 49 bytes fits
  // and one of 50 is dropped whole.
  if (bilan.longueur + taille > bilan.alertes.size() - 1) return;
  std::memcpy(bilan.alertes.data() + bilan.longueur, ligne.data(), taille);
  bilan.longueur += taille;
  // The copy has overwritten the previous terminator, so a new one is needed after each warning.
  bilan.alertes[bilan.longueur] = '\0';
}

// Adds one cart line to the totals, then checks the totals so far against the
// limits, in the order load, volume, budget; a limit is over only by a cent
// or more, so no warning ever reads "de 0.00".
// Built twice, the processor choosing at start: where it has the fused
// multiply-add, fmaf is one instruction instead of a call (the same
// result: both round once).
[[gnu::target_clones("fma", "default")]] void cumuler_ligne(Bilan& bilan,
                                                            const TableArticles& articles,
                                                            int article, int quantite,
                                                            float volumeVehicule, float chargeMax,
                                                            float budget) {
  const auto q = static_cast<float>(quantite);
  bilan.poids = std::fmaf(articles.poids[article], q, bilan.poids);
  bilan.volume = std::fmaf(articles.volume[article], q, bilan.volume);
  bilan.prix = std::fmaf(articles.prix[article], q, bilan.prix);

  if (depasse_limite(bilan.poids, chargeMax)) {
    ajouter_alerte<"Dépassement de la charge autorisée de %.2f kg.\n">(bilan,
                                                                       bilan.poids - chargeMax);
  }
  if (depasse_limite(bilan.volume, volumeVehicule)) {
    ajouter_alerte<"Dépassement du volume autorisé de %.2f litres.\n">(
        bilan, bilan.volume - volumeVehicule);
  }
  if (budget > 0.0f && depasse_limite(bilan.prix, budget)) {
    ajouter_alerte<"Dépassement du budget autorisé de %.2f euros.\n">(bilan, bilan.prix - budget);
  }
}

// Reads a number with verifInt until it stands among the first `nb` entries
// of `colonne` (a table's key column or the cart's), printing `erreur` at
// each miss; gives the number and its row.
template <class Colonne>
int lire_cle_connue(Console& console, const Colonne& colonne, int nb, std::string_view erreur,
                    int& cle) {
  verifInt(console, cle);
  int ligne = trouver_index_article(cle, colonne, nb);
  // Only a known key ends this loop, so callers must rule out an empty column first; otherwise
  // each number would be refused until the input ends.
  while (ligne == -1) {
    console.ecrireErreur(erreur);
    verifInt(console, cle);
    ligne = trouver_index_article(cle, colonne, nb);
  }
  return ligne;
}

// An empty cart has no line to name: say so instead of asking for ever.
bool signaler_panier_vide(Console& console, const Panier& panier) {
  if (panier.nbLignes > 0) return true;
  console.ecrireErreur("\033[31mERREUR : Le panier est vide.\033[0m\n");
  return false;
}

// The caller prints the question beforehand; a wrong answer brings only the error text, which
// serves as the new prompt. The result is 1 for yes or 0 for no.
int lire_oui_non(Console& console) {
  int reponse = 0;
  console.lireValide(reponse, [](int v) { return v == 0 || v == 1; },
                     {.message = ERREUR_OUI_NON, .flux = Flux::Erreur, .purgerAvant = true});
  return reponse;
}

}  // namespace

// ---------------------------------------------------------------- session

void demander_numero_client(Console& console, const TableClients& clients, SessionClient& session) {
  console.ecrire("Veuillez saisir votre numéro de client : ");
  lire_cle_connue(console, clients.numero, clients.nbClients, ERREUR_NUMERO, session.numeroClient);
}

void configurer_session_client(Console& console, const TableClients& clients,
                               SessionClient& session) {
  // global_client calls these two steps separately, because it has to hold the customer and
  // complete pending checkouts between them.
  demander_numero_client(console, clients, session);
  configurer_limites(console, session);
}

void configurer_limites(Console& console, SessionClient& session) {
  console.ecrire("Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ");
  // Answering no leaves session.budget untouched; the later checks apply a budget only when it is
  // above zero.
  if (lire_oui_non(console) == 1) {
    console.ecrire("Entrez le budget à ne pas dépasser : ");
    double budget = 0.0;
    // "> 0" also turns a not-a-number value away.
    console.lireValide(
        budget, [](double v) { return v > 0.0; },
        {.message = "\033[31mERREUR : Veuillez entrer un budget valide (nombre positif) :\033[0m ",
         .flux = Flux::Erreur,
         .purgerAvant = true});
    session.budget = budget;
  }

  console.ecrire("Veuillez saisir la taille disponible du véhicule (en litres) : ");
  verifFloat(console, session.volumeVehicule);
  console.ecrire("Veuillez saisir la charge maximale autorisée (en kg) : ");
  verifFloat(console, session.chargeMax);
}

void affiche_client(Console& console) {
  static constexpr std::string_view MENU =
      "\n"
      "+-------------+\n"
      "|| Bonjour ! ||\n"
      "+-------------+\n"
      "\n"
      "+----------------------------------------------------------------+\n"
      "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
      "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
      "||\t2 : Afficher les articles disponibles.\t\t\t||\n"
      "||\t3 : Ajouter un article au panier.   \t\t\t||\n"
      "||\t4 : Supprimer un article du panier. \t\t\t||\n"
      "||\t5 : Modifier la quantité d'un article du panier. \t||\n"
      "||\t6 : Réinitialiser le panier.\t\t\t\t||\n"
      "||\t9 : Quitter.\t\t\t\t\t\t||\n"
      "+----------------------------------------------------------------+\n";
  console.ecrire(MENU);
}

void menu_client(Console& console, int& choix) {
  affiche_client(console);
  console.ecrire("Vous choisissez: ");
  // 0 is accepted although the menu does not list it; global_client then does nothing and shows
  // the menu again. 7 and 8 are refused.
  console.lireValide(choix, [](int v) { return (v >= 0 && v <= 6) || v == 9; },
                     {.message = "\033[31mERREUR : Veuillez entrer un choix valide :\033[0m ",
                      .flux = Flux::Erreur,
                      .purgerAvant = true});
}

namespace {

// What the sales journal keeps of a checkout: a refused cart keeps no credit.
Vente decrire_vente(const Paiement& issue, int numeroClient, float budget, float cagnotteInitiale,
                    float avant, float apres) {
  return {.type = issue.effectue ? TypeVente::Paiement : TypeVente::Refus,
          .numeroClient = numeroClient,
          .prix = issue.prix,
          .volume = issue.volume,
          .poids = issue.poids,
          .budget = budget,
          .cagnotteInitiale = cagnotteInitiale,
          .credits = credits_conserves(issue.effectue, avant, cagnotteInitiale),
          .deduit = issue.deduit,
          .cagnotteFinale = apres};
}

// Saves the checkout: its record, then the pot; after each failure of the
// pot the customer may try again. Gives whether the journal was written.
bool enregistrer_passage(Console& console, Stockage& stockage, const Vente& vente,
                         const Panier& panier) {
  // The record goes first, its failure told at once, before what the pot's
  // save prints; a journal that cannot be written holds no customer's money
  // back.
  Encaissement etat;
  bool journalEcrit = true;
  const auto signalerJournal = [&] {
    if (journalEcrit && etat.venteTentee && !etat.vente.ok()) {
      console.ecrireErreur(ERREUR_JOURNAL);
      journalEcrit = false;
    }
  };
  // The pot stored now cannot pay the deduction: nothing is recorded, and
  // the visit ends there.
  const auto cagnotteChangee = [&] {
    if (!etat.cagnotteChangee) return false;
    console.imprimerErreur(
        "\033[31mERREUR : La cagnotte du client %d a changé sur un autre poste ; la vente n'est "
        "pas enregistrée.\033[0m\n",
        vente.numeroClient);
    return true;
  };
  stockage.inscrire(vente, panier, etat);
  signalerJournal();
  stockage.encaisser(vente, panier, etat);
  signalerJournal();
  if (cagnotteChangee()) return journalEcrit;
  while (!etat.cagnotte.ok()) {
    if (etat.cagnotte.echec == Echec::Absent) {
      // Edited away meanwhile: there is no row to try again.
      console.imprimerErreur(
          "\033[31mERREUR : Le client %d n'est plus dans le registre ; sa cagnotte n'a pas pu "
          "être enregistrée.\033[0m\n",
          vente.numeroClient);
      break;
    }
    signaler(console, etat.cagnotte, Operation::Registre);
    console.ecrireErreur("\033[31mERREUR : La cagnotte n'a pas pu être enregistrée.\033[0m\n");
    console.ecrire(QUESTION_REESSAI);
    if (lire_oui_non(console) == 0) {
      // Giving up is recorded too.
      if (!stockage.renoncer(vente, panier).ok() && journalEcrit) {
        console.ecrireErreur(ERREUR_JOURNAL);
        journalEcrit = false;
      }
      break;
    }
    stockage.encaisser(vente, panier, etat);
    if (cagnotteChangee()) break;
  }
  return journalEcrit;
}

// Reads the customer's number until one is in the register as stored, then
// holds that customer and reads its row again: one deleted meanwhile is a
// number not found like any other. Gives false, after saying why, when the
// session must end; otherwise `clients` holds that one row.
bool identifier_client(Console& console, Stockage& stockage, SessionClient& session,
                       TableClients& clients) {
  console.ecrire("Veuillez saisir votre numéro de client : ");
  LigneClient ligne;
  while (true) {
    verifInt(console, session.numeroClient);
    const int numero = session.numeroClient;
    Resultat lu = stockage.lireClient(numero, ligne);
    if (lu.ok()) {
      const Resultat tenu = stockage.prendreClient(numero);
      if (!tenu.ok()) {
        signaler(console, tenu, Operation::ClientEnSession, numero);
        return false;
      }
      lu = stockage.lireClient(numero, ligne);
      if (!lu.ok()) stockage.libererClient(numero);
    }
    if (lu.ok()) break;
    if (lu.echec != Echec::Absent) {
      signaler(console, lu, Operation::SessionClient);
      return false;
    }
    console.ecrireErreur(ERREUR_NUMERO);
  }
  clients = TableClients{};
  ajouterLigne(clients, ligne.numero, ligne.cagnotte, ligne.etat);
  return true;
}

}  // namespace

void global_client(Console& console, Stockage& stockage) {
  const Resultat ouverte = stockage.ouvrirSessionClient();
  if (!ouverte.ok()) {
    signaler(console, ouverte, Operation::SessionClient);
    return;
  }
  // The first session of a day closes the days before it; what stops that
  // is the next sale's to tell.
  stockage.cloturerJournees();

  TableArticles articles;
  // The visit's customer alone, as stored once held.
  TableClients clients;
  Panier panier;
  SessionClient session;
  bool registreVide = true;
  if (!stockage.chargerPourClient(articles, registreVide).ok()) return;
  // The names and rates the sale's record gives its lines.
  Libelles libelles;
  Boutique boutique;
  if (!stockage.chargerLibelles(libelles, boutique).ok()) return;
  const ColonneCles indexLibelles = index_libelles(libelles);
  // Nobody could identify: nothing to ask, nothing to save.
  if (registreVide) {
    console.ecrireErreur("\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n");
    console.ecrire("Au revoir !\n");
    return;
  }

  if (!identifier_client(console, stockage, session, clients)) {
    console.ecrire("Au revoir !\n");
    return;
  }
  // A checkout of this customer's last visit that did not reach the register
  // is completed first: this visit starts from its pot.
  if (!annoncerReprises(console, stockage.reprendre(session.numeroClient, clients))) return;
  const int client = trouver_index_client(session.numeroClient, clients.numero, clients.nbClients);
  // Then a pot that no record explains is logged, the screens unchanged.
  if (client >= 0) controler_cagnotte(stockage, session.numeroClient, clients.cagnotte[client]);
  configurer_limites(console, session);
  const auto budget = static_cast<float>(session.budget);
  // What a refused payment gives back: the pot before this cart's credits.
  const float cagnotteInitiale = client >= 0 ? clients.cagnotte[client] : 0.0f;

  int choix = 0;
  while (true) {
    menu_client(console, choix);
    switch (choix) {
      case 1: affiche_recap_panier(console, panier, articles, clients, session, budget); break;
      case 2: affichArticles(console, articles); break;
      case 3: ajouter_article_au_panier(console, panier, articles, clients, session, budget); break;
      case 4:
        if (supprimer_article_du_panier(console, panier, articles, clients, session.numeroClient)) {
          affiche_recap_panier(console, panier, articles, clients, session, budget);
        }
        break;
      case 5:
        modifier_quantite_article_panier(console, panier, articles, clients, session.numeroClient);
        break;
      case 6: reinitialiser_panier(console, panier, articles, clients, session.numeroClient); break;
      case 9: {
        const float avant = client >= 0 ? clients.cagnotte[client] : 0.0f;
        const Paiement issue = quitter_application(console, panier, articles, clients, session,
                                                   budget, cagnotteInitiale);
        Vente vente = decrire_vente(issue, session.numeroClient, budget, cagnotteInitiale, avant,
                                    client >= 0 ? clients.cagnotte[client] : 0.0f);
        DetailVente detail;
        detailler_vente(panier, articles, libelles, indexLibelles, boutique, detail);
        vente.detail = &detail;
        const bool journalEcrit = enregistrer_passage(console, stockage, vente, panier);
        console.ecrire("Au revoir !\n");
        if (!journalEcrit) console.ecrireErreur(ERREUR_JOURNAL);
        return;
      }
      default:  // 0
        break;
    }
  }
}

// ---------------------------------------------------------------- cart editing

void ajouter_article_au_panier(Console& console, Panier& panier, const TableArticles& articles,
                               TableClients& clients, const SessionClient& session, float budget) {
  if (panier.nbLignes >= CAPACITE_PANIER) {
    console.ecrireErreur("\033[31mERREUR : Le panier est plein.\033[0m\n");
    return;
  }
  if (articles.nbArticles <= 0) {  // no reference could ever be found
    console.ecrireErreur("\033[31mERREUR : Aucun article n'est disponible.\033[0m\n");
    return;
  }

  console.ecrire("Entrez la référence de l'article : ");
  int reference = 0;
  const int article = lire_cle_connue(
      console, articles.reference, articles.nbArticles,
      "\033[31mERREUR : Article non trouvé. Veuillez entrer une référence valide :\033[0m ",
      reference);

  console.ecrire("Entrez la quantité : ");
  int quantite = 0;
  verifInt(console, quantite);

  // The credit ignores the limits: they only give warnings.
  const int client = trouver_index_client(session.numeroClient, clients.numero, clients.nbClients);
  if (client >= 0) {
    clients.cagnotte[client] =
        cagnotte_apres_ajout(clients.cagnotte[client], articles.prix[article], quantite);
  }

  panier.reference[panier.nbLignes] = reference;
  panier.quantite[panier.nbLignes] = quantite;
  ++panier.nbLignes;

  console.ecrire("Contenu du panier : ");
  for (int i = 0; i < panier.nbLignes; ++i) console.imprimer<"%d ">(panier.reference[i]);
  console.ecrire("\n");

  affiche_recap_panier(console, panier, articles, clients, session, budget);
}

bool supprimer_article_du_panier(Console& console, Panier& panier, const TableArticles& articles,
                                 TableClients& clients, int numeroClient) {
  if (!signaler_panier_vide(console, panier)) return false;
  console.ecrire("Entrez la référence de l'article à supprimer : ");
  int reference = 0;
  // The search runs over the cart's references and not the catalogue's, so an article that exists
  // but is not in the cart is asked for again. The non-empty cart checked above is what lets this
  // end.
  lire_cle_connue(console, panier.reference, panier.nbLignes, ERREUR_PAS_DANS_PANIER, reference);
  supprimer_article(panier, reference, numeroClient, articles, clients);
  console.ecrire("\033[32mArticle supprimé du panier avec succès.\033[0m\n");
  return true;
}

void modifier_quantite_article_panier(Console& console, Panier& panier,
                                      const TableArticles& articles, TableClients& clients,
                                      int numeroClient) {
  if (!signaler_panier_vide(console, panier)) return;
  console.ecrire("Entrez la référence de l'article : ");
  int reference = 0;
  const int ligne = lire_cle_connue(console, panier.reference, panier.nbLignes,
                                    ERREUR_PAS_DANS_PANIER, reference);

  console.ecrire("Entrez la quantité : ");
  int quantite = 0;
  verifInt(console, quantite);

  const int article = trouver_index_article(reference, articles.reference, articles.nbArticles);
  const int client = trouver_index_client(numeroClient, clients.numero, clients.nbClients);
  if (article >= 0 && client >= 0) {
    clients.cagnotte[client] = cagnotte_apres_changement(
        clients.cagnotte[client], articles.prix[article], panier.quantite[ligne], quantite);
  }
  panier.quantite[ligne] = quantite;
  console.ecrire("\033[32mQuantité modifiée avec succès.\033[0m\n");
}

void reinitialiser_panier(Console& console, Panier& panier, const TableArticles& articles,
                          TableClients& clients, int numeroClient) {
  // Lines are removed one at a time through supprimer_article, which receives the tables and the
  // customer number for each, instead of just setting nbLignes to 0. The loop relies on that call
  // lowering nbLignes.
  while (panier.nbLignes > 0) {
    supprimer_article(panier, panier.reference[0], numeroClient, articles, clients);
  }
  // Printed for a cart that was already empty too, since the loop then does not run.
  console.ecrire("\033[32mLe panier a été réinitialisé avec succès.\033[0m\n");
}

// ---------------------------------------------------------------- summary

void affiche_recap_panier(Console& console, const Panier& panier, const TableArticles& articles,
                          const TableClients& clients, const SessionClient& session, float budget) {
  // The totals and warnings start from zero at each display; nothing is kept from one summary to
  // the next.
  Bilan bilan;
  console.ecrire("Récap :\n");
  console.ecrire("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n");
  for (int i = 0; i < panier.nbLignes; ++i) {
    const int article =
        trouver_index_article(panier.reference[i], articles.reference, articles.nbArticles);
    // A line whose reference is not in the catalogue is neither shown nor counted. The checkout
    // skips it in the same way, so the price shown is the price charged.
    if (article < 0) continue;
    const int quantite = panier.quantite[i];
    const auto q = static_cast<float>(quantite);
    const float poids = articles.poids[article];
    const float volume = articles.volume[article];
    const float prix = articles.prix[article];
    const float poidsLigne = poids * q;
    const float volumeLigne = volume * q;
    const float prixLigne = prix * q;
    console.imprimer<"%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n">(
        panier.reference[i], quantite, poids, volume, prix, poidsLigne, volumeLigne, prixLigne);
    cumuler_ligne(bilan, articles, article, quantite, session.volumeVehicule, session.chargeMax,
                  budget);
  }

  const int client = trouver_index_client(session.numeroClient, clients.numero, clients.nbClients);
  // Without a row for the customer the pot reads 0.00 instead of indexing the table with a
  // negative number.
  const float cagnotte = client >= 0 ? clients.cagnotte[client] : 0.0f;
  console.imprimer<"Prix total à payer: %.2f euros\n">(bilan.prix);
  console.imprimer<"Cagnotte totale : %.2f euros\n">(cagnotte);
  console.imprimer<"Volume utilise : %.2f litres\n">(bilan.volume);
  console.imprimer<"Charge Actuelle: %.2f kg\n">(bilan.poids);
  if (bilan.longueur > 0) {
    console.ecrire("Attention : \n");
    console.ecrire(bilan.alertes.data());
  }
}

// ---------------------------------------------------------------- checkout

bool deduire_cagnotte(Console& console, int numeroClient, float montant, TableClients& clients) {
  const int client = trouver_index_client(numeroClient, clients.numero, clients.nbClients);
  if (client == -1) {
    console.ecrireErreur(
        "\033[31mERREUR : Client non trouvé. Impossible de déduire la cagnotte.\033[0m\n ");
    return false;
  }
  const DeductionCagnotte deduction = decider_deduction(clients.cagnotte[client], montant);
  if (!deduction.faite) {
    console.ecrireErreur(
        "\033[31mERREUR : Cagnotte insuffisante. Impossible de déduire la cagnotte.\033[0m\n ");
    return false;
  }
  clients.cagnotte[client] = deduction.cagnotte;
  console.ecrire("\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n");
  console.imprimer<"Il vous reste %.2f euros dans votre cagnotte.\n">(deduction.cagnotte);
  return true;
}

Paiement quitter_application(Console& console, const Panier& panier, const TableArticles& articles,
                             TableClients& clients, const SessionClient& session, float budget,
                             float cagnotteInitiale) {
  Paiement paiement;
  Bilan bilan;
  for (int i = 0; i < panier.nbLignes; ++i) {
    const int article =
        trouver_index_article(panier.reference[i], articles.reference, articles.nbArticles);
    if (article < 0) continue;
    cumuler_ligne(bilan, articles, article, panier.quantite[i], session.volumeVehicule,
                  session.chargeMax, budget);
  }
  paiement.prix = bilan.prix;
  paiement.volume = bilan.volume;
  paiement.poids = bilan.poids;
  const int client = trouver_index_client(session.numeroClient, clients.numero, clients.nbClients);
  if (client < 0) return paiement;  // set-up admits registered customers only

  console.imprimer<"Prix total à payer: %.2f euros\n">(bilan.prix);
  if (budget > 0.0f) console.imprimer<"Budget : %.2f euros\n">(budget);
  console.imprimer<"Volume utilise : %.2f litres\n">(bilan.volume);
  console.imprimer<"Charge Actuelle: %.2f kg\n">(bilan.poids);

  // An unpaid cart earns nothing: its credits go back out of the pot.
  auto nonPaye = [&] {
    console.ecrire("Payement non effectué.\n");
    clients.cagnotte[client] = cagnotte_sans_paiement(cagnotteInitiale);
    console.ecrire("Les crédits de cagnotte de ce panier sont annulés.\n");
  };
  auto refuser = [&](const char* raison) {
    console.imprimer<"Attention : %s">(bilan.alertes.data());
    console.ecrire(raison);
    nonPaye();
  };
  auto paye = [&] {
    console.ecrire("Payement effectué.\n");
    paiement.effectue = true;
  };
  // Reads an amount, taken to the cent: what is compared, deducted and shown.
  auto lireMontant = [&] {
    float montant = 0.0f;
    verifFloat(console, montant);
    return au_centime(montant);
  };
  const DecisionCaisse decision = decider_caisse({.prix = bilan.prix,
                                                  .volume = bilan.volume,
                                                  .poids = bilan.poids,
                                                  .volumeVehicule = session.volumeVehicule,
                                                  .chargeMax = session.chargeMax,
                                                  .budget = budget,
                                                  .cagnotte = clients.cagnotte[client],
                                                  .etat = clients.etat[client]});
  // A deduction may not exceed the price: says so and asks again.
  auto depassePrix = [&](float montant) {
    if (juger_deduction(decision, montant) != AvisDeduction::AuDessusDuPrix) return false;
    console.ecrireErreur("\033[31mERREUR : Le montant dépasse le prix à payer.\033[0m\n");
    console.imprimer<"Montant maximum à déduire : %.2f\n">(bilan.prix);
    console.ecrire(INVITE_DEDUCTION);
    return true;
  };
  auto deduire = [&](float montant) {
    if (!deduire_cagnotte(console, session.numeroClient, montant, clients)) return false;
    paiement.deduit = montant;
    return true;
  };

  switch (decision.issue) {
    case IssueCaisse::RefusCoffre:
      refuser(
          "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car "
          "votre coffre est plein.\n");
      return paiement;
    case IssueCaisse::RefusSuspendue:
      refuser(
          "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car "
          "votre carte est suspendu.\n");
      return paiement;
    case IssueCaisse::SansCagnotte:
      console.ecrire("Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n");
      paye();
      return paiement;
    case IssueCaisse::RefusCagnotte:
    case IssueCaisse::DeductionRequise:
    case IssueCaisse::DeductionPossible: break;
  }

  if (clients.etat[client] == ETAT_ACTIF) {
    console.imprimer<"Cagnotte totale : %.2f euros\n">(clients.cagnotte[client]);
  }
  if (decision.issue == IssueCaisse::RefusCagnotte) {
    refuser(
        "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la "
        "déduire et payer\n");
    return paiement;
  }

  if (decision.issue == IssueCaisse::DeductionRequise) {
    console.imprimer<"Attention : %s">(bilan.alertes.data());
    console.ecrire(
        "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour déduire "
        "le prix.\n");
    console.ecrire(QUESTION_DEDUCTION);
    if (lire_oui_non(console) == 0) {
      nonPaye();
      return paiement;
    }
    // Every amount passes the minimum, the maximum and the pot, in that order.
    console.ecrire(INVITE_DEDUCTION);
    while (true) {
      const float montant = lireMontant();
      if (juger_deduction(decision, montant) == AvisDeduction::SousLeMinimum) {
        console.ecrireErreur(
            "\033[31mERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant "
            "dû.\033[0m\n");
        console.imprimer<"Montant minimum à déduire pour payer : %.2f\n">(decision.minimum);
        console.ecrire(INVITE_DEDUCTION);
        continue;
      }
      if (depassePrix(montant)) continue;
      if (deduire(montant)) break;
      console.ecrire(INVITE_DEDUCTION);
    }
    paye();
    return paiement;
  }

  console.ecrire(QUESTION_DEDUCTION);
  if (lire_oui_non(console) == 1) {
    console.ecrire(INVITE_DEDUCTION);
    float montant = lireMontant();
    while (depassePrix(montant)) montant = lireMontant();
    deduire(montant);
  }
  paye();
  return paiement;
}
