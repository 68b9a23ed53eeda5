// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A storage that holds nothing and refuses every operation (ENOSYS): a test
// overrides only what it asks of a storage.

#include <cerrno>
#include <string>
#include <vector>

#include "app/stockage/horloge.h"
#include "app/stockage/stockage.h"

namespace essai {

class StockageVide : public Stockage {
 public:
  Resultat ouvrirSessionClient() override { return refus(); }
  Resultat prendreClient(int) override { return refus(); }
  Resultat ouvrirSessionResponsable() override { return refus(); }
  void libererClient(int) override {}
  Resultat charger(TableArticles&, TableClients&) override { return refus(); }
  Resultat chargerPourClient(TableArticles&, bool&) override { return refus(); }
  Resultat lireClient(int, LigneClient&) override { return refus(); }
  std::vector<Reprise> reprendre(int, TableClients&) override { return {}; }
  void encaisser(const Vente&, const Panier&, Encaissement&) override {}
  Resultat renoncer(const Vente&, const Panier&) override { return refus(); }
  Resultat enregistrerCatalogue(const ModificationsCatalogue&) override { return refus(); }
  Resultat enregistrerRegistre(const ModificationsRegistre&) override { return refus(); }
  Resultat lireJournal(TypeJournal, VisiteurJournal&, unsigned long long& incomplete) override {
    incomplete = 0;
    return refus();
  }
  Resultat lireClePublique(std::string&) override { return refus(); }
  Resultat lireMotDePasse(std::string&, int&) override { return refus(); }
  Resultat enregistrerMotDePasse(const std::string&, int) override { return refus(); }
  bool ajouterEvenements(const std::vector<Evenement>&, std::time_t) override { return false; }
  Horloge& horloge() override { return horloge_; }

 private:
  static Resultat refus() { return Resultat::es(ENOSYS); }
  HorlogeSysteme horloge_;
};

}  // namespace essai
