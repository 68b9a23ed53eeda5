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
  Resultat prendreClient(int /*numero*/) override { return refus(); }
  Resultat ouvrirSessionResponsable() override { return refus(); }
  void libererClient(int /*numero*/) override {}
  Resultat charger(TableArticles& /*articles*/, TableClients& /*clients*/) override {
    return refus();
  }
  Resultat chargerPourClient(TableArticles& /*articles*/, bool& /*registreVide*/) override {
    return refus();
  }
  Resultat lireClient(int /*numero*/, LigneClient& /*ligne*/) override { return refus(); }
  std::vector<Reprise> reprendre(int /*numero*/, TableClients& /*clients*/) override { return {}; }
  void encaisser(const Vente& /*vente*/, const Panier& /*panier*/,
                 Encaissement& /*etat*/) override {}
  Resultat renoncer(const Vente& /*vente*/, const Panier& /*panier*/) override { return refus(); }
  Resultat enregistrerCatalogue(const ModificationsCatalogue& /*modifications*/) override {
    return refus();
  }
  Resultat enregistrerRegistre(const ModificationsRegistre& /*modifications*/) override {
    return refus();
  }
  Resultat lireJournal(TypeJournal /*journal*/, VisiteurJournal& /*visiteur*/,
                       unsigned long long& incomplete) override {
    incomplete = 0;
    return refus();
  }
  Resultat lireClePublique(std::string& /*texte*/) override { return refus(); }
  Resultat lireMotDePasse(std::string& /*chiffre*/, int& /*decalage*/) override { return refus(); }
  Resultat enregistrerMotDePasse(const std::string& /*chiffre*/, int /*decalage*/) override {
    return refus();
  }
  bool ajouterEvenements(const std::vector<Evenement>& /*evenements*/,
                         std::time_t /*quand*/) override {
    return false;
  }
  Horloge& horloge() override { return horloge_; }

 private:
  static Resultat refus() { return Resultat::es(ENOSYS); }
  HorlogeSysteme horloge_;
};

}  // namespace essai
