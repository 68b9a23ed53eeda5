// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rapports/rapports.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "app/console/console.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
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
  if (!e.cloture) {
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
    csv.vides(5);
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

}  // namespace

int commande_journal(Console& console, Stockage& stockage, const OptionsJournal& options) {
  // The key first: a report verified against the wrong key proves nothing.
  CleVerification cle;
  bool aCle = false;
  const std::string nomCle =
      options.clePublique.empty() ? stockage.nom(Donnee::ClePublique) : options.clePublique;
  if (!charger_cle(console, stockage, options, nomCle, cle, aCle)) return 1;
  if (!options.empreinteCle.empty()) {
    if (!aCle) {
      erreur_rouge(console, std::string("Aucune clé publique (") +
                                stockage.nom(Donnee::ClePublique) +
                                " ou --cle-publique) dont vérifier l'empreinte.");
      return 1;
    }
    if (!cle.empreinte().starts_with(options.empreinteCle)) {
      erreur_rouge(console, "La clé publique " + nomCle + " n'a pas l'empreinte " +
                                options.empreinteCle + " (elle a " + cle.empreinte() + ").");
      return 1;
    }
  }

  VerificationJournal verification(aCle ? &cle : nullptr);
  std::map<std::string, Sommes, std::less<>> jours;
  Sommes total;
  int ancre = 0;  // the record whose digest begins with the anchor
  int clotures = 0;
  int derniereCloture = 0;
  bool derniereSignee = false;
  bool entete = false;
  const Parcours parcours = parcourir<Enregistrement>(
      console, stockage, TypeJournal::Ventes, verification,
      [&] {
        if (entete) return;
        if (options.csv) {
          en_tete_csv(console, options, COLONNES_JOURNAL);
        } else {
          console.ecrire(EN_TETE);
        }
        entete = true;
      },
      [&](const Enregistrement& e) {
        if (ancre == 0 && !options.ancre.empty() && e.empreinte.starts_with(options.ancre)) {
          ancre = e.sequence;
        }
        if (e.cloture) {
          ++clotures;
          derniereCloture = e.sequence;
          derniereSignee = !e.signature.empty();
        }
        if (!dans_les_jours(options, e.jour)) return;
        if (options.csv) {
          csv_journal(console, options, e);
        } else if (e.cloture) {
          ligne_cloture(console, e, aCle);
        } else {
          ligne_vente(console, e);
          auto it = jours.find(e.jour);
          if (it == jours.end()) it = jours.emplace(std::string(e.jour), Sommes{}).first;
          it->second.ajouter(e.effet);
          total.ajouter(e.effet);
        }
      });
  if (!parcours.lu) return 1;
  if (parcours.alteration != Alteration::Aucune) {
    console.imprimerErreur("\033[31mERREUR : Journal altéré à l'enregistrement %d (%s).\033[0m\n",
                           verification.nombre() + 1, texte_alteration(parcours.alteration));
    return 1;
  }
  // A journal said to be signed by that key: its last closure must be, or
  // the closures were made again by someone without the key.
  if (!options.empreinteCle.empty() && derniereCloture > 0 && !derniereSignee) {
    console.imprimerErreur(
        "\033[31mERREUR : Journal altéré à l'enregistrement %d (clôture non signée alors que la "
        "clé est attendue).\033[0m\n",
        derniereCloture);
    return 1;
  }
  const int nombre = verification.nombre();
  if (!entete) {
    if (options.csv) {
      en_tete_csv(console, options, COLONNES_JOURNAL);
    } else if (nombre == 0) {
      console.ecrire("Aucune vente enregistrée.\n");
    }
  }
  if (!options.csv && nombre > 0) {
    for (const auto& [jour, somme] : jours) imprimer_somme(console, jour, somme);
    imprimer_somme(console, "Total", total);
    console.imprimer("Grand total perpétuel : %s euros\n",
                     texte_total(verification.grandTotal()).c_str());
    if (verification.cloturesSignees() > 0 && aCle) {
      console.imprimer("Clôtures signées : %d, vérifiées avec la clé d'empreinte %s.\n",
                       verification.cloturesSignees(), cle.empreinte().c_str());
    } else if (verification.cloturesSignees() > 0) {
      console.imprimer("Clôtures signées : %d, non vérifiées (aucune clé publique).\n",
                       verification.cloturesSignees());
    } else if (clotures > 0) {
      console.imprimer("Clôtures : %d, non signées.\n", clotures);
    }
    console.imprimer("Journal intègre : %d enregistrements, chaîne vérifiée.\n", nombre);
  }
  if (parcours.incomplete > 0) {
    console.imprimerErreur(
        "Attention : %s : dernière ligne incomplète (%llu octets, une écriture interrompue), "
        "déplacée dans %s au prochain passage en caisse.\n",
        stockage.nom(Donnee::Journal), parcours.incomplete, stockage.nom(Donnee::JournalPartiel));
  }
  if (!options.ancre.empty()) {
    if (ancre == 0) {
      console.vider();
      erreur_rouge(console, "Ancre " + options.ancre +
                                " absente du journal : il a été coupé avant elle ou réécrit.");
      return 1;
    }
    if (!options.csv) {
      console.imprimer("Ancre %s trouvée : enregistrement %d.\n", options.ancre.c_str(), ancre);
    }
  }
  return 0;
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
  VerificationEvenements verification;
  bool entete = false;
  const Parcours parcours = parcourir<EnregistrementEvenement>(
      console, stockage, TypeJournal::Evenements, verification,
      [&] {
        if (!entete && options.csv) en_tete_csv(console, options, COLONNES_EVENEMENTS);
        entete = true;
      },
      [&](const EnregistrementEvenement& e) {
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
        verification.nombre() + 1, texte_alteration(parcours.alteration));
    return 1;
  }
  if (options.csv) {
    if (!entete) en_tete_csv(console, options, COLONNES_EVENEMENTS);
  } else if (verification.nombre() == 0) {
    console.ecrire("Aucun événement enregistré.\n");
  } else {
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
  return 0;
}
