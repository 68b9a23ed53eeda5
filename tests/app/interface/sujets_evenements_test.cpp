// SPDX-License-Identifier: GPL-3.0-or-later
// The subjects of the manager's events that name a piece of the shop's data
// (a save that failed, the password changed) are the storage's names for it.

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/interface/evenements_responsable.h"
#include "app/interface/interface_resp.h"
#include "support/stockage_vide.h"
#include "support/transcript.h"

namespace {

// Names of its own, a password saved, the events kept.
class StockageNomme final : public essai::StockageVide {
 public:
  const char* nom(Donnee donnee) const override {
    switch (donnee) {
      case Donnee::Articles: return "le catalogue";
      case Donnee::Clients: return "le registre";
      case Donnee::MotDePasse: return "le mot de passe";
      default: return "?";
    }
  }
  Resultat enregistrerMotDePasse(const std::string& /*unused*/, int /*unused*/) override {
    return Resultat::reussi();
  }
  bool ajouterEvenements(const std::vector<Evenement>& e, std::time_t /*unused*/) override {
    evenements.insert(evenements.end(), e.begin(), e.end());
    return true;
  }
  std::vector<Evenement> evenements;
};

std::vector<std::string> objets(const std::vector<Evenement>& evenements) {
  std::vector<std::string> r;
  for (const Evenement& e : evenements) r.push_back(nom_evenement(e.type) + (" " + e.objet));
  return r;
}

TEST(SujetsDesEvenements, NomsDuStockage) {
  StockageNomme stockage;
  journaliser_sauvegarde(stockage, false, false, {}, {});
  essai::ConsoleMemoire cm("");
  std::string mot = "secret";
  ASSERT_EQ(enregistrerNouveauMotDePasse(cm.console, stockage, mot, "secret", 3), 0);
  EXPECT_EQ(
      objets(stockage.evenements),
      (std::vector<std::string>{"SAUVEGARDE_ECHOUEE le catalogue", "SAUVEGARDE_ECHOUEE le registre",
                                "MOT_DE_PASSE_MODIFIE le mot de passe"}));
}

}  // namespace
