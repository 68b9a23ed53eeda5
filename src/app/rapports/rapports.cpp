// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rapports/rapports.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/console/console.h"
#include "app/core_logic/apercu.h"
#include "app/core_logic/cagnotte_hors_caisse.h"
#include "app/core_logic/completude.h"
#include "app/core_logic/controle_corrections.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/graphique.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/rapport_html.h"
#include "app/core_logic/recu.h"
#include "app/core_logic/signataire.h"
#include "app/core_logic/signataire_client.h"
#include "app/core_logic/signature.h"
#include "app/stockage/stockage.h"

namespace {

// ---------------------------------------------------------------- the journal

bool dans_les_jours(const OptionsJournal& o, std::string_view jour) {
  // Dates compare as text: AAAA-MM-JJ sorts like the calendar.
  return (o.depuis.empty() || jour >= std::string_view(o.depuis)) &&
         (o.jusqua.empty() || jour <= std::string_view(o.jusqua));
}

int largeur(std::string_view s) { return static_cast<int>(s.size()); }

// How reading a chained journal through ended.
struct Parcours {
  bool lu = true;  // false: the journal could not be read, said on standard error
  Alteration alteration = Alteration::Aucune;
  unsigned long long incomplete = 0;  // bytes of an unfinished last line
};

// Each line the storage hands out, checked by `verification`: `ligne()` runs
// at each complete line before it is checked, `visiter(e)` for each sound
// record. The first fault stops the reading.
template <class Lu, class Verification, class Ligne, class Visiter>
class Lecture final : public VisiteurJournal {
 public:
  Lecture(Verification& verification, Ligne& ligne, Visiter& visiter)
      : verification_(verification), ligne_(ligne), visiter_(visiter) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    ligne_();
    Lu e;
    alteration = tropLongue ? Alteration::NombreDeChamps : verification_.lire(texte, e);
    if (alteration != Alteration::Aucune) return false;
    visiter_(e);
    return true;
  }
  Alteration alteration = Alteration::Aucune;

 private:
  Verification& verification_;
  Ligne& ligne_;
  Visiter& visiter_;
};

// Reads `journal` (none reads as empty) through `verification`.
template <class Lu, class Verification, class Ligne, class Visiter>
Parcours parcourir(Console& console, Stockage& stockage, TypeJournal journal,
                   Verification& verification, Ligne ligne, Visiter visiter) {
  Parcours p;
  Lecture<Lu, Verification, Ligne, Visiter> lecture(verification, ligne, visiter);
  const Resultat lu = stockage.lireJournal(journal, lecture, p.incomplete);
  p.alteration = lecture.alteration;
  if (!lu.ok() && lu.echec != Echec::Absent) {
    if (!lu.signale) {
      // What was printed before the failure comes first.
      console.vider();
      console.signalerErreurSysteme(
          stockage.nom(journal == TypeJournal::Ventes ? Donnee::Journal : Donnee::Evenements),
          lu.cause);
    }
    p.lu = false;
  }
  return p;
}

// ---------------------------------------------------------------- CSV

class Csv {
 public:
  explicit Csv(bool francais) : separateur_(francais ? ';' : ','), francais_(francais) {}
  void champ(std::string_view texte) {
    if (!premier_) ligne_ += separateur_;
    premier_ = false;
    if (texte.find_first_of(francais_ ? ";\"\r\n" : ",\"\r\n") == std::string_view::npos) {
      ligne_ += texte;
      return;
    }
    ligne_ += '"';
    for (char c : texte) {
      if (c == '"') ligne_ += '"';
      ligne_ += c;
    }
    ligne_ += '"';
  }
  // An amount: a decimal comma for a French spreadsheet.
  void montant(std::string_view texte) {
    if (!francais_) return champ(texte);
    std::string t(texte);
    const std::size_t point = t.rfind('.');
    if (point != std::string::npos) t[point] = ',';
    champ(t);
  }
  void vides(int n) {
    for (int i = 0; i < n; ++i) champ("");
  }
  void terminer(Console& console) {
    ligne_ += "\r\n";
    console.ecrire(ligne_);
    ligne_.clear();
    premier_ = true;
  }

 private:
  std::string ligne_;
  bool premier_ = true;
  char separateur_;
  bool francais_;
};

// The header of a CSV, its separators in the chosen format.
void en_tete_csv(Console& console, const OptionsJournal& o, std::string_view colonnes) {
  if (o.csvFr) console.ecrire("\xEF\xBB\xBF");  // the byte order mark: UTF-8 for a spreadsheet
  std::string t(colonnes);
  if (o.csvFr) std::replace(t.begin(), t.end(), ',', ';');
  console.ecrire(t);
}

constexpr std::string_view COLONNES_JOURNAL =
    "sequence,date,type,client,panier,total,volume,charge,budget,cagnotte_initiale,"
    "cagnotte_creditee,cagnotte_deduite,cagnotte_finale,empreinte_precedente,empreinte,periode,"
    "paiements,refus,grand_total,signature\r\n";

void csv_journal(Console& console, const OptionsJournal& o, const Enregistrement& e) {
  Csv csv(o.csvFr);
  const auto& c = e.champs;
  if (!e.cloture && !e.absente) {
    for (std::size_t i = 0; i < CHAMPS_JOURNAL - 2; ++i) {
      if (i == 8 && c[i] == "-") {
        csv.champ("");  // no budget
      } else if (i >= 5 && i <= 12) {
        csv.montant(c[i]);
      } else {
        csv.champ(c[i]);
      }
    }
    csv.champ(e.precedente);
    csv.champ(e.empreinte);
    csv.vides(4);
    csv.champ(e.signature);
  } else if (e.absente) {
    // The stretch it names in the period's column: "12-15".
    csv.champ(c[0]);
    csv.champ(c[1]);
    csv.champ(c[2]);
    csv.vides(10);
    csv.champ(e.precedente);
    csv.champ(e.empreinte);
    csv.champ(std::string(c[3]) + "-" + std::string(c[4]));
    csv.vides(3);
    csv.champ(e.signature);
  } else {
    csv.champ(c[0]);
    csv.champ(c[1]);
    csv.champ(c[2]);
    csv.vides(2);
    csv.montant(c[6]);
    csv.vides(4);
    csv.montant(c[7]);
    csv.montant(c[8]);
    csv.vides(1);
    csv.champ(e.precedente);
    csv.champ(e.empreinte);
    csv.champ(c[3]);
    csv.champ(c[4]);
    csv.champ(c[5]);
    csv.montant(c[9]);
    csv.champ(e.signature);
  }
  csv.terminer(console);
}

// ---------------------------------------------------------------- the table

// 79 columns: sequence, date and time to the minute, customer, kind, total,
// pot credited, pot spent, pot after.
constexpr std::string_view EN_TETE =
    " Séq. Date             Client Type          Total   Crédits    Déduit  Cagnotte\n";

const char* libelle(TypeVente t) {
  switch (t) {
    case TypeVente::Paiement: return "PAIEMENT";
    case TypeVente::Refus: return "REFUS";
    case TypeVente::CagnotteNonEnregistree: return "NON_ENREG";
    case TypeVente::Reprise: return "REPRISE";
    case TypeVente::Correction: return "CORRECTION";
  }
  return "";
}

void ligne_vente(Console& console, const Enregistrement& e) {
  const auto& c = e.champs;
  console.imprimer("%5d %.10s %.5s %6.*s %-9s %9.*s %9.*s %9.*s %9.*s\n", e.sequence, c[1].data(),
                   c[1].data() + 11, largeur(c[3]), c[3].data(), libelle(e.typeVente),
                   largeur(c[5]), c[5].data(), largeur(c[10]), c[10].data(), largeur(c[11]),
                   c[11].data(), largeur(c[12]), c[12].data());
}

std::string pluriel(long long n, const char* mot) {
  return std::to_string(n) + " " + mot + (n == 1 || n == -1 ? "" : "s");
}

void ligne_cloture(Console& console, const Enregistrement& e, bool cle) {
  const auto& c = e.champs;
  static constexpr const char* QUOI[] = {"du jour", "du mois", "de l'année"};
  const Cloture& b = e.bilan;
  console.imprimer("%5d %.10s %.5s Clôture %s %s, empreinte %.16s\n", e.sequence, c[1].data(),
                   c[1].data() + 11, QUOI[static_cast<int>(b.periode)], b.nom.c_str(),
                   e.empreinte.data());
  console.imprimer("      %s, %s, chiffre d'affaires %s, grand total %s\n",
                   pluriel(b.sommes.paiements, "paiement").c_str(),
                   std::to_string(b.sommes.refus).append(" refus").c_str(),
                   texte_total(b.sommes.chiffre).c_str(), texte_total(b.grandTotal).c_str());
  const char* signature = e.signature.empty()   ? "non signée"
                          : e.signatureVerifiee ? "signature vérifiée"
                          : cle                 ? "signature non vérifiée"
                                                : "signée, sans clé publique pour vérifier";
  console.imprimer("      cagnotte créditée %s, dépensée %s, %s\n",
                   texte_total(b.sommes.credits).c_str(), texte_total(b.sommes.deduit).c_str(),
                   signature);
}

void ligne_absence(Console& console, const Enregistrement& e) {
  const auto& c = e.champs;
  console.imprimer(
      "%5d %.10s %.5s Signature absente des enregistrements %d à %d, empreinte %.16s\n", e.sequence,
      c[1].data(), c[1].data() + 11, e.trou.premier, e.trou.dernier, e.empreinte.data());
}

void imprimer_somme(Console& console, std::string_view titre, const Sommes& s) {
  console.imprimer(
      "%.*s : %s, %lld refus, chiffre d'affaires %s euros, cagnotte créditée %s euros, cagnotte "
      "dépensée %s euros\n",
      largeur(titre), titre.data(), pluriel(s.paiements, "paiement").c_str(), s.refus,
      texte_total(s.chiffre).c_str(), texte_total(s.credits).c_str(),
      texte_total(s.deduit).c_str());
}

void erreur_rouge(Console& console, const std::string& texte) {
  console.ecrireErreur("\033[31mERREUR : " + texte + "\033[0m\n");
}

// The key to verify the closures with: the file `--cle-publique` names, or
// the shop's. False after saying why it cannot be read; `aCle` tells
// whether there is one.
bool charger_cle(Console& console, Stockage& stockage, const OptionsJournal& options,
                 const std::string& nom, CleVerification& cle, bool& aCle) {
  aCle = false;
  if (!options.clePublique.empty()) {
    aCle = cle.charger(options.clePublique.c_str());
  } else {
    std::string texte;
    const Resultat lue = stockage.lireClePublique(texte);
    if (lue.signale) return false;
    if (lue.echec == Echec::Absent) return true;
    aCle = lue.ok() && cle.lire(texte);
  }
  if (!aCle) erreur_rouge(console, "La clé publique " + nom + " n'a pas pu être lue.");
  return aCle;
}

// The whole line a sound record was read from: its fields lie in it in order.
// Whatever its format, a record ends with its digest, or its signature.
std::string_view ligne_de(const Enregistrement& e) {
  const std::string_view premier = e.champs[0];
  const std::string_view dernier = e.signature.empty() ? e.empreinte : e.signature;
  return {premier.data(),
          static_cast<std::size_t>(dernier.data() + dernier.size() - premier.data())};
}

// What the page and the chart need beside the sums: the last closure, whose
// digest is the anchor to note, and the last record's.
struct Ancres {
  int sequenceCloture = 0;
  std::string cloture;  // "clôture du jour 2026-12-22"
  Empreinte empreinteCloture{};
  int sequence = 0;
  Empreinte empreinte{};
};

void copier(std::string_view empreinte, Empreinte& vers) {
  std::copy_n(empreinte.data(), std::min(empreinte.size(), vers.size()), vers.data());
}

std::string seize(const Empreinte& e) { return {e.data(), 16}; }

// The pots found changed outside the till, as the events log tells them:
// warnings, the journal being sound. Only the log's sound events count.
class PotsHorsCaisse final : public VisiteurJournal {
 public:
  PotsHorsCaisse(Console& console, const OptionsJournal& options, const char* registre)
      : console_(console), options_(options), registre_(registre) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    EnregistrementEvenement e;
    if (tropLongue || verification_.lire(texte, e) != Alteration::Aucune) return false;
    const auto& c = e.champs;
    Signalement s;
    if (dans_les_jours(options_, e.jour) && lire_signalement(c[2], c[3], c[4], c[5], s)) {
      console_.imprimerErreur(
          "Attention : la cagnotte du client %d a été modifiée hors caisse : %s euros au journal "
          "(enregistrement %d), %s euros dans %s, constaté le %.10s à %.5s.\n",
          s.client, texte_centimes(s.journal).c_str(), s.sequence,
          texte_centimes(s.stockee).c_str(), registre_, c[1].data(), c[1].data() + 11);
    }
    return true;
  }

 private:
  Console& console_;
  const OptionsJournal& options_;
  const char* registre_;
  VerificationEvenements verification_;
};

// The second reading of the corrections' check: the sales they name.
class RelectureCorrections final : public VisiteurJournal {
 public:
  explicit RelectureCorrections(ControleCorrections& controle) : controle_(controle) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    return tropLongue || controle_.relire(texte);
  }

 private:
  ControleCorrections& controle_;
};

// What --signataire finds wrong with a journal of `nombre` records against
// the service's head, `aTete` being the journal's digest at the head's
// sequence; empty when the journal reaches it.
std::string ecart_a_la_tete(const TeteChaine& tete, int nombre, const Empreinte& aTete) {
  if (tete.sequence == 0) return {};
  const std::string signe = "le service de signature a signé jusqu'à l'enregistrement " +
                            std::to_string(tete.sequence) + " (empreinte " + seize(tete.empreinte) +
                            ")";
  if (nombre == 0) return "Journal vide ou supprimé : " + signe + ".";
  if (nombre < tete.sequence) {
    return "Journal coupé après l'enregistrement " + std::to_string(nombre) + " : " + signe + ".";
  }
  if (aTete != tete.empreinte) {
    return "Journal remplacé : son enregistrement " + std::to_string(tete.sequence) +
           " n'est pas celui que le service de signature a signé (empreinte " +
           seize(tete.empreinte) + ", le journal a " + seize(aTete) + ").";
  }
  return {};
}

}  // namespace

namespace {

// The key a report verifies with, and the fingerprint it must have. False
// after saying why the report cannot go on.
bool preparer_cle(Console& console, Stockage& stockage, const OptionsJournal& options,
                  CleVerification& cle, bool& aCle) {
  // The key first: a report verified against the wrong key proves nothing.
  const std::string nomCle =
      options.clePublique.empty() ? stockage.nom(Donnee::ClePublique) : options.clePublique;
  if (!charger_cle(console, stockage, options, nomCle, cle, aCle)) return false;
  if (!options.empreinteCle.empty()) {
    if (!aCle) {
      erreur_rouge(console, std::string("Aucune clé publique (") +
                                stockage.nom(Donnee::ClePublique) +
                                " ou --cle-publique) dont vérifier l'empreinte.");
      return false;
    }
    if (!cle.empreinte().starts_with(options.empreinteCle)) {
      erreur_rouge(console, "La clé publique " + nomCle + " n'a pas l'empreinte " +
                                options.empreinteCle + " (elle a " + cle.empreinte() + ").");
      return false;
    }
  }
  return true;
}

// The anchors asked, each with the first record whose digest begins with it.
struct AncresDemandees {
  explicit AncresDemandees(const std::vector<std::string>& hex)
      : trouvees(hex.size(), 0), hex_(hex) {}
  void voir(std::string_view empreinte, int sequence) {
    for (std::size_t i = 0; i < hex_.size(); ++i) {
      if (trouvees[i] == 0 && empreinte.starts_with(hex_[i])) trouvees[i] = sequence;
    }
  }
  std::vector<int> trouvees;

 private:
  const std::vector<std::string>& hex_;
};

}  // namespace

int commande_journal(Console& console, Stockage& stockage, const OptionsJournal& options) {
  CleVerification cle;
  bool aCle = false;
  if (!preparer_cle(console, stockage, options, cle, aCle)) return 1;

  VerificationComplete verification(aCle ? &cle : nullptr);
  // The page or the chart sums the chosen days instead of listing them.
  std::optional<ApercuVentes> apercu;
  if (options.html || options.graphique) apercu.emplace();
  Ancres ancres;
  Recu recu;
  std::map<std::string, Sommes, std::less<>> jours;
  Sommes total;
  AncresDemandees ancresDemandees(options.ancres);
  int clotures = 0;
  int derniereCloture = 0;
  bool derniereSignee = false;
  bool entete = false;
  ControleCorrections corrections;
  // --signataire: the service's head, asked before the journal is read (a
  // till may sign more meanwhile, never less).
  TeteChaine teteService;
  Empreinte empreinteATete = EMPREINTE_ZERO;
  const bool service = options.signataire;
  if (service) {
    SignataireDistant distant(options.socketSignataire);
    if (!distant.tete(CHAINE_VENTES, teteService)) {
      erreur_rouge(console, "Le service de signature (" + options.socketSignataire +
                                ") n'a pas donné sa tête (" + distant.erreur() +
                                ") : le journal n'a pas pu lui être comparé.");
      return 1;
    }
  }
  const Parcours parcours = parcourir<Enregistrement>(
      console, stockage, TypeJournal::Ventes, verification,
      [&] {
        if (entete || apercu) return;
        if (options.csv) {
          en_tete_csv(console, options, COLONNES_JOURNAL);
        } else {
          console.ecrire(EN_TETE);
        }
        entete = true;
      },
      [&](const Enregistrement& e) {
        corrections.noter(e);
        ancresDemandees.voir(e.empreinte, e.sequence);
        if (e.cloture) {
          ++clotures;
          derniereCloture = e.sequence;
          derniereSignee = !e.signature.empty();
        } else if (e.absente && e.trou.premier <= derniereCloture &&
                   derniereCloture <= e.trou.dernier) {
          // Written unsigned while the key was out: the signed
          // SIGNATURE_ABSENTE (checked against the chain) vouches for it.
          derniereSignee = true;
        }
        if (service && e.sequence == teteService.sequence) copier(e.empreinte, empreinteATete);
        if (apercu) {
          if (e.cloture) {
            static constexpr const char* QUOI[] = {"du jour", "du mois", "de l'année"};
            ancres.sequenceCloture = e.sequence;
            ancres.cloture = std::string("clôture ") + QUOI[static_cast<int>(e.bilan.periode)] +
                             " " + e.bilan.nom;
            copier(e.empreinte, ancres.empreinteCloture);
          }
          ancres.sequence = e.sequence;
          copier(e.empreinte, ancres.empreinte);
        }
        if (!dans_les_jours(options, e.jour)) return;
        if (apercu) {
          // A record without lines (one written before they were recorded)
          // counts by its cart.
          const bool detaille = recu_de_ligne(ligne_de(e), recu) && !recu.lignes.empty();
          if (!e.cloture && !e.absente) apercu->ajouter(e, detaille ? &recu : nullptr);
          return;
        }
        if (options.csv) {
          csv_journal(console, options, e);
        } else if (e.cloture) {
          ligne_cloture(console, e, aCle);
        } else if (e.absente) {
          ligne_absence(console, e);
        } else {
          ligne_vente(console, e);
          auto it = jours.find(e.jour);
          if (it == jours.end()) it = jours.emplace(std::string(e.jour), Sommes{}).first;
          it->second.ajouter(e.effet);
          total.ajouter(e.effet);
        }
      });
  // The page or the chart, whatever the check found: its verdict on top.
  const auto presenter = [&](int statut, const std::string& verdict,
                             std::vector<std::string> details) {
    if (!apercu) return statut;
    const EnTeteApercu tete{.boutique = options.boutique.nom,
                            .depuis = options.depuis,
                            .jusqua = options.jusqua,
                            .integre = statut == 0,
                            .verdict = verdict,
                            .details = std::move(details)};
    if (options.html) {
      console.ecrire(page_html(*apercu, tete, options.libelles, options.boutique));
    } else {
      console.ecrire(graphique_terminal(*apercu, tete, options.parHeure));
      // Below the chart, what -j says of the check.
      if (statut == 0) {
        for (const std::string& d : tete.details) console.ecrire(d + "\n");
        console.ecrire(verdict + "\n");
      }
    }
    return statut;
  };
  const std::string precedant = "Les chiffres portent sur les " +
                                pluriel(verification.nombre(), "enregistrement") +
                                " vérifiés avant lui.";
  if (!parcours.lu) {
    return presenter(
        1, std::string("Le journal ") + stockage.nom(Donnee::Journal) + " n'a pas pu être lu.", {});
  }
  // Unsigned records no SIGNATURE_ABSENTE names end it: altered too.
  const Alteration alteration = parcours.alteration != Alteration::Aucune
                                    ? parcours.alteration
                                    : verification.VerificationJournal::terminer();
  // A journal read past the service's head that departs from it says so
  // first: a restored copy is more than an unsigned record after it.
  const std::string ecart =
      service ? ecart_a_la_tete(teteService, verification.nombre(), empreinteATete) : "";
  if (!ecart.empty() &&
      (alteration == Alteration::Aucune || verification.nombre() >= teteService.sequence)) {
    erreur_rouge(console, ecart);
    return presenter(1, ecart, {});
  }
  if (alteration != Alteration::Aucune) {
    const std::string texte = "Journal altéré à l'enregistrement " +
                              std::to_string(verification.enregistrementFautif()) + " (" +
                              texte_alteration(alteration) + ").";
    erreur_rouge(console, texte);
    return presenter(1, texte, {precedant});
  }
  // The last record's day requires every period before it closed.
  if (verification.terminer() != Alteration::Aucune) {
    const std::string texte =
        "Journal altéré après l'enregistrement " + std::to_string(verification.nombre()) + " (" +
        texte_alteration(Alteration::ClotureManquante) + " : " + verification.manquante() + ").";
    erreur_rouge(console, texte);
    return presenter(1, texte, {});
  }
  // No counter-entry beyond its sale: the sales they name, read again.
  if (corrections.aRelire()) {
    RelectureCorrections relecture(corrections);
    unsigned long long incomplete = 0;
    const Resultat relu = stockage.lireJournal(TypeJournal::Ventes, relecture, incomplete);
    if (!relu.ok()) {
      if (!relu.signale) {
        console.vider();
        console.signalerErreurSysteme(stockage.nom(Donnee::Journal), relu.cause);
      }
      return presenter(1, std::string("Le journal ") + CHEMIN_JOURNAL + " n'a pas pu être lu.", {});
    }
    if (const int fautive = corrections.fautive(); fautive > 0) {
      const std::string texte = "Journal altéré à l'enregistrement " + std::to_string(fautive) +
                                " (" + corrections.raison() + ").";
      erreur_rouge(console, texte);
      return presenter(1, texte, {});
    }
  }
  // A journal said to be signed by that key: its last closure must be (or
  // be named by a signed SIGNATURE_ABSENTE), or the closures were made
  // again by someone without the key.
  if (!options.empreinteCle.empty() && derniereCloture > 0 && !derniereSignee) {
    const std::string texte = "Journal altéré à l'enregistrement " +
                              std::to_string(derniereCloture) +
                              " (clôture non signée alors que la clé est attendue).";
    erreur_rouge(console, texte);
    return presenter(1, texte, {});
  }
  const int nombre = verification.nombre();
  if (!entete && !apercu) {
    if (options.csv) {
      en_tete_csv(console, options, COLONNES_JOURNAL);
    } else if (nombre == 0) {
      console.ecrire("Aucune vente enregistrée.\n");
    }
  }
  // What the check found, in words: printed under -j's summary, the page's
  // and the chart's verdict.
  std::vector<std::string> bilan;
  std::string verdict = "Aucune vente enregistrée.";
  if (!options.csv && nombre > 0) {
    if (!apercu) {
      for (const auto& [jour, somme] : jours) imprimer_somme(console, jour, somme);
      imprimer_somme(console, "Total", total);
    }
    // The page and the chart write their amounts the French way.
    bilan.push_back("Grand total perpétuel : " +
                    (apercu ? texte_euros(verification.grandTotal())
                            : texte_total(verification.grandTotal()) + " euros"));
    if (verification.cloturesSignees() > 0 && aCle) {
      bilan.push_back("Clôtures signées : " + std::to_string(verification.cloturesSignees()) +
                      ", vérifiées avec la clé d'empreinte " + cle.empreinte() + ".");
    } else if (verification.cloturesSignees() > 0) {
      bilan.push_back("Clôtures signées : " + std::to_string(verification.cloturesSignees()) +
                      ", non vérifiées (aucune clé publique).");
    } else if (clotures > 0) {
      bilan.push_back("Clôtures : " + std::to_string(clotures) + ", non signées.");
    }
    // Every record signed, not only the closures: the stretches the signer
    // missed, each named by a signed SIGNATURE_ABSENTE.
    const int autres = verification.enregistrementsSignes() - verification.cloturesSignees();
    if (autres > 0) {
      bilan.push_back(
          "Enregistrements signés : " + std::to_string(verification.enregistrementsSignes()) +
          (aCle ? ", vérifiés." : ", non vérifiés (aucune clé publique).") +
          " Tronçons non signés : " + std::to_string(verification.trous()) +
          (verification.trous() > 0 ? ", chacun nommé par un SIGNATURE_ABSENTE signé." : "."));
    }
    if (service) {
      bilan.push_back(teteService.sequence == 0
                          ? std::string("Le service de signature n'a encore rien signé.")
                          : "Tête du service de signature atteinte : enregistrement " +
                                std::to_string(teteService.sequence) + ", empreinte " +
                                seize(teteService.empreinte) + ".");
    }
    verdict = "Journal intègre : " + std::to_string(nombre) + " enregistrements, chaîne vérifiée.";
    if (!apercu) {
      for (const std::string& b : bilan) console.ecrire(b + "\n");
      console.ecrire(verdict + "\n");
    }
  }
  if (apercu && ancres.sequenceCloture > 0) {
    bilan.push_back("Dernière ancre : " + seize(ancres.empreinteCloture) + ", " + ancres.cloture +
                    " (n° " + std::to_string(ancres.sequenceCloture) + ").");
  } else if (apercu && ancres.sequence > 0) {
    bilan.push_back("Aucune clôture encore ; dernière empreinte : " + seize(ancres.empreinte) +
                    " (n° " + std::to_string(ancres.sequence) + ").");
  }
  {
    PotsHorsCaisse pots(console, options, stockage.nom(Donnee::Clients));
    unsigned long long incomplete = 0;
    (void)stockage.lireJournal(TypeJournal::Evenements, pots, incomplete);
  }
  if (parcours.incomplete > 0) {
    console.imprimerErreur(
        "Attention : %s : dernière ligne incomplète (%llu octets, une écriture interrompue), "
        "déplacée dans %s au prochain passage en caisse.\n",
        stockage.nom(Donnee::Journal), parcours.incomplete, stockage.nom(Donnee::JournalPartiel));
    if (apercu) {
      bilan.push_back("Dernière ligne incomplète (" + std::to_string(parcours.incomplete) +
                      " octets, une écriture interrompue), laissée de côté.");
    }
  }
  // Each anchor must be some record's: the missing ones said, then the
  // report fails.
  bool absente = false;
  std::string absentes;
  for (std::size_t i = 0; i < options.ancres.size(); ++i) {
    if (ancresDemandees.trouvees[i] != 0) continue;
    if (!absente) console.vider();
    absente = true;
    const std::string texte = "Ancre " + options.ancres[i] +
                              " absente du journal : il a été coupé avant elle ou réécrit.";
    erreur_rouge(console, texte);
    if (!absentes.empty()) absentes += ' ';
    absentes += texte;
  }
  if (absente) return presenter(1, absentes, std::move(bilan));
  for (std::size_t i = 0; i < options.ancres.size(); ++i) {
    const std::string trouvee = "Ancre " + options.ancres[i] + " trouvée : enregistrement " +
                                std::to_string(ancresDemandees.trouvees[i]) + ".";
    if (!options.csv && !apercu) console.ecrire(trouvee + "\n");
    bilan.push_back(trouvee);
  }
  return presenter(0, verdict, std::move(bilan));
}

// ---------------------------------------------------------------- events

namespace {

constexpr std::string_view COLONNES_EVENEMENTS =
    "sequence,date,type,objet,avant,apres,empreinte_precedente,empreinte\r\n";

void ligne_evenement(Console& console, const EnregistrementEvenement& e) {
  const auto& c = e.champs;
  console.imprimer("%5d %.10s %.5s %-.*s %.*s\n", e.sequence, c[1].data(), c[1].data() + 11,
                   largeur(c[2]), c[2].data(), largeur(c[3]), c[3].data());
  if (c[4] != "-") console.imprimer("      avant : %.*s\n", largeur(c[4]), c[4].data());
  if (c[5] != "-") console.imprimer("      après : %.*s\n", largeur(c[5]), c[5].data());
}

}  // namespace

int commande_evenements(Console& console, Stockage& stockage, const OptionsJournal& options) {
  CleVerification cle;
  bool aCle = false;
  if (!preparer_cle(console, stockage, options, cle, aCle)) return 1;
  VerificationEvenements verification(aCle ? &cle : nullptr);
  AncresDemandees ancres(options.ancres);
  // The first event of the unsigned end, but those a signal handler wrote.
  int premierNonSigne = 0;
  bool entete = false;
  const Parcours parcours = parcourir<EnregistrementEvenement>(
      console, stockage, TypeJournal::Evenements, verification,
      [&] {
        if (!entete && options.csv) en_tete_csv(console, options, COLONNES_EVENEMENTS);
        entete = true;
      },
      [&](const EnregistrementEvenement& e) {
        ancres.voir(e.champs[CHAMPS_EVENEMENT - 1], e.sequence);
        if (!e.signature.empty()) {
          premierNonSigne = 0;
        } else if (premierNonSigne == 0 &&
                   e.champs[2] != nom_evenement(TypeEvenement::SessionInterrompue)) {
          premierNonSigne = e.sequence;
        }
        if (!dans_les_jours(options, e.jour)) return;
        if (options.csv) {
          Csv csv(options.csvFr);
          for (std::size_t i = 0; i < CHAMPS_EVENEMENT; ++i) csv.champ(e.champs[i]);
          csv.terminer(console);
        } else {
          ligne_evenement(console, e);
        }
      });
  if (!parcours.lu) return 1;
  if (parcours.alteration != Alteration::Aucune) {
    console.imprimerErreur(
        "\033[31mERREUR : Journal des événements altéré à l'enregistrement %d (%s).\033[0m\n",
        verification.nombre() + 1,
        // A line too long to keep is refused before the verifier sees it.
        verification.faute().empty() ? texte_alteration(parcours.alteration)
                                     : verification.faute().c_str());
    return 1;
  }
  // A log said to be signed by that key: its end must be, or it was written
  // again by someone without the key.
  if (!options.empreinteCle.empty() && premierNonSigne > 0) {
    console.vider();
    console.imprimerErreur(
        "\033[31mERREUR : Journal des événements altéré à l'enregistrement %d (non signé, ni "
        "suivi d'un événement signé, alors que la clé est attendue).\033[0m\n",
        premierNonSigne);
    return 1;
  }
  if (options.csv) {
    if (!entete) en_tete_csv(console, options, COLONNES_EVENEMENTS);
  } else if (verification.nombre() == 0) {
    console.ecrire("Aucun événement enregistré.\n");
  } else {
    if (verification.clotures() > 0) {
      console.imprimer("Clôtures du jour : %d.\n", verification.clotures());
    }
    if (verification.signes() > 0 && aCle) {
      console.imprimer("Événements signés : %d, vérifiés avec la clé d'empreinte %s.\n",
                       verification.signes(), cle.empreinte().c_str());
    } else if (verification.signes() > 0) {
      console.imprimer("Événements signés : %d, non vérifiés (aucune clé publique).\n",
                       verification.signes());
    }
    console.imprimer("Journal des événements intègre : %d enregistrements, chaîne vérifiée.\n",
                     verification.nombre());
  }
  if (parcours.incomplete > 0) {
    console.imprimerErreur(
        "Attention : %s : dernière ligne incomplète (%llu octets, une écriture interrompue), "
        "déplacée dans %s au prochain ajout.\n",
        stockage.nom(Donnee::Evenements), parcours.incomplete,
        stockage.nom(Donnee::EvenementsPartiel));
  }
  bool absente = false;
  for (std::size_t i = 0; i < options.ancres.size(); ++i) {
    if (ancres.trouvees[i] != 0) continue;
    if (!absente) console.vider();
    absente = true;
    erreur_rouge(console, "Ancre " + options.ancres[i] +
                              " absente du journal des événements : il a été coupé avant elle "
                              "ou réécrit.");
  }
  if (absente) return 1;
  for (std::size_t i = 0; i < options.ancres.size(); ++i) {
    if (!options.csv) {
      console.imprimer("Ancre %s trouvée : événement %d.\n", options.ancres[i].c_str(),
                       ancres.trouvees[i]);
    }
  }
  return 0;
}
