// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/client.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/core_logic/argent.h"
#include "app/core_logic/fichier.h"

namespace {

// The cart's lines are searched four at a time where the processor can; the
// first match is still the one.
int chercher(int valeur, const ColonnePanier& colonne, int nbLignes) {
  // A negative count finds nothing, and one above the capacity stops at the column's end.
  const int n = std::clamp(nbLignes, 0, CAPACITE_PANIER);
#if defined(__SSE2__)
  static_assert(CAPACITE_PANIER % 4 == 0, "blocks of four rows must not pass the column's end");
  const __m128i cle = _mm_set1_epi32(valeur);
  for (int debut = 0; debut < n; debut += 4) {
    // Unaligned load: the array promises no more than the alignment of an int.
    const __m128i rangs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colonne.data() + debut));
    const int masque = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(rangs, cle)));
    if (masque != 0) {
      // The mask has one bit per row, the lowest for the first, so the trailing zeros give the
      // first match's offset. The last block may pass n: with n = 6 it compares rows 4 to 7, and a
      // first match in row 7 is a stale one, hence -1.
      const int i = debut + std::countr_zero(static_cast<unsigned>(masque));
      return i < n ? i : -1;
    }
  }
  return -1;
#else
  for (int i = 0; i < n; ++i) {
    if (colonne[i] == valeur) return i;
  }
  return -1;
#endif
}

}  // namespace

int trouver_index_article(int reference, const ColonnePanier& colonne, int nbLignes) {
  return chercher(reference, colonne, nbLignes);
}

void verifInt(Console& console, int& valeur) {
  // Zero passes this test.
  console.lireValide(
      valeur, [](int v) { return v >= 0; },
      {.message = "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ",
       .flux = Flux::Erreur,
       .purgerApres = true});
}

void verifFloat(Console& console, float& valeur) {
  // NaN fails this comparison, so it is refused like a negative number.
  console.lireValide(
      valeur, [](float v) { return v >= 0.0f; },
      {.message = "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ",
       .flux = Flux::Erreur});
}

// ---------------------------------------------------------------- customer file

int charger_clients(Console& console, TableClients& clients, int capacite) {
  // The callbacks share these three: one reads a record into them, the next adds them to the table
  // as a row.
  int numero = 0;
  int etat = 0;
  float cagnotte = 0.0f;
  // Rows are stored from row 0, whatever the table held.
  clients = TableClients{};
  const int n = chargerEnregistrements(
      console, CHEMIN_CLIENTS, 3, std::clamp(capacite, 0, CAPACITE_REGISTRE), clients.tronquee,
      [&](LecteurChamps& lecteur) { return lecteur.lire(numero, cagnotte, etat); },
      [&](int) { ajouterLigneNonIndexee(clients, numero, cagnotte, etat); },
      [&](std::size_t lignes) { reserverLignes(clients, lignes); });
  // Rows were added without indexing, so look-ups can be relied on only from here. Done once for
  // the whole load, and also when the load failed.
  indexer(clients);
  return n;
}

// "%d %.2f %d\n", without a format read at each of a million rows; at most
// TamponEcriture::TAILLE_PLACE bytes.
int formater_client(char* tampon, int numero, float cagnotte, int etat) {
  // Twelve bytes hold the longest int, "-2147483648" being eleven, so the conversion's error is
  // not tested. For 12, 3.5 and 1 the line is "12 3.50 1" and its newline, length 10; no
  // terminating zero is written.
  char* p = std::to_chars(tampon, tampon + 12, numero).ptr;
  *p++ = ' ';
  p += ecrireDeuxDecimales(p, cagnotte);
  *p++ = ' ';
  p = std::to_chars(p, p + 12, etat).ptr;
  *p++ = '\n';
  return static_cast<int>(p - tampon);
}

namespace {

void ecrire_ligne(TamponEcriture& sortie, const LigneClient& ligne) {
  sortie.avancer(static_cast<std::size_t>(
      formater_client(sortie.place(), ligne.numero, ligne.cagnotte, ligne.etat)));
}

}  // namespace

bool ecrire_clients(Console& console, const TableClients& clients) {
  // Bounds the rows by the key column's size, whatever the count says.
  const int lignes = std::clamp(clients.nbClients, 0, clients.numero.size());
  return sauvegarderEnregistrements(console, CHEMIN_CLIENTS, lignes, clients.tronquee,
                                    [&](int i, char* tampon, std::size_t /*taille*/) {
                                      const auto rang = static_cast<std::size_t>(i);
                                      return formater_client(tampon, clients.numero[i],
                                                             clients.cagnotte[rang],
                                                             clients.etat[rang]);
                                    });
}

int charger_lignes_clients(Console& console, std::vector<LigneClient>& lignes, bool& tronquee) {
  // One record refilled at each read; push_back stores a copy of it.
  LigneClient ligne;
  lignes.clear();
  return chargerEnregistrements(
      console, CHEMIN_CLIENTS, 3, CAPACITE_REGISTRE, tronquee,
      [&](LecteurChamps& lecteur) {
        return lecteur.lire(ligne.numero, ligne.cagnotte, ligne.etat);
      },
      [&](int) { lignes.push_back(ligne); }, [&](std::size_t n) { lignes.reserve(n); });
}

bool reecrire_clients(Console& console, const std::function<bool(LigneClient&)>& garder,
                      const std::function<void(std::vector<LigneClient>&)>& completer,
                      const AvantSynchro& avantSynchro, const std::vector<LigneClient>* stockees,
                      FermetureDifferee* fermeture) {
  return reecrireFichierDonnees(
      console, CHEMIN_CLIENTS,
      [&](LecteurChamps& lecteur, TamponEcriture& sortie, bool& tronquee) {
        if (stockees != nullptr) {
          // By value: `garder` may change the record, and the caller's list must stay as it was.
          for (LigneClient ligne : *stockees) {
            if (garder(ligne)) ecrire_ligne(sortie, ligne);
          }
        }
        // The records a load would take, and no more.
        LigneClient ligne;
        // With `stockees` given, the condition is false at once and the file is not read.
        for (int n = 0; stockees == nullptr; ++n) {
          const int lus = lecteur.lire(ligne.numero, ligne.cagnotte, ligne.etat);
          // Only a clean end of file leaves the record whole: one or two fields read, or a read
          // error at the end, mark the file as read in part.
          if (lus != 3) {
            tronquee = lus != EOF || lecteur.erreur();
            break;
          }
          // Tested after the read, so a file of exactly CAPACITE_REGISTRE records ends normally
          // and only one more marks it as cut short.
          if (n >= CAPACITE_REGISTRE) {
            tronquee = true;
            break;
          }
          if (garder(ligne)) ecrire_ligne(sortie, ligne);
        }
        std::vector<LigneClient> ajouts;
        // Called once every record has gone through `garder`, so it can rely on what those calls
        // noted, such as a customer not found.
        completer(ajouts);
        for (const LigneClient& ajout : ajouts) ecrire_ligne(sortie, ajout);
        return true;
      },
      avantSynchro, fermeture);
}

bool recopier_clients(Console& console, const TableClients& clients,
                      const AvantSynchro& avantSynchro, FermetureDifferee* fermeture) {
  const int lignes = std::clamp(clients.nbClients, 0, clients.numero.size());
  return reecrireFichierDonnees(
      console, CHEMIN_CLIENTS,
      [&](LecteurChamps& /*lecteur*/, TamponEcriture& sortie, bool& /*tronquee*/) {
        // The reader and the truncation flag go unused, since the table stands for the file; rows
        // keep the table's order.
        for (int i = 0; i < lignes; ++i) {
          const auto rang = static_cast<std::size_t>(i);
          sortie.avancer(static_cast<std::size_t>(formater_client(
              sortie.place(), clients.numero[i], clients.cagnotte[rang], clients.etat[rang])));
        }
        return true;
      },
      avantSynchro, fermeture);
}

int sauvegarde_clients(Console& console, const TableClients& clients) {
  if (!ecrire_clients(console, clients)) {
    // Nothing may come between the failed write and this line, or errno could change.
    console.signalerErreurSysteme("fopen", errno);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- cart lines

float cagnotte_ajustee(float cagnotte, double taux, float montant) {
  return cagnotte_sans_zero_negatif(static_cast<float>(
      std::fma(taux, static_cast<double>(montant), static_cast<double>(cagnotte))));
}

float cagnotte_apres_ajout(float cagnotte, float prix, int quantite) {
  // Four articles at 2.50 make 10.00 and credit 1.00. The price is multiplied in float before the
  // double-precision step.
  return cagnotte_ajustee(cagnotte, TAUX_CAGNOTTE, prix * static_cast<float>(quantite));
}

float cagnotte_apres_changement(float cagnotte, float prix, int ancienne, int nouvelle) {
  // Old minus new first, so a larger quantity raises the pot.
  const float ecart = (static_cast<float>(ancienne) - static_cast<float>(nouvelle)) * prix;
  // Two negatives make the credit: from 2 to 5 articles at 10.00 the difference is -30.00, and
  // -0.1 times that adds 3.00. From 5 to 2 it takes 3.00 back.
  return cagnotte_ajustee(cagnotte, -TAUX_CAGNOTTE, ecart);
}

void supprimer_article(Panier& panier, int reference, int numeroClient,
                       const TableArticles& articles, TableClients& clients) {
  const int ligne = trouver_index_article(reference, panier.reference, panier.nbLignes);
  if (ligne < 0) return;
  // Read before the shift below, which overwrites this row; the credit is worked out from it.
  const int quantite = panier.quantite[ligne];
  // Later lines move up one, keeping their order. The old last row keeps its values but falls
  // outside nbLignes.
  for (int i = ligne; i + 1 < panier.nbLignes; ++i) {
    panier.reference[i] = panier.reference[i + 1];
    panier.quantite[i] = panier.quantite[i + 1];
  }
  --panier.nbLignes;

  const int article = trouver_index_article(reference, articles.reference, articles.nbArticles);
  const int client = trouver_index_client(numeroClient, clients.numero, clients.nbClients);
  // The cart line is already gone here; with an unknown article or customer only the pot is left
  // as it was.
  if (article < 0 || client < 0) return;
  const float prixLigne = articles.prix[article] * static_cast<float>(quantite);
  // Uses the article's current price: three at 4.00 make 12.00, so 1.20 leaves the pot.
  clients.cagnotte[client] = cagnotte_ajustee(clients.cagnotte[client], -TAUX_CAGNOTTE, prixLigne);
}
