// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A till's side of the signing service (signataire.h): a record sent whole,
// its signature back. Each request opens its own connection, bounded in
// time, so that a service gone or stuck costs a till at most a few seconds
// and never a sale.

#include <string>
#include <string_view>

#include "app/core_logic/signataire.h"

// How long a till waits for the service in one request.
inline constexpr int ATTENTE_SIGNATAIRE_MS = 2000;

class SignataireDistant {
 public:
  explicit SignataireDistant(std::string socket) : socket_(std::move(socket)) {}
  // The 128 hex digits of `ligne`'s digest signed, when the service accepts
  // it as the next record of `chaine`.
  bool signer(std::string_view chaine, std::string_view ligne, std::string& signature);
  // The head the service keeps of `chaine`.
  bool tete(std::string_view chaine, TeteChaine& tete);
  // Why the last request failed: the service's refusal or the system's cause.
  const std::string& erreur() const { return erreur_; }

 private:
  bool echanger(const std::string& requete, std::string& reponse);
  std::string socket_;
  std::string erreur_;
};
