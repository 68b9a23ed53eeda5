// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/controle_corrections.h"

#include <array>

namespace {

// Format 2's field that names the sale a record completes or corrects.
constexpr std::size_t CHAMP_VENTE_LIEE = 17;

// Each line's reference and quantity, five fields a line.
template <class Chaque>
bool lire_lignes(std::string_view texte, int nombre, Chaque chaque) {
  ChampsSuivants champs(texte);
  for (int i = 0; i < nombre; ++i) {
    std::array<std::string_view, 5> f{};
    for (std::string_view& champ : f) {
      if (!champs.suivant(champ)) return false;
    }
    int reference = 0;
    int quantite = 0;
    // The three remaining fields of a line are consumed but not decoded, so the next line starts
    // at its own first field. When a later line is malformed, `chaque` has already run for the
    // earlier ones, so a false return can leave the caller with partial lines.
    if (!lire_entier(f[0], reference) || !lire_entier(f[1], quantite)) return false;
    chaque(reference, quantite);
  }
  return true;
}

}  // namespace

void ControleCorrections::noter(const Enregistrement& e) {
  if (e.cloture || e.typeVente != TypeVente::Correction || e.format != 2) return;
  int vente = 0;
  if (!lire_entier(e.champs[CHAMP_VENTE_LIEE], vente)) return;  // never sound: checked before
  Correction c{.sequence = e.sequence, .client = e.client, .lignes = {}};
  lire_lignes(e.lignes, e.nbLignes, [&](int reference, int quantite) {
    c.lignes.push_back({reference, quantite});
  });
  // The first correction of a sale creates its entry with `payee` false. A sale the second reading
  // never meets therefore ends as PasUneVente without any extra check.
  ventes_[vente].corrections.push_back(std::move(c));
}

bool ControleCorrections::relire(std::string_view ligne) {
  int sequence = 0;
  if (!lire_entier(ligne.substr(0, ligne.find('\t')), sequence)) return true;
  const auto trouvee = ventes_.find(sequence);
  if (trouvee == ventes_.end()) return true;
  VenteCorrigee& v = trouvee->second;
  v.lue = true;
  // The count rises once per matching line, so stopping early relies on each sequence number
  // appearing once in the journal.
  ++relues_;
  ChampsFixes champs{};
  Disposition d;
  // The order of the tests matters: `disposer` must succeed before `champs` and `d` mean anything.
  // Quantities are added, so a reference sold on two lines, 2 then 3, allows 5 to be taken back.
  v.payee = disposer(ligne, champs, d) && !d.cloture && d.format == 2 && champs[2] == "PAIEMENT" &&
            d.nbLignes > 0 && lire_entier(champs[3], v.client) &&
            lire_lignes(d.lignes, d.nbLignes,
                        [&](int reference, int quantite) { v.vendue[reference] += quantite; });
  return relues_ < static_cast<int>(ventes_.size());
}

int ControleCorrections::premiere_faute(const VenteCorrigee& vente, Faute& faute) {
  std::map<int, long long> reprise;
  for (const Correction& c : vente.corrections) {
    if (!vente.payee) {
      faute = Faute::PasUneVente;
      return c.sequence;
    }
    if (c.client != vente.client) {
      faute = Faute::AutreClient;
      return c.sequence;
    }
    for (const LigneCorrigee& l : c.lignes) {
      // A counter-entry only takes back: a line that adds is beyond the sale too.
      long long& cumul = reprise[l.reference];
      // Subtracting the negative quantity makes the running total positive. With 5 sold,
      // corrections of -2 and -3 bring it to 2 then 5 and pass; a further -1 gives 6 and is the
      // one reported.
      cumul -= l.quantite;
      const auto vendue = vente.vendue.find(l.reference);
      if (l.quantite >= 0 || vendue == vente.vendue.end() || cumul > vendue->second) {
        faute = Faute::Depasse;
        return c.sequence;
      }
    }
  }
  faute = Faute::Aucune;
  return 0;
}

int ControleCorrections::fautive() const {
  int premiere = 0;
  for (const auto& [numero, vente] : ventes_) {
    Faute faute = Faute::Aucune;
    const int n = premiere_faute(vente, faute);
    // The map is ordered by sale, not by correction, so the earliest faulty sequence has to be
    // sought across every sale.
    if (n > 0 && (premiere == 0 || n < premiere)) premiere = n;
  }
  return premiere;
}

std::string ControleCorrections::raison() const {
  const int premiere = fautive();
  for (const auto& [numero, vente] : ventes_) {
    Faute faute = Faute::Aucune;
    if (premiere_faute(vente, faute) != premiere || premiere == 0) continue;
    const std::string n = std::to_string(numero);
    switch (faute) {
      case Faute::Depasse: return "correction au-delà de ce que la vente n°" + n + " a vendu";
      case Faute::PasUneVente:
        return "correction de l'enregistrement n°" + n + ", qui n'est pas une vente payée";
      case Faute::AutreClient: return "correction de la vente n°" + n + " d'un autre client";
      case Faute::Aucune: break;
    }
  }
  return {};
}
