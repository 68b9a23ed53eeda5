// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/stockage_texte.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "app/console/console.h"
#include "app/core_logic/argent.h"
#include "app/core_logic/caisse.h"
#include "app/core_logic/client.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/fusion_registre.h"
#include "app/core_logic/impressions.h"
#include "app/core_logic/responsable.h"
#include "app/core_logic/signature.h"
#include "app/disque/disque.h"
#include "app/stockage/texte/clotures_jour.h"
#include "app/stockage/texte/remplacement.h"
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
    // An import a crash interrupted is finished before anything is read.
    errno = 0;
    const bool termine = terminer_remplacement_catalogue(&verrous_);
    const int cause = errno == 0 ? EIO : errno;
    supprimerDebris();
    verrous_.rendreEcriture();
    if (!termine) return Resultat::es(cause);
  }
  return Resultat::reussi();
}

Resultat StockageTexte::ouvrirSessionClient() { return ouvrir(); }

Resultat StockageTexte::prendreClient(int numero) {
  return depuisVerrou(verrous_.prendreClient(numero));
}

void StockageTexte::libererClient(int numero) { verrous_.rendreClient(numero); }

Resultat StockageTexte::cloturerJournees() {
  errno = 0;
  return cloturer_journal(
             console_, [this] { return horloge_.maintenant(); }, attendre_vraiment, reglages_)
             ? Resultat::reussi()
             : depuisErrno();
}

Resultat StockageTexte::ouvrirSessionResponsable() {
  const Resultat ouvert = ouvrir();
  if (!ouvert.ok()) return ouvert;
  return depuisVerrou(verrous_.prendreResponsable());
}

Resultat StockageTexte::charger(TableArticles& articles, TableClients& clients) {
  const Resultat illisible{.echec = Echec::Illisible, .signale = true};
  // The pots loaded tell which sales before here may be unfinished; of
  // those after, nothing is judged on them.
  if (!fin_du_journal(finAuChargement_)) finAuChargement_ = 0;
  // The tables are kept for the saves only when both files were read whole
  // at one even generation (no rewrite under way or in between).
  catalogueCharge_.lu = registreCharge_.lu = false;
  articlesCharges_ = &articles;
  clientsCharges_ = &clients;
  std::uint64_t avant = 0;
  const bool generationLue = verrous_.lireGeneration(avant);
  // A file that exists but cannot be read must not be replaced by an empty one.
  const int nbArticles = chargementArticles(console_, articles, CAPACITE_CATALOGUE);
  if (nbArticles == CHARGEMENT_IMPOSSIBLE) return illisible;
  const int nbClients = charger_clients(console_, clients, CAPACITE_REGISTRE);
  if (nbClients == CHARGEMENT_IMPOSSIBLE) return illisible;
  std::uint64_t apres = 0;
  const bool stable =
      generationLue && avant % 2 == 0 && verrous_.lireGeneration(apres) && apres == avant;
  catalogueCharge_.lu = stable && nbArticles >= 0 && !articles.tronquee &&
                        disque().etatChemin(CHEMIN_ARTICLES, &catalogueCharge_.etat) == 0;
  registreCharge_.lu = stable && nbClients >= 0 && !clients.tronquee &&
                       disque().etatChemin(CHEMIN_CLIENTS, &registreCharge_.etat) == 0;
  generationCharges_ = avant;
  // A rewrite between the reads and the status leaves the generation raised.
  catalogueCharge_.lu = catalogueCharge_.lu && intact(catalogueCharge_);
  registreCharge_.lu = registreCharge_.lu && intact(registreCharge_);
  return Resultat::reussi();
}

namespace {

bool memeEtat(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

bool StockageTexte::intact(const FichierCharge& f) const {
  if (!f.lu) return false;
  std::uint64_t g = 0;
  struct stat st {};
  return verrous_.lireGeneration(g) && g == generationCharges_ &&
         disque().etatChemin(f.chemin, &st) == 0 && memeEtat(st, f.etat);
}

void StockageTexte::suivreReecriture(FichierCharge& ecrit, bool avantLu, std::uint64_t avant) {
  ecrit.lu = false;
  std::uint64_t apres = 0;
  if (avantLu && avant == generationCharges_ && verrous_.lireGeneration(apres) && apres % 2 == 0) {
    generationCharges_ = apres;
  } else {
    catalogueCharge_.lu = registreCharge_.lu = false;
  }
}

Resultat StockageTexte::chargerPourClient(TableArticles& articles, bool& registreVide) {
  const Resultat illisible{.echec = Echec::Illisible, .signale = true};
  registreVide = true;
  registreLu_ = false;
  if (!fin_du_journal(finAuChargement_)) finAuChargement_ = 0;
  if (chargementArticles(console_, articles, CAPACITE_CATALOGUE) == CHARGEMENT_IMPOSSIBLE) {
    return illisible;
  }
  // The register is read whole as always, for what its reading reports; the
  // visit itself takes only its customer's row, once held. The rows are
  // kept: while the file stays the one read, the look-ups and the checkout's
  // rewrite take them instead of reading it again. A save between the two
  // readings of the generation, or one in progress, leaves them unused.
  std::uint64_t avant = 0;
  const bool generationLue = verrous_.lireGeneration(avant);
  bool tronque = false;
  const int n = charger_lignes_clients(console_, registre_, tronque);
  if (n == CHARGEMENT_IMPOSSIBLE) {
    registre_ = {};
    return illisible;
  }
  registreVide = n <= 0;
  std::uint64_t apres = 0;
  registreLu_ = generationLue && n >= 0 && !tronque && avant % 2 == 0 &&
                disque().etatChemin(CHEMIN_CLIENTS, &etatRegistre_) == 0 &&
                verrous_.lireGeneration(apres) && apres == avant;
  generationRegistre_ = avant;
  if (!registreLu_) registre_ = {};
  return Resultat::reussi();
}

bool StockageTexte::registreIntact() const {
  if (!registreLu_) return false;
  std::uint64_t g = 0;
  struct stat st {};
  return verrous_.lireGeneration(g) && g == generationRegistre_ &&
         disque().etatChemin(CHEMIN_CLIENTS, &st) == 0 && st.st_ino == etatRegistre_.st_ino &&
         st.st_dev == etatRegistre_.st_dev && st.st_size == etatRegistre_.st_size &&
         st.st_mtim.tv_sec == etatRegistre_.st_mtim.tv_sec &&
         st.st_mtim.tv_nsec == etatRegistre_.st_mtim.tv_nsec &&
         st.st_ctim.tv_sec == etatRegistre_.st_ctim.tv_sec &&
         st.st_ctim.tv_nsec == etatRegistre_.st_ctim.tv_nsec;
}

bool StockageTexte::lireLignesStockees(std::unordered_map<int, LigneStockee>& lignes) const {
  if (!registreIntact()) return lire_lignes_stockees(lignes);
  if (lignes.size() == 1) {
    // One number, the usual case: compared in place, no hashing a row.
    auto& [numero, stockee] = *lignes.begin();
    const auto trouve = std::find_if(registre_.begin(), registre_.end(),
                                     [n = numero](const LigneClient& l) { return l.numero == n; });
    if (trouve != registre_.end() && !stockee.trouvee)
      stockee = {.ligne = *trouve, .trouvee = true};
    return true;
  }
  std::size_t restantes = lignes.size();
  for (const LigneClient& ligne : registre_) {
    if (restantes == 0) break;
    const auto trouve = lignes.find(ligne.numero);
    if (trouve == lignes.end() || trouve->second.trouvee) continue;
    trouve->second = {.ligne = ligne, .trouvee = true};
    --restantes;
  }
  return true;
}

Resultat StockageTexte::lireClient(int numero, LigneClient& ligne) {
  std::unordered_map<int, LigneStockee> lignes;
  lignes[numero];
  errno = 0;
  if (!lireLignesStockees(lignes)) return depuisErrno();
  const LigneStockee& lue = lignes[numero];
  if (!lue.trouvee) return {.echec = Echec::Absent, .cause = ENOENT};
  ligne = lue.ligne;
  return Resultat::reussi();
}

int StockageTexte::examinerJournal() {
  // A journal held elsewhere is not waited for here: the completions wait
  // for it, and judge.
  if (!examiner_journal(examen_, false)) examen_ = {};
  return examen_.altere;
}

std::vector<Reprise> StockageTexte::reprendre(int numero, TableClients& clients) {
  std::vector<Reprise> faites;
  auto occupe = [&] {
    // Held elsewhere too long: whether this customer's last sale reached the
    // register cannot be told, and shopping from the pot loaded could undo it.
    if (errno == EWOULDBLOCK) {
      Reprise r;
      r.numeroClient = numero;
      r.cagnotte = {.echec = Echec::Occupe, .cause = EWOULDBLOCK};
      faites.push_back(r);
    }
    return faites;  // otherwise the checkout will say so
  };
  if (!examen_.fait && !examiner_journal(examen_, true)) return occupe();
  // The held customer's pot as stored now, read after the hold: this visit
  // starts from it, and its last sale is judged on it.
  std::unordered_map<int, LigneStockee> stockees;
  if (numero >= 0) {
    stockees[numero];
    if (!lireLignesStockees(stockees)) return faites;  // the checkout will say so
  }
  const LigneStockee tenu = numero >= 0 ? stockees[numero] : LigneStockee{};
  if (tenu.trouvee) {
    const int i = trouver_index_client(numero, clients.numero, clients.nbClients);
    if (i >= 0) clients.cagnotte[static_cast<std::size_t>(i)] = tenu.ligne.cagnotte;
  }
  // A sale may be unfinished while the pot known for its customer is still
  // the one from before it; the others' are judged again once held.
  const PeutEtreEnSuspens peutEtre = [&](int client, long long avant) {
    if (client == numero) {
      return tenu.trouvee && centimes(tenu.ligne.cagnotte) == static_cast<double>(avant);
    }
    // The pot loaded: a sale after the load, to which it may not answer,
    // is never passed by the checkpoint (below).
    const int i = trouver_index_client(client, clients.numero, clients.nbClients);
    return i >= 0 &&
           centimes(clients.cagnotte[static_cast<std::size_t>(i)]) == static_cast<double>(avant);
  };
  std::unordered_map<int, VenteJournal> enSuspens;
  off_t fin = 0;
  PointJournal nouveauPoint;
  // The checkpoint never passes what this session did not check, nor a
  // sale its tables were loaded before.
  const off_t limite = std::min(examen_.fin, finAuChargement_);
  if (!lire_ventes_en_suspens(examen_.point, limite, peutEtre, enSuspens, fin, nouveauPoint)) {
    return occupe();
  }
  // A deleted customer's, its number given up or to a new one since.
  std::unordered_map<int, off_t> reattribues;
  for (const auto& [client, v] : enSuspens) reattribues[client] = 0;
  if (!lire_reattributions(reattribues)) {
    // A deleted customer's sale cannot be told from this one's: none is
    // completed now. This customer shopping from the pot before its sale
    // would undo it: the session stops as when the data is busy.
    if (numero >= 0 && enSuspens.contains(numero)) {
      Reprise r;
      r.numeroClient = numero;
      r.cagnotte = {.echec = Echec::Occupe, .cause = errno};
      faites.push_back(r);
      return faites;
    }
    for (const auto& [client, v] : enSuspens) {
      if (v.devant.offset < nouveauPoint.offset) nouveauPoint = v.devant;
    }
    enSuspens.clear();
  }
  std::erase_if(enSuspens, [&](const auto& e) { return e.second.debut < reattribues[e.first]; });
  // In the journal's order, so that completions are told in that order.
  std::vector<const VenteJournal*> ventes;
  ventes.reserve(enSuspens.size());
  for (const auto& [client, v] : enSuspens) ventes.push_back(&v);
  std::sort(ventes.begin(), ventes.end(),
            [](const VenteJournal* a, const VenteJournal* b) { return a->debut < b->debut; });
  for (const VenteJournal* vente : ventes) {
    const VenteJournal& v = *vente;
    const int client = v.vente.numeroClient;
    // Unfinished, or in progress at another till: only its holder completes
    // it, judged on the journal and the register as they are once held.
    bool aJuger = client == numero;
    if (numero < 0 && verrous_.prendreClient(client) == 0) {
      bool suivie = false;
      aJuger = vente_suivante(fin, client, suivie) && !suivie;
      if (!aJuger) verrous_.rendreClient(client);
      if (suivie) continue;  // settled by a later sale or a completion
    }
    if (!aJuger) {
      if (v.devant.offset < nouveauPoint.offset) nouveauPoint = v.devant;
      continue;
    }
    Reprise r;
    r.sequence = v.sequence;
    r.numeroClient = client;
    r.correction = v.vente.type == TypeVente::Correction;
    // A customer added after this session's load is in the file only.
    const int i = trouver_index_client(client, clients.numero, clients.nbClients);
    float completee = i >= 0 ? clients.cagnotte[static_cast<std::size_t>(i)] : 0.0f;
    r.cagnotte = completer(v, completee);
    if (i >= 0 && r.cagnotte.ok()) clients.cagnotte[static_cast<std::size_t>(i)] = completee;
    if (r.cagnotte.ok() && r.cagnotte.cause == 0) {
      Vente reprise = v.vente;
      reprise.type = TypeVente::Reprise;
      reprise.venteReprise = v.sequence;
      r.vente = ajouterVente(reprise, Panier{});
      if (r.vente.ok()) {
        ajouter_evenement(console_,
                          {TypeEvenement::VenteReprise, "client " + std::to_string(client),
                           "vente n°" + std::to_string(v.sequence),
                           description_client(completee, etatCompletee_)},
                          horloge_.maintenant(), attendre_vraiment, &suiviHorloge_, reglages_);
      }
    }
    if (numero < 0) verrous_.rendreClient(client);
    if (!r.cagnotte.ok()) {
      faites.push_back(r);
      return faites;  // the point stays: nothing settled is recorded
    }
    if (r.cagnotte.cause == 0) faites.push_back(r);
  }
  // An alteration found before the new checkpoint is remembered by it.
  nouveauPoint.altere = examen_.point.altere;
  if (nouveauPoint.altere == 0 && examen_.altere > 0 && examen_.altere <= nouveauPoint.lignes) {
    nouveauPoint.altere = examen_.altere;
  }
  // Moved on once the tail is long, and only past renames made durable
  // first: a checkout's rename is not synced, and a checkpoint past its
  // record must never outlive it. Skipped while another session writes.
  if (nouveauPoint.offset - examen_.point.offset >= ECART_POINT_JOURNAL &&
      verrous_.essayerEcriture() == 0) {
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
             &suiviHorloge_, reglages_)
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
  ModificationMarquee modification(verrous_);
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
          etatCompletee_ = ligne.etat;
        }
        return true;
      },
      [](std::vector<LigneClient>& /*ajouts*/) {}, [&] { return modification.avantSynchro(); });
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
  // The file still the one loaded: its rows are the ones kept.
  const std::vector<LigneClient>* stockees = registreIntact() ? &registre_ : nullptr;
  // Whatever this rewrite does, the rows kept are the file's no more.
  registreLu_ = false;
  ModificationMarquee modification(verrous_);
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
      [&] { return modification.avantSynchro([&] { return !avantSynchro || avantSynchro(); }); },
      stockees, &fermetures_);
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
  const bool depuisTable = modifications.empty() && intact(catalogueCharge_);
  std::uint64_t avant = 0;
  const bool avantLu = verrous_.lireGeneration(avant);
  bool fait = false;
  {
    ModificationMarquee modification(verrous_);
    const AvantSynchro marquer = [&] { return modification.avantSynchro(); };
    errno = 0;
    fait = depuisTable ? recopier_articles(console_, *articlesCharges_, marquer, &fermetures_)
                       : reecrire_articles(console_, modifications, marquer, &fermetures_);
  }
  const int erreur = errno;
  suivreReecriture(catalogueCharge_, avantLu, avant);
  errno = erreur;
  return fait ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::enregistrerRegistre(const ModificationsRegistre& modifications) {
  const int reste = std::max(DELAI_ECRITURE_MS - attenteEnregistrementMs_, 0);
  attenteEnregistrementMs_ = 0;
  const EcritureTenue ecriture(verrous_, horloge_, reste);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  // A number added, or one whose row goes while a duplicate stays, is
  // another customer from now on: the sales the journal holds of that
  // number must never be completed into its row. Said durably in the events
  // log before the register is written.
  off_t fin = 0;
  std::vector<Evenement> reattribues;
  for (const ModificationClient& m : modifications) {
    if (m.genre == ModificationClient::Genre::Etat) continue;
    if (reattribues.empty() && !fin_du_journal(fin)) return depuisErrno();
    if (fin == 0) break;  // no sale to keep apart
    const std::string objet = "client " + std::to_string(m.numero);
    if (std::none_of(reattribues.begin(), reattribues.end(),
                     [&](const Evenement& e) { return e.objet == objet; })) {
      reattribues.push_back(
          {TypeEvenement::NumeroReattribue, objet, "-", description_reattribution(fin)});
    }
  }
  errno = 0;
  if (!reattribues.empty() && !ajouter_evenements(console_, reattribues, horloge_.maintenant(),
                                                  attendre_vraiment, &suiviHorloge_, reglages_)) {
    return depuisErrno();
  }
  const bool depuisTable = modifications.empty() && intact(registreCharge_);
  std::uint64_t avant = 0;
  const bool avantLu = verrous_.lireGeneration(avant);
  bool fait = false;
  {
    FusionRegistre fusion(modifications);
    ModificationMarquee modification(verrous_);
    const AvantSynchro marquer = [&] { return modification.avantSynchro(); };
    errno = 0;
    fait = depuisTable ? recopier_clients(console_, *clientsCharges_, marquer, &fermetures_)
                       : reecrire_clients(
                             console_, [&](LigneClient& ligne) { return fusion.garder(ligne); },
                             [&](std::vector<LigneClient>& ajouts) { fusion.completer(ajouts); },
                             marquer, nullptr, &fermetures_);
  }
  const int erreur = errno;
  suivreReecriture(registreCharge_, avantLu, avant);
  errno = erreur;
  return fait ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::chargerLibelles(Libelles& libelles, Boutique& boutique) {
  const Resultat illisible{.echec = Echec::Illisible, .signale = true};
  if (charger_libelles(console_, libelles) == CHARGEMENT_IMPOSSIBLE) return illisible;
  if (charger_boutique(console_, boutique) == CHARGEMENT_IMPOSSIBLE) return illisible;
  return Resultat::reussi();
}

Resultat StockageTexte::remplacerCatalogue(const TableArticles& articles,
                                           const Libelles& libelles) {
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  // Marked as any rewrite of a data file: a session that read the
  // catalogue reads it again.
  verrous_.commencerModification();
  errno = 0;
  const bool fait = remplacer_catalogue(console_, articles, libelles);
  const int cause = errno;
  verrous_.finirModification();
  errno = cause;
  return fait ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::lireJournal(TypeJournal journal, VisiteurJournal& visiteur,
                                    unsigned long long& incomplete) {
  incomplete = 0;
  // Under the shared lock for the whole reading: a record being appended is
  // seen whole or not at all.
  const int fd =
      ouvrir_en_lecture(journal == TypeJournal::Ventes ? CHEMIN_JOURNAL : CHEMIN_EVENEMENTS);
  if (fd < 0) {
    if (errno == ENOENT) return {.echec = Echec::Absent, .cause = ENOENT};
    return depuisErrno();
  }
  LecteurLignes lecteur(fd);
  Resultat resultat;
  for (bool suite = true; suite;) {
    std::string_view texte;
    const LecteurLignes::Etat etat = lecteur.suivante(texte);
    if (etat == LecteurLignes::Etat::Fin) break;
    if (etat == LecteurLignes::Etat::Erreur) {
      resultat = depuisErrno();
      break;
    }
    if (etat == LecteurLignes::Etat::Incomplete) {
      incomplete = lecteur.longueur();
      break;
    }
    const bool tropLongue = etat == LecteurLignes::Etat::TropLongue;
    suite = visiteur.ligne(tropLongue ? std::string_view() : texte, tropLongue);
  }
  disque().fermer(fd);
  return resultat;
}

Resultat StockageTexte::lireClePublique(std::string& texte) {
  if (lire_debut_cle(CHEMIN_CLE_PUBLIQUE, texte)) return Resultat::reussi();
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
