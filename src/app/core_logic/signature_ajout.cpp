// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/signature_ajout.h"

#include <cstring>

#include "app/console/console.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signataire.h"
#include "app/core_logic/signature.h"
#include "app/core_logic/signeur.h"

namespace {

bool ligne_signee(std::string_view ligne) {
  ChampsFixes c;
  Disposition d;
  return disposer(ligne, c, d) && d.signee;
}

void ajouter_numero(std::string& ligne, int n) {
  ligne += std::to_string(n);
  ligne += '\t';
}

}  // namespace

bool formater_absence(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                      const TrouSignature& trou, std::string_view precedente, std::string& ligne,
                      Empreinte& empreinte) {
  commencer_ligne(ligne, sequence, quand, NOM_SIGNATURE_ABSENTE);
  ajouter_numero(ligne, trou.premier);
  ajouter_numero(ligne, trou.dernier);
  ligne.append(trou.empreintePremier.data(), trou.empreintePremier.size()) += '\t';
  ligne.append(trou.empreinteDernier.data(), trou.empreinteDernier.size()) += '\t';
  if (!sceller(calcul, ligne, precedente, empreinte)) return false;
  ligne += '\n';
  return true;
}

bool signer_ligne(Signeur& signeur, std::string_view chaine, const Empreinte& empreinte,
                  std::string& ligne) {
  std::string signature;
  const std::string_view sans = std::string_view(ligne).substr(0, ligne.size() - 1);
  if (!signeur.signer(chaine, sans, empreinte, signature) || signature.size() != TAILLE_SIGNATURE) {
    return false;
  }
  ligne.pop_back();
  ligne += '\t';
  ligne += signature;
  ligne += '\n';
  return true;
}

void SignatureAjout::echouer() {
  echec_ = true;
  if (signeur_ != nullptr) raison_ = signeur_->erreur();
}

bool SignatureAjout::commencer(std::string_view derniere, std::time_t quand,
                               const std::function<bool()>& relire,
                               VerificationJournal& verification, int& sequence,
                               std::string& precedente, AjoutJournal& ajout) {
  if (signeur_ == nullptr) {
    echec_ = true;
    return true;
  }
  // A journal that ends signed has no stretch to name: the records are
  // signed as they come.
  if (derniere.empty() || ligne_signee(derniere)) return true;
  // It ends unsigned: a journal written before the signatures, or records
  // the signer missed. The journal is read again only when the signer
  // answers, so that a signer down costs a sale nothing more.
  TeteChaine tete;
  if (signeur_->gardeUneTete()) {
    if (!signeur_->tete(CHAINE_VENTES, tete)) {
      echouer();
      return true;
    }
    verification.garderApres(tete.sequence, &rattrapage_);
  } else if (!signeur_->disponible()) {
    echouer();
    return true;
  }
  const bool sain = relire();
  verification.garderApres(0, nullptr);
  // An altered journal: its report says why; nothing is named over it.
  if (!sain) return true;
  if (rattrapage_.size() > RATTRAPAGE_MAX) {
    echec_ = true;
    raison_ = "sa tête est trop loin de la fin du journal : drive-signataire --initialiser-tete";
    return true;
  }
  // The service sees each record it missed in turn, its signature dropped:
  // the journal keeps them as written, the SIGNATURE_ABSENTE names them.
  for (const std::string& ligne : rattrapage_) {
    std::string signature;
    if (!signeur_->signer(CHAINE_VENTES, ligne, EMPREINTE_ZERO, signature)) {
      echouer();
      return true;
    }
  }
  rattrapage_.clear();
  TrouSignature trou;
  if (!verification.trouOuvert(trou)) return true;
  CalculEmpreinte calcul;
  std::string ligne;
  Empreinte empreinte{};
  if (!formater_absence(calcul, sequence, quand, trou, precedente, ligne, empreinte)) return false;
  // Unsigned it proves nothing: the stretch stays open for the next append.
  if (!signer(ligne, empreinte)) return true;
  ajout.lignes += ligne;
  ++ajout.nombre;
  ++sequence;
  precedente.assign(empreinte.data(), empreinte.size());
  return true;
}

bool SignatureAjout::signer(std::string& ligne, const Empreinte& empreinte) {
  if (!possible()) return false;
  if (signer_ligne(*signeur_, CHAINE_VENTES, empreinte, ligne)) return true;
  echouer();
  return false;
}

void SignatureAjout::dire(NonSigne quoi, AjoutJournal& ajout) {
  if (dit_) return;
  dit_ = true;
  const bool service = signeur_ != nullptr && signeur_->gardeUneTete();
  ajout.evenements.push_back({TypeEvenement::CleIllisible,
                              service ? "DRIVE_SIGNATAIRE" : "DRIVE_CLE",
                              quoi == NonSigne::Vente      ? "vente du journal"
                              : quoi == NonSigne::Clotures ? "clôtures du journal"
                                                           : "clôtures et vente du journal",
                              raison_.empty() ? std::strerror(EINVAL) : raison_});
  std::string texte =
      service ? "Le service de signature (DRIVE_SIGNATAIRE) n'a pas signé (" + raison_ + ")"
              : std::string("La clé de signature (DRIVE_CLE) n'a pas pu être lue");
  texte += quoi == NonSigne::Vente      ? " : la vente est enregistrée sans signature."
           : quoi == NonSigne::Clotures ? " : les clôtures sont enregistrées sans signature."
                                        : " : les clôtures et la vente sont enregistrées sans "
                                          "signature.";
  console_.ecrireErreur("\033[31mERREUR : " + texte + "\033[0m\n");
}
