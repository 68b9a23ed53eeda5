// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signing service's rules: it keeps the head of each chain it signs (the
// sales journal, the events log) and signs only a record that extends that
// head by one, its digest recomputed from its own fields. Whoever runs a
// till can thus have new records signed, never a rewritten past.
//
// The protocol, one request a line, one answer a line, over a Unix socket:
//   "TETE <chaîne>"           -> "TETE <séquence> <empreinte>"
//   "SIGNER <chaîne> <ligne>" -> "OK <signature>" or "REFUS <raison>"
// where <ligne> is the record as written, without a signature: its fields,
// the previous digest and its digest, tab-separated. A chain never signed
// has the head 0 and the initial digest: only a first record extends it.

#include <string>
#include <string_view>

#include "app/core_logic/enregistrement.h"

inline constexpr const char* CHAINE_VENTES = "ventes";
inline constexpr const char* CHAINE_EVENEMENTS = "evenements";
inline constexpr const char* SOCKET_SIGNATAIRE_DEFAUT = "/run/drive/signataire.sock";
// A request: its word, the chain's name, a record of at most LIGNE_MAX.
inline constexpr std::size_t REQUETE_MAX = LIGNE_MAX + 64;

struct TeteChaine {
  long long sequence = 0;
  Empreinte empreinte = EMPREINTE_ZERO;
  bool operator==(const TeteChaine&) const = default;
};

// A chain's name: lowercase letters only, so it names a state file safely.
bool nom_de_chaine_valide(std::string_view nom);

struct Requete {
  enum class Genre { Tete, Signer };
  Genre genre = Genre::Tete;
  std::string_view chaine;
  std::string_view ligne;  // for Signer
};
// Reads a request line (without its newline); false for anything else.
bool lire_requete(std::string_view texte, Requete& requete);

enum class RefusSignature {
  Aucun,
  Illisible,   // not a record: fields, sequence, digests
  Sequence,    // not the head's sequence plus one (a gap, or the past again)
  Precedente,  // does not chain to the head's digest
  Empreinte,   // its digest is not the one of its fields
};
// The answer's reason ("séquence 12 attendue", ...), in French.
std::string texte_refus(RefusSignature refus, const TeteChaine& tete);

// Whether `ligne` extends `tete` by one; `suivante` receives the new head.
RefusSignature examiner_extension(CalculEmpreinte& calcul, const TeteChaine& tete,
                                  std::string_view ligne, TeteChaine& suivante);

// "12 <digest>": a head as the state file and the protocol write it.
std::string texte_tete(const TeteChaine& tete);
bool lire_tete(std::string_view texte, TeteChaine& tete);
