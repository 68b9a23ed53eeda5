// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/controle_cagnotte.h"

#include "app/core_logic/cagnotte_hors_caisse.h"
#include "app/core_logic/tva.h"
#include "app/stockage/stockage.h"

namespace {

// The customer's last record that leaves its pot known.
class DernierPot final : public VisiteurJournal {
 public:
  explicit DernierPot(int client) : client_(client) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    trouve = !tropLongue && pot_du_journal(texte, client_, pot);
    return !trouve;
  }
  PotDuJournal pot;
  bool trouve = false;

 private:
  int client_;
};

// The events of that customer since its record, the last first, up to the
// first that tells: the manager's act, or the last warning given.
class DepuisLeJournal final : public VisiteurJournal {
 public:
  DepuisLeJournal(int client, std::time_t depuis) : client_(client), depuis_(depuis) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    if (tropLongue) return true;
    constat = constat_evenement(texte, client_, depuis_, signalement);
    return constat == ConstatEvenement::Autre;
  }
  ConstatEvenement constat = ConstatEvenement::Autre;
  Signalement signalement;

 private:
  int client_;
  std::time_t depuis_;
};

}  // namespace

bool controler_cagnotte(Stockage& stockage, int numero, float cagnotte) {
  Centimes stockee = 0;
  if (!centimes_affiches(cagnotte, stockee)) return false;
  DernierPot dernier(numero);
  // A customer the journal never named has no pot it knows.
  if (!stockage.lireJournalALEnvers(TypeJournal::Ventes, dernier).ok() || !dernier.trouve ||
      dernier.pot.cagnotte == stockee) {
    return false;
  }
  DepuisLeJournal depuis(numero, dernier.pot.quand);
  const Resultat lu = stockage.lireJournalALEnvers(TypeJournal::Evenements, depuis);
  if (!lu.ok() && lu.echec != Echec::Absent) return false;
  if (depuis.constat == ConstatEvenement::ActeResponsable) return false;
  // Told already for this record and this pot: a pot changed again is told again.
  if (depuis.constat == ConstatEvenement::Signalement &&
      depuis.signalement.sequence == dernier.pot.sequence &&
      depuis.signalement.stockee == stockee) {
    return false;
  }
  return stockage.ajouterEvenements({evenement_cagnotte_hors_caisse(numero, dernier.pot, stockee)},
                                    stockage.horloge().maintenant());
}
