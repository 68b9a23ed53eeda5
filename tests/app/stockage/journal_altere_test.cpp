// SPDX-License-Identifier: GPL-3.0-or-later
// A complete line of the journal that cannot be read is evidence: it stays
// where it is, every session says so right after the interface's choice, and
// the sales go on being recorded after it, chained to the last sound record.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "app/stockage/horloge.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::o;

const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\n3 0.00 0\n";
// Customer N buys one (0.32 of credit) and pays.
std::string achat(int client) {
  return "2\n" + std::to_string(client) + "\n0\n100\n100\n3\n1\n1\n9\n0\n";
}
const std::string ACHAT_1 = achat(1);
constexpr std::time_t QUAND = 1797944709;

essai::Journal session(const std::string& saisie) {
  ConsoleMemoire cm(saisie);
  HorlogeFixe horloge(QUAND);
  EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
  return cm.resultat();
}

std::string attention(int enregistrement) {
  return "Attention : le journal des ventes est altéré à l'enregistrement " +
         std::to_string(enregistrement) + " ; vérifiez-le avec drive --journal.\n";
}

// Its lines, each without its newline.
std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> r;
  for (std::size_t debut = 0; debut < texte.size();) {
    const std::size_t fin = texte.find('\n', debut);
    r.push_back(texte.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return r;
}

TEST(JournalAltere, LigneIllisibleGardeeEtEnregistrementsApres) {
  // The whole session of a customer buying, as printed on a sound journal.
  std::string reference;
  {
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", CLIENTS);
    const essai::Journal j = session(ACHAT_1);
    ASSERT_EQ(j.erreur, "");
    reference = j.sortie;
  }
  const std::string choix =
      std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface client.\n";
  ASSERT_TRUE(reference.starts_with(choix));
  const struct {
    const char* nom;
    std::size_t ligne;  // of three, the one damaged
  } cas[] = {{"dernière ligne", 2}, {"ligne du milieu", 1}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    d.ecrire("donnee/articles.txt", ARTICLES);
    d.ecrire("donnee/client.txt", CLIENTS);
    for (int i = 0; i < 3; ++i) session(achat(2));
    std::vector<std::string> avant = lignes(d.lire("donnee/journal.txt"));
    ASSERT_EQ(avant.size(), 3u);
    // One byte changed, one tab gone: neither a record nor its digest.
    std::string& abimee = avant[c.ligne];
    abimee.replace(abimee.find("\tPAIEMENT\t"), 10, "\tPAIEMENT ");
    std::string altere;
    for (const std::string& l : avant) altere += l + "\n";
    d.ecrire("donnee/journal.txt", altere);
    const std::string registre = d.lire("donnee/client.txt");

    // Two sessions: each says it once, right after the choice, and records.
    for (const int client : {1, 3}) {
      SCOPED_TRACE(client);
      essai::verifier(session(achat(client)), o(choix) +
                                                  e(attention(static_cast<int>(c.ligne) + 1)) +
                                                  o(reference.substr(choix.size())));
    }
    std::string attendu = registre;
    attendu.replace(attendu.find("1 0.00 0"), 8, "1 0.32 0");
    attendu.replace(attendu.find("3 0.00 0"), 8, "3 0.32 0");
    EXPECT_EQ(d.lire("donnee/client.txt"), attendu);

    // The damaged line is where it was, byte for byte; the two new sales
    // follow, the first chained to the last sound record before them.
    const std::string journal = d.lire("donnee/journal.txt");
    ASSERT_TRUE(journal.starts_with(altere));
    const auto apres = essai::champsDuJournal(journal.substr(altere.size()));
    ASSERT_EQ(apres.size(), 2u);
    const std::size_t saine = c.ligne == 2 ? 1 : 2;  // the last sound line before them
    const auto champsSains = essai::champsDuJournal(avant[saine] + "\n");
    EXPECT_EQ(apres[0][0], std::to_string(saine + 2));
    EXPECT_EQ(essai::precedente(apres[0]), essai::empreinte(champsSains[0]));
    EXPECT_EQ(essai::precedente(apres[1]), essai::empreinte(apres[0]));
    EXPECT_EQ(apres[0][2], "PAIEMENT");
    EXPECT_EQ(apres[0][3], "1");
    EXPECT_EQ(apres[1][3], "3");
    EXPECT_EQ(apres[1][12], "0.32");
    EXPECT_FALSE(d.existe("donnee/journal.txt.partiel"));

    // The report says where, with status 1, as it always did.
    const essai::Rapport r = essai::rapport();
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.journal.erreur, "\033[31mERREUR : Journal altéré à l'enregistrement " +
                                    std::to_string(c.ligne + 1) + " (nombre de champs).\033[0m\n");
  }
}

// The manager's session says it too, before the password's question.
TEST(JournalAltere, DitAuResponsableAvantLeMotDePasse) {
  DossierDonnees d;
  d.ecrire("donnee/articles.txt", ARTICLES);
  d.ecrire("donnee/client.txt", CLIENTS);
  d.ecrire("donnee/mdp.txt", "sdwurq 3");  // "patron"
  session(ACHAT_1);
  d.ecrire("donnee/journal.txt", d.lire("donnee/journal.txt") + "pas un enregistrement\n");
  const essai::Journal j = session("1\npatron\n12\n");
  ASSERT_GE(j.ordre.size(), 3u);
  EXPECT_EQ(j.ordre[0], (essai::Segment{Flux::Sortie, std::string(essai::ECRAN_CHOIX) +
                                                          "Vous avez choisi l'interface "
                                                          "responsable.\n"}));
  EXPECT_EQ(j.ordre[1], (essai::Segment{Flux::Erreur, attention(2)}));
  EXPECT_TRUE(j.ordre[2].texte.starts_with("Entrer le mot de passe responsable : "));
  EXPECT_EQ(j.erreur, attention(2));
}

// Whatever the damage after the last sound record, the next one chains to
// it and every byte already there stays.
TEST(JournalAltere, ChaineAuDernierEnregistrementSain) {
  const struct {
    const char* nom;
    std::string dommage;  // given the journal's one sound line
    bool aucunSain;       // nothing sound is left: the chain starts again
  } cas[] = {
      {"montant changé", "", false},
      {"ligne trop longue", std::string(std::size_t{2} << 20, 'x') + "\n", false},
      {"plusieurs lignes illisibles", "un\ndeux\n\ttrois\t\n", false},
      {"rien de sain", "", true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierDonnees d;
    ConsoleMemoire cm("");
    Vente v;
    v.numeroClient = 4;
    v.prix = 10.0f;
    ASSERT_TRUE(ajouter_vente(cm.console, v, Panier{}, QUAND));
    const std::string saine = d.lire("donnee/journal.txt");
    std::string altere = saine + c.dommage;
    if (std::string(c.nom) == "montant changé") {
      // Its own copy with 10.00 made 90.00: still 15 fields, not its digest.
      std::string copie = saine;
      copie.replace(copie.find("\t10.00\t"), 7, "\t90.00\t");
      altere = saine + copie;
    }
    if (c.aucunSain) altere = "un\ndeux\n";
    d.ecrire("donnee/journal.txt", altere);
    ASSERT_TRUE(ajouter_vente(cm.console, v, Panier{}, QUAND));
    const std::string journal = d.lire("donnee/journal.txt");
    ASSERT_TRUE(journal.starts_with(altere));
    const auto nouvelle = essai::champsDuJournal(journal.substr(altere.size()));
    ASSERT_EQ(nouvelle.size(), 1u);
    const auto avant = essai::champsDuJournal(saine);
    EXPECT_EQ(nouvelle[0][0], c.aucunSain ? "1" : "2");
    EXPECT_EQ(essai::precedente(nouvelle[0]),
              c.aucunSain ? std::string(64, '0') : essai::empreinte(avant[0]));
    essai::verifierChaine(
        c.aucunSain ? nouvelle : std::vector<std::vector<std::string>>{avant[0], nouvelle[0]});
    EXPECT_FALSE(d.existe("donnee/journal.txt.partiel"));
  }
}

}  // namespace
