// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/chaine_evenements.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>

#include "app/core_logic/signature.h"

// Builds the text to append to the events log, each line chained to the digest of the one before.
// preparer_evenements takes the sequence, digest and day from the last line, puts the closures
// owed ahead of the events, then formats each one and signs it through signer_ligne when the key
// can be read. CleEvenements loads that key on first use and keeps it. The lines gather in one
// buffer, which vues cuts into views that hold only while it is unchanged.
std::vector<std::string_view> AjoutEvenements::vues() const {
  std::vector<std::string_view> v;
  std::string_view reste = lignes;
  while (!reste.empty()) {
    const std::size_t fin = reste.find('\n');
    v.push_back(reste.substr(0, fin));
    reste.remove_prefix(fin == std::string_view::npos ? reste.size() : fin + 1);
  }
  return v;
}

CleEvenements::CleEvenements(std::string chemin) : chemin_(std::move(chemin)) {}
CleEvenements::~CleEvenements() = default;

CleSignature* CleEvenements::cle() {
  if (chemin_.empty()) return nullptr;
  if (!lue_) {
    auto lue = std::make_unique<CleSignature>();
    if (!lue->charger(chemin_.c_str())) return nullptr;
    cle_ = std::move(lue);
    lue_ = true;
  }
  return cle_.get();
}

bool signer_ligne(CleEvenements& signataire, std::string_view /*ligne*/, std::string_view empreinte,
                  std::string& signature) {
  // The local key signs the digest itself; a service keeping its own head
  // would be sent the whole line.
  CleSignature* cle = signataire.cle();
  if (cle == nullptr) {
    // An empty path makes cle() return null without setting errno, so a cause is supplied for the
    // caller.
    if (errno == 0) errno = ENOENT;
    return false;
  }
  return cle->signer(empreinte, signature);
}

bool preparer_evenements(std::string_view derniere, std::time_t quand,
                         const std::vector<Evenement>& evenements, CleEvenements& signataire,
                         const RelireEvenements& relire, AjoutEvenements& ajout) {
  ajout.lignes.clear();
  ajout.nombre = 0;
  int sequence = 1;
  std::string precedente(EMPREINTE_INITIALE);
  std::string jourDernier;
  if (!derniere.empty()) {
    std::array<std::string_view, CHAMPS_MAX> c{};
    // The new lines count on from this sequence: after 41 comes 42. The margin below the int
    // maximum leaves room for the increments of the loop.
    if (decouper_evenement(derniere, c) == 0 || !lire_entier(c[0], sequence) || sequence < 1 ||
        sequence > std::numeric_limits<int>::max() - 100'000 ||
        !empreinte_lisible(c[CHAMPS_EVENEMENT - 1])) {
      errno = EINVAL;
      return false;
    }
    ++sequence;
    precedente = c[CHAMPS_EVENEMENT - 1];
    jourDernier = c[1].substr(0, 10);
  }

  std::vector<Evenement> tous;
  const std::string jour = date_iso(quand).substr(0, 10);
  // ISO days sort as text, so the whole log is read again only when the day has moved on, as from
  // 2026-12-21 to 2026-12-22. If that reading fails, the events are still written, without
  // closures.
  if (!jourDernier.empty() && jourDernier < jour) {
    VerificationEvenements verification;
    if (relire(verification)) {
      const std::vector<ClotureEvenements> dues = verification.cloturesDues(jour);
      std::transform(dues.begin(), dues.end(), std::back_inserter(tous),
                     [](const ClotureEvenements& due) {
                       return Evenement{TypeEvenement::ClotureJour, due.jour, "-",
                                        std::to_string(due.nombre) + " événements"};
                     });
    }
  }
  tous.insert(tous.end(), evenements.begin(), evenements.end());

  // The key first: when it is named and cannot be read, the events go
  // unsigned, each such append led by the reason.
  bool signer = signataire.demande();
  if (signer) {
    // Cleared so that an older error is not recorded as the reason the key failed.
    errno = 0;
    if (signataire.cle() == nullptr) {
      const int erreur = errno != 0 ? errno : EINVAL;
      signer = false;
      // At the front, so it comes before the closures too and takes the first sequence number.
      tous.insert(tous.begin(),
                  {TypeEvenement::CleIllisible, "DRIVE_CLE", "événements", std::strerror(erreur)});
    }
  }

  CalculEmpreinte calcul;
  std::string ligne;
  std::string signature;
  Empreinte empreinte{};
  for (const Evenement& e : tous) {
    // On failure `ajout` may already hold the lines made so far; the result decides whether they
    // count.
    if (!formater_evenement(calcul, sequence++, quand, e, precedente, ligne, empreinte)) {
      return false;
    }
    if (signer) {
      // The newline comes off so the signature can follow as a last tab-separated field, then goes
      // back.
      ligne.pop_back();
      const std::string_view texte(empreinte.data(), empreinte.size());
      if (!signer_ligne(signataire, ligne, texte, signature)) return false;
      ligne.append("\t").append(signature).append("\n");
    }
    ajout.lignes += ligne;
    ++ajout.nombre;
    // The next line chains to this digest, not to the signature, so signed and unsigned lines
    // share one chain.
    precedente.assign(empreinte.data(), empreinte.size());
  }
  return true;
}
