// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who signs a chain's records (the sales journal, the events log): a private
// key the till reads itself (DRIVE_CLE, a single-user shop), or the signing
// service that alone reads it and signs only what extends the head it keeps
// (DRIVE_SIGNATAIRE). Either way a record's signature is the Ed25519
// signature of its digest's 64 hex digits, so of the whole chain up to it.
// A signer that cannot sign never stops a record: the record goes unsigned.

#include <memory>
#include <string>
#include <string_view>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/signataire.h"

class CleSignature;

class Signeur {
 public:
  Signeur() = default;
  virtual ~Signeur() = default;
  Signeur(const Signeur&) = delete;
  Signeur& operator=(const Signeur&) = delete;

  // The 128 hex digits of `empreinte` signed, `ligne` being the whole record
  // (its fields and its two digests, no signature, no newline) that extends
  // `chaine`. False when no signature can be had now (erreur() says why).
  virtual bool signer(std::string_view chaine, std::string_view ligne, const Empreinte& empreinte,
                      std::string& signature) = 0;
  // The head the signer keeps of `chaine`; false when it keeps none (a key)
  // or cannot be reached.
  virtual bool tete(std::string_view chaine, TeteChaine& tete);
  // Whether the signer keeps a head, which a record left unsigned must be
  // shown to before the next one is signed.
  virtual bool gardeUneTete() const { return false; }
  // Whether it may sign now, asked before the journal is read again for it
  // (a key that cannot be read cannot).
  virtual bool disponible() { return true; }
  const std::string& erreur() const { return erreur_; }

 protected:
  std::string erreur_;
};

// A private key file, read at the first signature (and again after a
// failed read).
class SigneurCle final : public Signeur {
 public:
  explicit SigneurCle(std::string chemin);
  ~SigneurCle() override;
  bool signer(std::string_view chaine, std::string_view ligne, const Empreinte& empreinte,
              std::string& signature) override;
  bool disponible() override { return cle() != nullptr; }
  // The key; null when it cannot be read.
  CleSignature* cle();

 private:
  std::string chemin_;
  std::unique_ptr<CleSignature> cle_;
};

// The signing service on its Unix socket (signataire_client.h).
class SigneurService final : public Signeur {
 public:
  explicit SigneurService(std::string socket);
  bool signer(std::string_view chaine, std::string_view ligne, const Empreinte& empreinte,
              std::string& signature) override;
  bool tete(std::string_view chaine, TeteChaine& tete) override;
  bool gardeUneTete() const override { return true; }

 private:
  std::string socket_;
};

// The signer the settings name: the key file `cle` (DRIVE_CLE) when given,
// a single-user shop saying so plainly; else the service at `socket`
// (socket_signataire); none when neither is.
std::unique_ptr<Signeur> choisir_signeur(const std::string& cle, const std::string& socket);

// The service's socket the environment names: DRIVE_SIGNATAIRE when set and
// not empty, else the default socket when it exists; empty for none.
std::string socket_signataire(const char* variable);
