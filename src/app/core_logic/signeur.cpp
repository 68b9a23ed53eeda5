// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/signeur.h"

#include <sys/stat.h>

#include "app/core_logic/signataire_client.h"
#include "app/core_logic/signature.h"

// Answers for signers that keep no head, such as SigneurCle: `tete` is left untouched.
// SignatureAjout::commencer asks gardeUneTete() first and so does not come here for a key.
bool Signeur::tete(std::string_view /*chaine*/, TeteChaine& /*tete*/) {
  erreur_ = "aucune tête";
  return false;
}

SigneurCle::SigneurCle(std::string chemin) : chemin_(std::move(chemin)) {}
// Defined here, where signature.h makes CleSignature complete: the unique_ptr cannot delete the
// type that the header only declares.
SigneurCle::~SigneurCle() = default;

CleSignature* SigneurCle::cle() {
  if (!cle_) {
    // Kept in cle_ only once charger() succeeds, so a failed read leaves it null and the next call
    // reads the file again.
    auto lue = std::make_unique<CleSignature>();
    if (!lue->charger(chemin_.c_str())) {
      erreur_ = "clé illisible";
      return nullptr;
    }
    cle_ = std::move(lue);
  }
  return cle_.get();
}

bool SigneurCle::signer(std::string_view /*chaine*/, std::string_view /*ligne*/,
                        const Empreinte& empreinte, std::string& signature) {
  CleSignature* c = cle();
  if (c == nullptr) return false;
  // The message signed is the digest's hex text, not its raw bytes.
  if (!c->signer(std::string_view(empreinte.data(), empreinte.size()), signature)) {
    erreur_ = "signature impossible";
    return false;
  }
  return true;
}

SigneurService::SigneurService(std::string socket) : socket_(std::move(socket)) {}

bool SigneurService::signer(std::string_view chaine, std::string_view ligne,
                            const Empreinte& /*empreinte*/, std::string& signature) {
  // The service recomputes the digest itself: the till's is not trusted.
  SignataireDistant distant(socket_);
  if (distant.signer(chaine, ligne, signature)) return true;
  erreur_ = distant.erreur();
  return false;
}

bool SigneurService::tete(std::string_view chaine, TeteChaine& tete) {
  SignataireDistant distant(socket_);
  if (distant.tete(chaine, tete)) return true;
  erreur_ = distant.erreur();
  return false;
}

std::unique_ptr<Signeur> choisir_signeur(const std::string& cle, const std::string& socket) {
  // The key wins when both are given. A null result is a valid answer: SignatureAjout then leaves
  // the records unsigned.
  if (!cle.empty()) return std::make_unique<SigneurCle>(cle);
  if (!socket.empty()) return std::make_unique<SigneurService>(socket);
  return nullptr;
}

std::string socket_signataire(const char* variable) {
  if (variable != nullptr && variable[0] != '\0') return variable;
  struct stat etat {};
  // A plain file at that path does not count. This shows that the socket exists, not that a
  // service answers on it.
  if (::stat(SOCKET_SIGNATAIRE_DEFAUT, &etat) == 0 && S_ISSOCK(etat.st_mode)) {
    return SOCKET_SIGNATAIRE_DEFAUT;
  }
  return {};
}
