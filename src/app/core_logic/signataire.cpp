// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/signataire.h"

#include <algorithm>
#include <charconv>

// Parses the signing service's requests and decides whether a record may become the next one of a
// chain. lire_requete splits a request line into views, and examiner_extension compares a record
// with the chain's head and gives the new head only when it accepts. texte_tete and lire_tete turn
// a head into text and back. Nothing is kept between calls: the caller holds the head and passes
// it in each time.
bool nom_de_chaine_valide(std::string_view nom) {
  return !nom.empty() && nom.size() <= 32 &&
         std::all_of(nom.begin(), nom.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool lire_requete(std::string_view texte, Requete& requete) {
  if (texte.size() > REQUETE_MAX) return false;
  const std::size_t espace = texte.find(' ');
  if (espace == std::string_view::npos) return false;
  const std::string_view mot = texte.substr(0, espace);
  std::string_view reste = texte.substr(espace + 1);
  if (mot == "TETE") {
    if (!nom_de_chaine_valide(reste)) return false;
    // `chaine` and `ligne` are views into `texte`, not copies, so the request is usable only as
    // long as the caller keeps that text.
    requete = {.genre = Requete::Genre::Tete, .chaine = reste, .ligne = {}};
    return true;
  }
  if (mot != "SIGNER") return false;
  const std::size_t suite = reste.find(' ');
  if (suite == std::string_view::npos) return false;
  const std::string_view chaine = reste.substr(0, suite);
  const std::string_view ligne = reste.substr(suite + 1);
  if (!nom_de_chaine_valide(chaine) || ligne.empty() || ligne.size() > LIGNE_MAX ||
      ligne.find('\n') != std::string_view::npos || ligne.find('\0') != std::string_view::npos) {
    return false;
  }
  requete = {.genre = Requete::Genre::Signer, .chaine = chaine, .ligne = ligne};
  return true;
}

std::string texte_refus(RefusSignature refus, const TeteChaine& tete) {
  switch (refus) {
    case RefusSignature::Aucun: return "aucun";
    case RefusSignature::Illisible: return "enregistrement illisible";
    case RefusSignature::Sequence:
      return "séquence " + std::to_string(tete.sequence + 1) + " attendue";
    case RefusSignature::Precedente:
      return "ne suit pas l'enregistrement " + std::to_string(tete.sequence) + " signé";
    case RefusSignature::Empreinte: return "empreinte fausse";
  }
  return "";
}

RefusSignature examiner_extension(CalculEmpreinte& calcul, const TeteChaine& tete,
                                  std::string_view ligne, TeteChaine& suivante) {
  // The last two fields are the digests; the fields before them, each with
  // its tab, are what the digest covers.
  const std::size_t dernier = ligne.rfind('\t');
  // A tab at index 0 must stop here: `dernier - 1` would wrap round to npos and the next rfind
  // would search the whole line again.
  if (dernier == std::string_view::npos || dernier == 0) return RefusSignature::Illisible;
  const std::size_t avant = ligne.rfind('\t', dernier - 1);
  if (avant == std::string_view::npos) return RefusSignature::Illisible;
  // For "12\tA\tP\tD" the body is "12\tA\t", its last tab included, P is the previous digest and D
  // the record's own.
  const std::string_view corps = ligne.substr(0, avant + 1);
  const std::string_view precedente = ligne.substr(avant + 1, dernier - avant - 1);
  const std::string_view empreinte = ligne.substr(dernier + 1);
  const std::string_view premier = ligne.substr(0, ligne.find('\t'));
  long long sequence = 0;
  const auto [fin, erreur] =
      std::from_chars(premier.data(), premier.data() + premier.size(), sequence);
  // The number must fill its field: "12x" stops before the end and is refused, as is 0, since
  // records count from 1.
  if (erreur != std::errc{} || fin != premier.data() + premier.size() || sequence < 1 ||
      !empreinte_lisible(precedente) || !empreinte_lisible(empreinte)) {
    return RefusSignature::Illisible;
  }
  if (sequence != tete.sequence + 1) return RefusSignature::Sequence;
  if (precedente != std::string_view(tete.empreinte.data(), tete.empreinte.size())) {
    return RefusSignature::Precedente;
  }
  Empreinte calculee{};
  // The digest is recomputed from the record's fields, and a computation that fails is refused
  // like a mismatch. `suivante` is written only after this last check.
  if (!calcul.calculer(precedente, corps, calculee) ||
      empreinte != std::string_view(calculee.data(), calculee.size())) {
    return RefusSignature::Empreinte;
  }
  suivante = {.sequence = sequence, .empreinte = calculee};
  return RefusSignature::Aucun;
}

std::string texte_tete(const TeteChaine& tete) {
  return std::to_string(tete.sequence) + ' ' +
         std::string(tete.empreinte.data(), tete.empreinte.size());
}

bool lire_tete(std::string_view texte, TeteChaine& tete) {
  const std::size_t espace = texte.find(' ');
  if (espace == std::string_view::npos) return false;
  long long sequence = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + espace, sequence);
  const std::string_view empreinte = texte.substr(espace + 1);
  // Unlike a record's, a head's sequence may be 0: that is the head of a chain never signed.
  if (erreur != std::errc{} || fin != texte.data() + espace || sequence < 0 ||
      !empreinte_lisible(empreinte)) {
    return false;
  }
  tete.sequence = sequence;
  std::copy(empreinte.begin(), empreinte.end(), tete.empreinte.begin());
  return true;
}
