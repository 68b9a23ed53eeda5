// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/initialisation.h"

#include <string>

#include "app/console/console.h"
#include "app/core_logic/libelles.h"
#include "app/interface/interface_resp.h"
#include "app/stockage/nouvelle_boutique.h"

namespace {

// The longest answer held; a longer one is refused.
constexpr std::size_t REPONSE_MAX = 512;

// A text answer: any UTF-8 line without '#' (it would start a comment in
// boutique.txt) or control characters; asked again otherwise.
void demanderTexte(Console& console, std::string_view question, std::string& reponse,
                   bool& finSaisie) {
  reponse.clear();
  if (finSaisie) return;
  console.ecrire(question);
  while (true) {
    if (!console.lireLigne(reponse, REPONSE_MAX + 1)) {
      finSaisie = true;
      reponse.clear();
      return;
    }
    if (reponse.size() <= REPONSE_MAX && valeur_boutique_valide(reponse)) return;
    console.ecrire("\t Veuillez entrer un texte valide (sans # ni tabulation) : ");
  }
}

}  // namespace

void demanderBoutique(Console& console, Boutique& boutique) {
  boutique = {};
  bool fin = false;
  std::string reponse;
  demanderTexte(console, "Nom de la boutique : ", boutique.nom, fin);
  for (int ligne = 1; !fin; ++ligne) {
    const std::string question =
        "Adresse, ligne " + std::to_string(ligne) + " (vide pour finir) : ";
    demanderTexte(console, question, reponse, fin);
    if (reponse.empty()) break;
    boutique.adresse.push_back(reponse);
  }
  demanderTexte(console, "SIRET : ", boutique.siret, fin);
  demanderTexte(console, "Numéro de TVA intracommunautaire : ", boutique.tvaIntracommunautaire,
                fin);
  demanderTexte(console, "Taux de TVA par défaut en % (vide : 5.5) : ", reponse, fin);
  while (!reponse.empty()) {
    if (const std::size_t virgule = reponse.find(','); virgule != std::string::npos) {
      reponse[virgule] = '.';
    }
    if (lire_taux(reponse, boutique.tauxDefaut)) break;
    demanderTexte(console,
                  "\t Veuillez entrer un taux valide (0 à 30, deux décimales au plus) : ", reponse,
                  fin);
  }
  demanderTexte(console, "Cagnotte, remise ou paiement (vide : remise) : ", reponse, fin);
  while (!reponse.empty() && reponse != "remise" && reponse != "paiement") {
    demanderTexte(console, "\t Veuillez entrer remise ou paiement : ", reponse, fin);
  }
  if (reponse == "paiement") boutique.cagnotte = TraitementCagnotte::Paiement;
}

int initialiser(Console& console, Stockage& stockage, NouvelleBoutique& nouvelle) {
  // Refused before a question is asked; looked at again once the answers are
  // in.
  if (!nouvelle.libre()) return 1;
  std::string mot;
  std::string confirmation;
  int decalage = 0;
  try {
    if (!demanderNouveauMotDePasse(console, mot, confirmation, decalage)) return 1;
  } catch (const FinDeSaisie&) {
    console.ecrireErreur(MESSAGE_FIN_DE_SAISIE);
    return 1;
  }
  // Two words that differ are refused before the shop is asked for.
  if (mot != confirmation) {
    enregistrerNouveauMotDePasse(console, stockage, mot, confirmation, decalage);
    return 1;
  }
  // The shop's questions, on the lines after the shift's (what follows the
  // shift on its line is not an answer).
  std::string reste;
  console.lireLigne(reste, 0);
  Boutique boutique;
  demanderBoutique(console, boutique);
  if (!nouvelle.preparer()) return 1;
  if (enregistrerNouveauMotDePasse(console, stockage, mot, confirmation, decalage) != 0 ||
      !nouvelle.remplir(boutique)) {
    nouvelle.defaire();
    return 1;
  }
  nouvelle.annoncer();
  return 0;
}
