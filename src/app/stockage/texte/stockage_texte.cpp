// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/stockage_texte.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "app/console/console.h"
#include "app/core_logic/argent.h"
#include "app/core_logic/caisse.h"
#include "app/core_logic/client.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/responsable.h"
#include "app/stockage/texte/fusion_registre.h"
#include "app/stockage/texte/reprise.h"

namespace {

Resultat depuisErrno() { return Resultat::es(errno == 0 ? EIO : errno); }

Resultat depuisVerrou(int erreur) {
  if (erreur == 0) return Resultat::reussi();
  return {.echec = erreur == EAGAIN ? Echec::Occupe : Echec::EntreeSortie, .cause = erreur};
}

}  // namespace

Resultat StockageTexte::ouvrir() {
  const int erreur = verrous_.ouvrir();
  if (erreur != 0) return Resultat::es(erreur);
  // A session that writes holds the write lock from its temporary's creation
  // to its rename: whatever is left while no one holds it is a dead
  // session's. When someone writes, the next session will clean.
  if (verrous_.essayerEcriture() == 0) {
    supprimerDebris();
    verrous_.rendreEcriture();
  }
  return Resultat::reussi();
}

Resultat StockageTexte::ouvrirSessionClient() { return ouvrir(); }

Resultat StockageTexte::prendreClient(int numero) {
  return depuisVerrou(verrous_.prendreClient(numero));
}

void StockageTexte::libererClient(int numero) { verrous_.rendreClient(numero); }

Resultat StockageTexte::ouvrirSessionResponsable() {
  const Resultat ouvert = ouvrir();
  if (!ouvert.ok()) return ouvert;
  return depuisVerrou(verrous_.prendreResponsable());
}

Resultat StockageTexte::charger(TableArticles& articles, TableClients& clients) {
  const Resultat illisible{.echec = Echec::Illisible, .signale = true};
  // A file that exists but cannot be read must not be replaced by an empty one.
  if (chargementArticles(console_, articles, CAPACITE_CATALOGUE) == CHARGEMENT_IMPOSSIBLE) {
    return illisible;
  }
  if (charger_clients(console_, clients, CAPACITE_REGISTRE) == CHARGEMENT_IMPOSSIBLE)
    return illisible;
  return Resultat::reussi();
}

Resultat StockageTexte::chargerPourClient(TableArticles& articles, bool& registreVide) {
  // The register is read whole as always, for what its reading reports; the
  // visit itself takes only its customer's row, once held.
  TableClients clients;
  const Resultat r = charger(articles, clients);
  registreVide = clients.nbClients <= 0;
  return r;
}

Resultat StockageTexte::lireClient(int numero, LigneClient& ligne) {
  std::unordered_map<int, LigneStockee> lignes;
  lignes[numero];
  errno = 0;
  if (!lire_lignes_stockees(lignes)) return depuisErrno();
  const LigneStockee& lue = lignes[numero];
  if (!lue.trouvee) return {.echec = Echec::Absent, .cause = ENOENT};
  ligne = lue.ligne;
  return Resultat::reussi();
}

std::vector<Reprise> StockageTexte::reprendre(int numero, TableClients& clients) {
  std::vector<Reprise> faites;
  const off_t point = lire_point_journal();
  std::unordered_map<int, VenteJournal> dernieres;
  off_t fin = 0;
  if (!lire_ventes_recentes(point, dernieres, fin)) {
    // Held elsewhere too long: whether this customer's last sale reached the
    // register cannot be told, and shopping from the pot loaded could undo it.
    if (errno == EWOULDBLOCK) {
      Reprise occupe;
      occupe.numeroClient = numero;
      occupe.cagnotte = {.echec = Echec::Occupe, .cause = EWOULDBLOCK};
      faites.push_back(occupe);
    }
    return faites;  // otherwise the checkout will say so
  }
  off_t nouveauPoint = fin;
  // In the journal's order, so that completions are told in that order.
  std::vector<const VenteJournal*> ventes;
  ventes.reserve(dernieres.size());
  for (const auto& [client, v] : dernieres) ventes.push_back(&v);
  std::sort(ventes.begin(), ventes.end(),
            [](const VenteJournal* a, const VenteJournal* b) { return a->debut < b->debut; });
  // Judged on the register as stored now, not on the tables this session
  // loaded: another till may have moved a pot since. The held customer's
  // pot is taken from it too, so that this visit starts from the stored one.
  std::unordered_map<int, LigneStockee> stockees;
  if (numero >= 0) stockees[numero];
  bool aCompleter = false;
  for (const VenteJournal* v : ventes) {
    if (v->apres != v->avant) {
      stockees[v->vente.numeroClient];
      aCompleter = true;
    }
  }
  // Only a sale whose pot moved can need them; read before the register,
  // which the manager rewrites after them.
  const auto recrees = aCompleter ? lire_numeros_recrees(fin) : std::unordered_map<int, off_t>{};
  if (!lire_lignes_stockees(stockees)) return faites;  // the checkout will say so
  if (numero >= 0 && stockees[numero].trouvee) {
    const int i = trouver_index_client(numero, clients.numero, clients.nbClients);
    if (i >= 0) clients.cagnotte[static_cast<std::size_t>(i)] = stockees[numero].ligne.cagnotte;
  }
  for (const VenteJournal* vente : ventes) {
    const VenteJournal& v = *vente;
    const int client = v.vente.numeroClient;
    if (v.apres == v.avant) continue;  // the pot did not move
    // A deleted customer's, its number given to a new one since.
    const auto recree = recrees.find(client);
    if (recree != recrees.end() && v.debut < recree->second) continue;
    const LigneStockee& stockee = stockees[client];
    if (!stockee.trouvee) continue;  // no row to complete
    // Applied, or a pot that is neither (edited by hand): settled.
    if (centimes(stockee.ligne.cagnotte) != static_cast<double>(v.avant)) continue;
    // Unfinished, or in progress at another till: only its holder completes it.
    const bool tenu = client == numero || (numero < 0 && verrous_.prendreClient(client) == 0);
    if (!tenu) {
      nouveauPoint = std::min(nouveauPoint, v.debut);
      continue;
    }
    Reprise r;
    r.sequence = v.sequence;
    r.numeroClient = client;
    float completee = stockee.ligne.cagnotte;
    r.cagnotte = completer(v, completee);
    // A customer added after this session's load is in the file only.
    const int i = trouver_index_client(client, clients.numero, clients.nbClients);
    if (i >= 0) clients.cagnotte[static_cast<std::size_t>(i)] = completee;
    if (r.cagnotte.ok() && r.cagnotte.cause == 0) {
      Vente reprise = v.vente;
      reprise.type = TypeVente::Reprise;
      reprise.venteReprise = v.sequence;
      r.vente = ajouterVente(reprise, Panier{});
      if (r.vente.ok()) {
        ajouter_evenement(console_,
                          {TypeEvenement::VenteReprise, "client " + std::to_string(client),
                           "vente n°" + std::to_string(v.sequence),
                           description_client(completee, stockee.ligne.etat)},
                          horloge_.maintenant(), attendre_vraiment, &suiviHorloge_);
      }
    }
    if (numero < 0) verrous_.rendreClient(client);
    if (!r.cagnotte.ok()) {
      faites.push_back(r);
      return faites;  // the point stays: nothing settled is recorded
    }
    if (r.cagnotte.cause == 0) faites.push_back(r);
  }
  // Moved on once the tail is long, and only past renames made durable
  // first: a checkout's rename is not synced, and a checkpoint past its
  // record must never outlive it. Skipped while another session writes.
  if (nouveauPoint - point >= ECART_POINT_JOURNAL && verrous_.essayerEcriture() == 0) {
    synchroniserDossier(DOSSIER_DONNEES);
    ecrire_point_journal(nouveauPoint);
    verrous_.rendreEcriture();
  }
  return faites;
}

Resultat StockageTexte::ajouterVente(const Vente& vente, const Panier& panier) {
  errno = 0;
  return ajouter_vente(
             console_, vente, panier, [this] { return horloge_.maintenant(); }, attendre_vraiment,
             &suiviHorloge_)
             ? Resultat::reussi()
             : depuisErrno();
}

Resultat StockageTexte::completer(const VenteJournal& v, float& cagnotte) {
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  // Under the write lock, on the register as stored now: the pot from before
  // becomes the sale's; one that reached the file meanwhile stays.
  bool vu = false;
  bool pose = false;
  errno = 0;
  const bool fait = reecrire_clients(
      console_,
      [&](LigneClient& ligne) {
        if (!vu && ligne.numero == v.vente.numeroClient) {
          vu = true;
          if (centimes(ligne.cagnotte) == static_cast<double>(v.avant)) {
            ligne.cagnotte = v.vente.cagnotteFinale;
            pose = true;
          }
          cagnotte = ligne.cagnotte;
        }
        return true;
      },
      [](std::vector<LigneClient>& /*ajouts*/) {});
  if (!fait) return depuisErrno();
  // Done by someone else, or gone: nothing to record.
  if (!pose) return {.echec = Echec::Aucun, .cause = EALREADY};
  return Resultat::reussi();
}

void StockageTexte::inscrireSeul(const Vente& vente, const Panier& panier, Encaissement& etat) {
  etat.venteTentee = true;
  etat.vente = ajouterVente(vente, panier);
}

void StockageTexte::inscrire(const Vente& vente, const Panier& panier, Encaissement& etat) {
  if (etat.venteTentee) return;
  // Another session writing: the record goes first, the pot waits its turn.
  if (verrous_.essayerEcriture() != 0) {
    inscrireSeul(vente, panier, etat);
    return;
  }
  // Otherwise the pot's new register is written first and the record goes
  // between that write and its sync, so that one commit of the disk carries
  // both; the rename still comes after the record. What the register's save
  // prints is held and told by encaisser, after the record's failure.
  console_.retenirErreurs(&erreursRetenues_);
  ecrireCagnotte(vente, etat, [&] {
    console_.retenirErreurs(nullptr);
    inscrireSeul(vente, panier, etat);
    console_.retenirErreurs(&erreursRetenues_);
    return !etat.vente.ok();
  });
  console_.retenirErreurs(nullptr);
  verrous_.rendreEcriture();
  // The register could not be written: the record still goes.
  if (!etat.venteTentee) inscrireSeul(vente, panier, etat);
  cagnotteTentee_ = true;
}

void StockageTexte::encaisser(const Vente& vente, const Panier& panier, Encaissement& etat) {
  inscrire(vente, panier, etat);
  if (cagnotteTentee_) {
    cagnotteTentee_ = false;
    // Nothing held writes nothing: standard output stays pending.
    if (!erreursRetenues_.empty()) console_.ecrireErreur(erreursRetenues_);
    erreursRetenues_.clear();
    return;
  }
  // A pot tried again, or one that waited for another session's write.
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) {
    etat.cagnotte = Resultat::es(ecriture.erreur());
    return;
  }
  ecrireCagnotte(vente, etat, [&] { return !etat.vente.ok(); });
}

void StockageTexte::ecrireCagnotte(const Vente& vente, Encaissement& etat,
                                   const AvantSynchro& avantSynchro) {
  // The first row with that number, as a look-up finds it, gets the pot;
  // every other row stays as stored now.
  bool pose = false;
  errno = 0;
  const bool fait = reecrire_clients(
      console_,
      [&](LigneClient& ligne) {
        if (!pose && ligne.numero == vente.numeroClient) {
          // Under the hold nobody else moves this pot: the stored one is the
          // one the visit started from, and the visit's own is written. Only
          // a hand edit can make it another; one that leaves too little for
          // the deduction is kept as it is.
          const CagnotteEnregistree pot =
              cagnotte_a_enregistrer(ligne.cagnotte, vente.cagnotteInitiale, vente.cagnotteFinale,
                                     vente.deduit, vente.credits);
          if (pot.possible) ligne.cagnotte = pot.cagnotte;
          pose = true;
        }
        return true;
      },
      [](std::vector<LigneClient>& /*ajouts*/) {},
      // The record written, a rename lost in a crash is redone from it by the
      // next session: the directory's sync can go. Without it, it stays.
      avantSynchro);
  if (!fait) {
    etat.cagnotte = depuisErrno();
  } else {
    etat.cagnotte = pose ? Resultat::reussi() : Resultat{.echec = Echec::Absent};
  }
}

Resultat StockageTexte::renoncer(const Vente& vente, const Panier& panier) {
  Vente abandon = vente;
  abandon.type = TypeVente::CagnotteNonEnregistree;
  return ajouterVente(abandon, panier);
}

Resultat StockageTexte::enregistrerCatalogue(const ModificationsCatalogue& modifications) {
  // The manager's save starts here; the register's save gets what is left.
  attenteEnregistrementMs_ = 0;
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS, &attenteEnregistrementMs_);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  errno = 0;
  return reecrire_articles(console_, modifications) ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::enregistrerRegistre(const ModificationsRegistre& modifications) {
  const int reste = std::max(DELAI_ECRITURE_MS - attenteEnregistrementMs_, 0);
  attenteEnregistrementMs_ = 0;
  const EcritureTenue ecriture(verrous_, horloge_, reste);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  // A number added, or one whose row goes while a duplicate stays, is
  // another customer from now on: the sales still read after the checkpoint
  // must never be completed into its row. Said durably before it is written.
  auto autreClient = [](const ModificationClient& m) {
    return m.genre != ModificationClient::Genre::Etat;
  };
  std::unordered_map<int, VenteJournal> dernieres;
  off_t fin = 0;
  if (std::any_of(modifications.begin(), modifications.end(), autreClient) &&
      lire_ventes_recentes(lire_point_journal(), dernieres, fin)) {
    std::unordered_map<int, off_t> recrees;
    for (const ModificationClient& m : modifications) {
      if (autreClient(m) && dernieres.contains(m.numero)) recrees[m.numero] = fin;
    }
    errno = 0;
    if (!recrees.empty() && !ecrire_numeros_recrees(recrees)) return depuisErrno();
  }
  FusionRegistre fusion(modifications);
  errno = 0;
  const bool fait = reecrire_clients(
      console_, [&](LigneClient& ligne) { return fusion.garder(ligne); },
      [&](std::vector<LigneClient>& ajouts) { fusion.completer(ajouts); });
  return fait ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::lireJournal(std::string& contenu) {
  if (lire_journal(contenu) == 0) return Resultat::reussi();
  if (errno == ENOENT) return {.echec = Echec::Absent, .cause = ENOENT};
  return depuisErrno();
}

Resultat StockageTexte::lireMotDePasse(std::string& chiffre, int& decalage) {
  if (lire_mot_de_passe(chiffre, decalage)) return Resultat::reussi();
  return {.echec = Echec::Illisible};
}

Resultat StockageTexte::enregistrerMotDePasse(const std::string& chiffre, int decalage) {
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  errno = 0;
  return ecrire_mot_de_passe(chiffre, decalage) ? Resultat::reussi() : depuisErrno();
}
