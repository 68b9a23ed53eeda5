// SPDX-License-Identifier: GPL-3.0-or-later
// A checkout whose record is in the journal but whose pot never reached
// client.txt is completed by the next session that holds that customer;
// the program's own files are never reached through a link.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/journal.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/reprise.h"
#include "app/stockage/texte/stockage_texte.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::ConsoleMemoire;
using essai::DossierDonnees;
using essai::e;
using essai::o;

const std::string ARTICLES = "\t 1\t  1.50\t 2.00\t 3.25\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";
const std::string MDP = "sdwurq 3";  // "patron"
// Customer 2 buys ten of article 1 (32.50 euros, 3.25 of credit) and pays.
const std::string ACHAT_2 = "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n";
// Customer 1 buys one (0.32 of credit).
const std::string ACHAT_1 = "2\n1\n0\n100\n100\n3\n1\n1\n9\n0\n";

std::string attention(int vente, int client) {
  return "Attention : la vente n°" + std::to_string(vente) + " du client " +
         std::to_string(client) +
         " n'avait pas été enregistrée dans donnee/client.txt ; c'est fait.\n";
}

struct Boutique : DossierDonnees {
  Boutique() {
    ecrire("donnee/articles.txt", ARTICLES);
    ecrire("donnee/client.txt", CLIENTS);
    ecrire("donnee/mdp.txt", MDP);
  }
  // The session in memory, its records dated by a fixed clock.
  static essai::Journal session(const std::string& saisie) {
    ConsoleMemoire cm(saisie);
    HorlogeFixe horloge(1797944709);
    EXPECT_EQ(essai::demarrerTexte(cm.console, &horloge), 0);
    return cm.resultat();
  }
  // A sale recorded whose pot was lost: the register as before it.
  void ventePerdue(const std::string& saisie) const {
    const std::string avant = lire("donnee/client.txt");
    session(saisie);
    ASSERT_NE(lire("donnee/client.txt"), avant);
    ecrire("donnee/client.txt", avant);
  }
  std::vector<std::vector<std::string>> journal() const {
    auto lignes = essai::champsDuJournal(lire("donnee/journal.txt"));
    essai::verifierChaine(lignes);
    return lignes;
  }
};

// The customer's next session completes it right after the number, before
// the budget question, and shops from the completed pot; another customer's
// session meanwhile leaves it alone.
TEST(Reprise, ParLaSessionSuivanteDuClient) {
  Boutique d;
  d.ventePerdue(ACHAT_2);

  const essai::Journal autre = Boutique::session("2\n1\n0\n100\n100\n9\n0\n");
  EXPECT_EQ(autre.erreur, "");
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);

  const essai::Journal j = Boutique::session("2\n2\n0\n100\n100\n1\n9\n0\n");
  ASSERT_GE(j.ordre.size(), 3u);
  EXPECT_TRUE(j.ordre[0].texte.ends_with(essai::INVITE_NUMERO_CLIENT));
  EXPECT_EQ(j.ordre[1], (essai::Segment{Flux::Erreur, attention(1, 2)}));
  EXPECT_TRUE(j.ordre[2].texte.starts_with(essai::QUESTION_BUDGET));
  EXPECT_EQ(j.erreur, attention(1, 2));
  EXPECT_NE(j.sortie.find("Cagnotte totale : 15.75 euros\n"), std::string::npos);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 15.75 0\n3 5.00 1\n");

  const auto lignes = d.journal();
  ASSERT_EQ(lignes.size(), 4u);
  EXPECT_EQ(lignes[2][2], "REPRISE");
  EXPECT_EQ(lignes[2][3], "2");
  EXPECT_EQ(lignes[2][4], "#1");
  for (std::size_t champ = 5; champ <= 12; ++champ) EXPECT_EQ(lignes[2][champ], lignes[0][champ]);
  EXPECT_EQ(lignes[3][9], "15.75");  // the visit after started from it
  // The events log notes the completion.
  const auto evenements = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  ASSERT_EQ(evenements.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(evenements[0].begin() + 2, evenements[0].begin() + 6),
            (std::vector<std::string>{"VENTE_REPRISE", "client 2", "vente n°1",
                                      "cagnotte 15.75 état 0"}));

  // The report lists the completion and counts the sale once.
  ConsoleMemoire rapport("");
  EXPECT_EQ(essai::rapportJournal(rapport.console, {}), 0);
  const std::string sortie = rapport.resultat().sortie;
  EXPECT_NE(sortie.find("REPRISE"), std::string::npos);
  EXPECT_NE(sortie.find("Total : 3 paiements, 0 refus, chiffre d'affaires 32.50 euros"),
            std::string::npos)
      << sortie;

  // Settled: the next session says nothing.
  EXPECT_EQ(Boutique::session("2\n2\n0\n100\n100\n9\n0\n").erreur, "");
}

// The manager, right after the login, completes those of customers in no
// session, in the journal's order; a customer shopping elsewhere keeps its
// own for its holder.
TEST(Reprise, ParLeResponsablePourLesClientsSansSession) {
  Boutique d;
  d.ventePerdue(ACHAT_2);
  d.ventePerdue(ACHAT_1);
  d.ventePerdue("2\n3\n0\n100\n100\n3\n1\n2\n9\n");  // suspended: paid without the pot
  ConsoleMemoire ailleurs("");
  HorlogeFixe horloge;
  StockageTexte till(ailleurs.console, horloge);
  ASSERT_TRUE(till.ouvrirSessionClient().ok());
  ASSERT_TRUE(till.prendreClient(1).ok());

  const essai::Journal j = Boutique::session("1\npatron\n12\n");
  EXPECT_EQ(j.erreur, attention(1, 2) + attention(3, 3));
  EXPECT_NE(j.sortie.find("bienvenue patron"), std::string::npos);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 15.75 0\n3 5.65 1\n");
  // The manager's menu comes after them.
  ASSERT_GE(j.ordre.size(), 3u);
  EXPECT_EQ(j.ordre[1].flux, Flux::Erreur);
  EXPECT_TRUE(j.ordre[2].texte.starts_with(essai::MENU_RESPONSABLE));

  till.libererClient(1);
  EXPECT_EQ(Boutique::session("1\npatron\n12\n").erreur, attention(2, 1));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.32 0\n2 15.75 0\n3 5.65 1\n");
  EXPECT_EQ(Boutique::session("1\npatron\n12\n").erreur, "");
}

// A completion that cannot be written stops the session before anything else.
TEST(Reprise, EchecArreteLaSession) {
  Boutique d;
  d.ventePerdue(ACHAT_2);
  const std::string journal = d.lire("donnee/journal.txt");
  essai::Journal j;
  {
    essai::LimiteTailleFichiers disquePlein(16);
    j = Boutique::session("2\n2\n0\n100\n100\n9\n0\n");
  }
  essai::verifier(j, o(std::string(essai::ECRAN_CHOIX) + "Vous avez choisi l'interface client.\n" +
                       std::string(essai::INVITE_NUMERO_CLIENT)) +
                         e("\033[31mERREUR : La vente n°1 du client 2 n'a pas pu être terminée ; "
                           "la session s'arrête sans rien modifier.\033[0m\n"));
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
  EXPECT_EQ(d.lire("donnee/journal.txt"), journal);
}

// The checkpoint that names the end of the first `octets` bytes of
// `journal` (a line's end): the offset, the lines before it, no alteration,
// and the digest of the record that ends there.
std::string pointA(const std::string& journal, std::size_t octets) {
  const std::string avant = journal.substr(0, octets);
  const auto lignes = std::count(avant.begin(), avant.end(), '\n');
  const std::string derniere = avant.substr(0, avant.size() - 1);
  return std::to_string(octets) + " " + std::to_string(lignes) + " 0 " +
         derniere.substr(derniere.rfind('\t') + 1) + "\n";
}

// The journal is read from the checkpoint on: a sale before it is settled,
// and a checkpoint that does not name the record at its offset, or cannot
// be read, means the journal's start.
TEST(Reprise, PointDuJournal) {
  const std::string POINT = "donnee/journal.txt.applique";
  {
    // A session's start settles what came before it, once there is enough
    // of it to be worth a write.
    Boutique d;
    Boutique::session(ACHAT_2);
    Boutique::session("2\n1\n0\n100\n100\n9\n0\n");
    EXPECT_FALSE(d.existe(POINT));
    ConsoleMemoire cm("");
    while (d.lire("donnee/journal.txt").size() < static_cast<std::size_t>(ECART_POINT_JOURNAL)) {
      ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, Panier{}, 1797944709));
    }
    const std::string journal = d.lire("donnee/journal.txt");
    Boutique::session("2\n1\n0\n100\n100\n9\n0\n");
    EXPECT_EQ(d.lire(POINT), pointA(journal, journal.size()));
  }
  // Given the journal (one PAIEMENT, its pot lost).
  const struct {
    const char* nom;
    std::function<std::string(const std::string&)> contenu;
    bool reprise;
  } cas[] = {
      {"aucun point", nullptr, true},
      {"point à la fin", [](const std::string& j) { return pointA(j, j.size()); }, false},
      {"point au début",
       [](const std::string&) {
         return std::string("0 0 0 ") + std::string(EMPREINTE_INITIALE) + "\n";
       },
       true},
      {"empreinte d'un autre journal",
       [](const std::string& j) {
         std::string p = pointA(j, j.size());
         p[p.size() - 2] = p[p.size() - 2] == '0' ? '1' : '0';
         return p;
       },
       true},
      {"nombre de lignes faux",
       [](const std::string& j) {
         std::string p = pointA(j, j.size());
         return p.replace(p.find(" 1 0 "), 5, " 2 0 ");
       },
       true},
      {"offset seul, sans empreinte",
       [](const std::string& j) {
         char texte[32];
         std::snprintf(texte, sizeof texte, "%020zu\n", j.size());
         return std::string(texte);
       },
       true},
      {"point au milieu d'une ligne",
       [](const std::string& j) {
         std::string p = pointA(j, j.size());
         return p.replace(0, p.find(' '), std::to_string(j.size() / 2));
       },
       true},
      {"point après la fin",
       [](const std::string& j) {
         std::string p = pointA(j, j.size());
         return p.replace(0, p.find(' '), std::to_string(j.size() + 100));
       },
       true},
      {"point illisible", [](const std::string&) { return std::string("n'importe quoi\n"); }, true},
      {"point trop grand",
       [](const std::string& j) { return pointA(j, j.size()) + std::string(5000, ' '); }, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Boutique d;
    d.ventePerdue(ACHAT_2);
    fs::remove(POINT);
    if (c.contenu) d.ecrire(POINT, c.contenu(d.lire("donnee/journal.txt")));
    EXPECT_EQ(Boutique::session("2\n2\n0\n100\n100\n9\n0\n").erreur,
              c.reprise ? attention(1, 2) : "");
  }
}

// A till that loaded its tables before a customer's last two visits moves
// the checkpoint on: the second visit's lost pot stays to be completed.
TEST(Reprise, PointNePassePasUneVenteInachevee) {
  Boutique d;
  ConsoleMemoire cm("");
  HorlogeFixe horloge;
  StockageTexte poste(cm.console, horloge);
  ASSERT_TRUE(poste.ouvrirSessionClient().ok());
  TableArticles articles;
  TableClients clients;
  ASSERT_TRUE(poste.charger(articles, clients).ok());
  Boutique::session(ACHAT_2);
  d.ventePerdue(ACHAT_2);
  while (d.lire("donnee/journal.txt").size() < static_cast<std::size_t>(ECART_POINT_JOURNAL)) {
    ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, Panier{}, 1797944709));
  }
  ASSERT_TRUE(poste.prendreClient(1).ok());
  EXPECT_TRUE(poste.reprendre(1, clients).empty());
  EXPECT_EQ(Boutique::session("2\n2\n0\n100\n100\n9\n0\n").erreur, attention(2, 2));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 19.00 0\n3 5.00 1\n");
}

// A number deleted and added again, or the deleted row's duplicate, is
// another customer: the sales of the one deleted are never completed into
// its row; its own lost sale still is.
TEST(Reprise, NumeroSupprimePuisRecree) {
  const struct {
    const char* nom;
    std::string registre;
    std::string gestion;  // the manager's session
    std::string apres;    // the register it leaves
  } cas[] = {
      {"recréé", CLIENTS, "1\npatron\n10\n1\n0\n8\n1\n12\n", "2 12.50 0\n3 5.00 1\n1 0.00 0\n"},
      {"doublon", "1 0.00 0\n2 12.50 0\n1 0.00 0\n", "1\npatron\n10\n1\n0\n12\n",
       "2 12.50 0\n1 0.00 0\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Boutique d;
    d.ecrire("donnee/client.txt", c.registre);
    Boutique::session(ACHAT_1);
    EXPECT_TRUE(d.lire("donnee/client.txt").starts_with("1 0.32 0\n"));
    EXPECT_EQ(Boutique::session(c.gestion).erreur, "");
    EXPECT_EQ(d.lire("donnee/client.txt"), c.apres);
    EXPECT_EQ(Boutique::session("1\npatron\n12\n").erreur, "");
    d.ventePerdue(ACHAT_1);
    EXPECT_EQ(d.lire("donnee/client.txt"), c.apres);
    EXPECT_EQ(Boutique::session("2\n1\n0\n100\n100\n9\n0\n").erreur, attention(2, 1));
    std::string complete = c.apres;
    complete.replace(complete.find("1 0.00 0"), 8, "1 0.32 0");
    EXPECT_EQ(d.lire("donnee/client.txt"), complete);
  }
}

// The numbers given up are kept in the events log, not in the checkpoint:
// with the checkpoint lost, the whole journal read again never gives a
// number deleted and added again the old customer's sale, notice or pot.
TEST(Reprise, NumeroRecreePointPerdu) {
  Boutique d;
  Boutique::session(ACHAT_1);  // customer 1: 0.00, then 0.32
  ConsoleMemoire cm("");
  while (d.lire("donnee/journal.txt").size() < static_cast<std::size_t>(ECART_POINT_JOURNAL)) {
    ASSERT_TRUE(ajouter_vente(cm.console, Vente{}, Panier{}, 1797944709));
  }
  EXPECT_EQ(Boutique::session("1\npatron\n10\n1\n0\n8\n1\n12\n").erreur, "");
  EXPECT_EQ(d.lire("donnee/client.txt"), "2 12.50 0\n3 5.00 1\n1 0.00 0\n");
  ASSERT_TRUE(d.existe("donnee/journal.txt.applique"));
  const auto evenements = essai::champsDuJournal(d.lire("donnee/evenements.txt"));
  const std::string fin = std::to_string(d.lire("donnee/journal.txt").size());
  // The login, the program's version, then the number given up.
  ASSERT_GE(evenements.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(evenements[2].begin() + 2, evenements[2].begin() + 6),
            (std::vector<std::string>{"NUMERO_REATTRIBUE", "client 1", "-",
                                      "ventes du journal avant l'octet " + fin}));

  for (const std::string_view perte : {"supprimé", "faux"}) {
    SCOPED_TRACE(perte);
    if (perte == "faux") {
      d.ecrire("donnee/journal.txt.applique", "0 0 0 " + std::string(EMPREINTE_INITIALE) + "\n");
    } else {
      fs::remove("donnee/journal.txt.applique");
    }
    const essai::Journal visite = Boutique::session("2\n1\n0\n100\n100\n1\n9\n0\n");
    EXPECT_EQ(visite.erreur, "");
    EXPECT_NE(visite.sortie.find("Cagnotte totale : 0.00 euros\n"), std::string::npos);
    EXPECT_EQ(Boutique::session("1\npatron\n12\n").erreur, "");
    EXPECT_EQ(d.lire("donnee/client.txt"), "2 12.50 0\n3 5.00 1\n1 0.00 0\n");
    EXPECT_EQ(d.lire("donnee/journal.txt").find("\tREPRISE\t"), std::string::npos);
  }
}

// The events log that says which numbers changed hands cannot be read: a
// lost sale cannot be told from a deleted customer's. None is completed, and
// the customer's own session stops before shopping from the pot before it.
TEST(Reprise, EvenementsIllisiblesAucuneReprise) {
  Boutique d;
  d.ventePerdue(ACHAT_2);
  fs::create_directory("donnee/evenements.txt");
  const std::string journal = d.lire("donnee/journal.txt");
  const essai::Journal j = Boutique::session("2\n2\n0\n100\n100\n9\n0\n");
  EXPECT_EQ(j.erreur, "Les données sont utilisées par une autre session. Réessayez plus tard.\n");
  EXPECT_EQ(j.sortie.find(essai::QUESTION_BUDGET), std::string::npos);
  EXPECT_EQ(Boutique::session("1\npatron\n12\n").erreur, "");
  EXPECT_EQ(d.lire("donnee/client.txt"), CLIENTS);
  EXPECT_EQ(d.lire("donnee/journal.txt"), journal);
  fs::remove("donnee/evenements.txt");
  EXPECT_EQ(Boutique::session("2\n2\n0\n100\n100\n9\n0\n").erreur, attention(1, 2));
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 15.75 0\n3 5.00 1\n");
}

// A link planted in place of one of the program's own files is refused as a
// failure of that file and never followed: its target stays as it was.
TEST(Liens, FichiersDuProgrammeJamaisSuivis) {
  const std::string ERREUR_JOURNAL =
      "\033[31mERREUR : Le journal des ventes n'a pas pu être écrit.\033[0m\n";
  const struct {
    const char* lien;
    std::function<void(const DossierDonnees&)> preparer;
    std::string saisie;
    std::string erreur;  // standard error expected, whole
  } cas[] = {
      {"donnee/journal.txt", nullptr, ACHAT_2, ERREUR_JOURNAL + ERREUR_JOURNAL},
      {"donnee/journal.txt.partiel",
       [](const DossierDonnees& d) { d.ecrire("donnee/journal.txt", "1\tdébut d'une ligne"); },
       ACHAT_2, ERREUR_JOURNAL + ERREUR_JOURNAL},
      {"donnee/articles.txt.bak",
       [](const DossierDonnees& d) { d.ecrire("donnee/articles.txt", ARTICLES + "zz\n"); },
       "1\npatron\n12\n0\n",
       "Attention : donnee/articles.txt : enregistrement 2 illisible, la suite du fichier est "
       "ignorée.\n\n Problème ouverture ficher\nSauvegarde des articles non effectuée.\n"
       "Les modifications sont conservées : corrigez le problème, puis choisissez 12 pour "
       "réessayer.\n" +
           std::string(essai::FIN_SAISIE)},
      {"donnee/journal.txt.applique", nullptr, ACHAT_2, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.lien);
    Boutique d;
    if (c.preparer) c.preparer(d);
    d.ecrire("cible.txt", "intact\n");
    fs::create_symlink(fs::absolute("cible.txt"), c.lien);
    const essai::Journal j = Boutique::session(c.saisie);
    EXPECT_EQ(j.erreur, c.erreur);
    EXPECT_EQ(d.lire("cible.txt"), "intact\n");
    EXPECT_TRUE(fs::is_symlink(c.lien));
  }
}

}  // namespace
