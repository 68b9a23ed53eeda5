// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recu_essai.h"

namespace essai {

Boutique boutique_essai() {
  Boutique b;
  b.nom = "Drive des Tilleuls";
  b.adresse = {"12 rue des Œillets", "69003 Lyon"};
  b.siret = "12345678900012";
  b.tvaIntracommunautaire = "FR32123456789";
  return b;
}

Recu recu_essai() {
  Recu r;
  r.numero = 42;
  r.poste = 2;
  r.quand = 1797944709;
  r.dateIso = "2026-12-22T14:05:09+01:00";
  r.client = 7;
  r.lignes = {
      {3, 2, 350, 700, 550, "Pommes"},
      {12, 1, 1299, 1299, 2000, "Bœuf bourguignon mijoté aux carottes et champignons de Paris"},
      {5, 3, 210, 630, 550, "Lait demi-écrémé"},
      {8, 1, 449, 449, 1000, "Café moulu"},
  };
  // The lines give 700 + 1299 + 630 + 449 = 3078, the gap of 1 brings the total to 3079, and 3079
  // - 500 leaves 2579 to pay.
  r.sommeLignes = 3078;
  r.total = 3079;
  r.ecartArrondi = 1;
  r.traitement = TraitementCagnotte::Remise;
  r.cagnotteUtilisee = 500;
  r.reste = 2579;
  // 5.00 spread over the rates in proportion to their amounts, the cents
  // left to the largest; then HT = TTC / (1 + rate), rounded half up.
  r.parTaux = {{550, 1055, 58, 1113}, {1000, 343, 34, 377}, {2000, 908, 181, 1089}};
  r.cagnotteCreditee = 308;
  r.cagnotteApres = 1234;
  r.version = "1.4.0";
  r.empreinte = "3f9a0c7e12b45d68e0a1b2c3d4e5f60718293a4b5c6d7e8f9012345678abcdef";
  return r;
}

Recu recu_essai_paiement() {
  Recu r = recu_essai();
  r.traitement = TraitementCagnotte::Paiement;
  // The pot no longer lowers the taxed amounts, which add up to the full 3079: 449 at 10 % is 408
  // + 41.
  r.parTaux = {{550, 1261, 69, 1330}, {1000, 408, 41, 449}, {2000, 1083, 217, 1300}};
  return r;
}

Recu recu_essai_correction() {
  Recu r;
  r.numero = 43;
  r.poste = 2;
  r.quand = 1797948309;
  r.dateIso = "2026-12-22T15:05:09+01:00";
  r.client = 7;
  r.lignes = {
      {12, -1, 1299, -1299, 2000, "Bœuf bourguignon mijoté aux carottes et champignons de Paris"},
      {5, -2, 210, -420, 550, "Lait demi-écrémé"},
  };
  r.sommeLignes = -1719;
  r.total = -1719;
  r.cagnotteUtilisee = -279;
  r.reste = -1440;
  // The rates add up to the remainder: -350 - 1090 = -1440.
  r.parTaux = {{550, -332, -18, -350}, {2000, -908, -182, -1090}};
  r.cagnotteCreditee = -172;
  // From the sale's 1234, the 279 spent come back and the 172 credited are withdrawn: 1341.
  r.cagnotteApres = 1341;
  r.version = "1.4.0";
  r.empreinte = "a1b2c3d4e5f6071829304a5b6c7d8e9f00112233445566778899aabbccddeeff";
  r.venteCorrigee = 42;
  return r;
}

}  // namespace essai
