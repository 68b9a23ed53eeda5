// SPDX-License-Identifier: GPL-3.0-or-later
// The journals read from their end: every complete line, the last first,
// whatever straddles the blocks; an unfinished last line left out; a line
// longer than LIGNE_MAX counted, not kept; the reading stopped where asked.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/enregistrement.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/dossier.h"
#include "support/transcript.h"

namespace {

class Releve final : public VisiteurJournal {
 public:
  explicit Releve(std::size_t arret = 0) : arret_(arret) {}
  bool ligne(std::string_view texte, bool tropLongue) override {
    lignes.push_back(tropLongue ? std::string("<trop longue>") : std::string(texte));
    return arret_ == 0 || lignes.size() < arret_;
  }
  std::vector<std::string> lignes;

 private:
  std::size_t arret_;
};

TEST(LectureInverse, ToutesLesLignesDeLaDerniereALaPremiere) {
  essai::DossierDonnees d;
  essai::ConsoleMemoire cm("");
  HorlogeSysteme horloge;
  StockageTexte stockage(cm.console, horloge);
  {
    Releve r;
    EXPECT_EQ(stockage.lireJournalALEnvers(TypeJournal::Ventes, r).echec, Echec::Absent);
  }
  // Lines of every length around the blocks' (64 KiB), an empty one, one
  // beyond LIGNE_MAX, then an unfinished one.
  std::vector<std::string> lignes;
  for (std::size_t n : {0u, 1u, 200u, 65535u, 65536u, 65537u, 3u, 131072u, 7u}) {
    lignes.emplace_back(n, static_cast<char>('a' + lignes.size()));
  }
  std::string texte;
  for (const std::string& l : lignes) texte += l + "\n";
  texte += std::string(LIGNE_MAX + 10, 'z') + "\n";
  texte += "x\n";
  texte += "inachevée";
  d.ecrire("donnee/journal.txt", texte);
  Releve r;
  ASSERT_TRUE(stockage.lireJournalALEnvers(TypeJournal::Ventes, r).ok());
  std::vector<std::string> attendues = {"x", "<trop longue>"};
  attendues.insert(attendues.end(), lignes.rbegin(), lignes.rend());
  EXPECT_EQ(r.lignes, attendues);

  Releve deux(2);
  ASSERT_TRUE(stockage.lireJournalALEnvers(TypeJournal::Ventes, deux).ok());
  EXPECT_EQ(deux.lignes, (std::vector<std::string>{"x", "<trop longue>"}));
}

}  // namespace
