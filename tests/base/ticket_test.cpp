// SPDX-License-Identifier: GPL-3.0-or-later
// `drive --ticket` on the database: the sale read from its journal, the
// copies counted in its events log, as on the files.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "app/core_logic/journal.h"
#include "app/interface/commande_ticket.h"
#include "app/stockage/horloge.h"
#include "app/stockage/postgresql/stockage_postgresql.h"
#include "base/grappe.h"
#include "support/recu_essai.h"
#include "support/transcript.h"

namespace {

// Dates both the sales and the clock of the printing sessions.
constexpr std::time_t LE_10_JANVIER = 1768046400;  // 2026-01-10 12:00 UTC

// The journal's payments as receipts of the test's content: the lookup and
// the count hold whatever the records' format.
bool lire_paiement(std::string_view ligne, Recu& recu) {
  // The fields are views into ligne, valid only as long as the line itself.
  std::array<std::string_view, CHAMPS_MAX> c{};
  // The field count is tested first, so a short line is refused before its type is looked at.
  if (decouper(ligne, c.data(), CHAMPS_MAX) < CHAMPS_JOURNAL || c[2] != "PAIEMENT") return false;
  // recu is overwritten before the numbers are parsed, so a false return from the last line leaves
  // it changed.
  recu = essai::recu_essai();
  recu.poste = 1;
  return lire_entier(c[0], recu.numero) && lire_entier(c[3], recu.client);
}

TEST(Base, TicketEtDuplicataCommeSurLesFichiers) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  // Customer 2 gets sale 1 and customer 1 gets sale 2. The numbers are crossed so that a lookup
  // confusing customer with sale prints the wrong receipt: asking for customer 2 must find sale 1.
  for (const int client : {2, 1}) {
    essai::ConsoleMemoire cm("");
    // These sales go to the journal file before the database exists; --initialiser-base then
    // carries them over.
    ASSERT_TRUE(ajouter_vente(cm.console,
                              {.type = TypeVente::Paiement, .numeroClient = client, .prix = 3.25f},
                              Panier{}, LE_10_JANVIER));
  }
  const std::string uri = essai::grappe().nouvelleBase();
  ASSERT_EQ(essai::lancerProgramme(
                {.dossier = d.racine(), .arguments = {"--base=" + uri, "--initialiser-base"}})
                .statut,
            0);
  std::vector<std::string> imprimes;
  // The first two choices reach the same sale, by its number and then by its customer, so the
  // second print is duplicate 1. The last choice reaches sale 2, not printed before. Each turn
  // opens a new storage, so the count has to come from the database and not from memory.
  for (const OptionsTicket& options :
       {OptionsTicket{.numero = 1},
        OptionsTicket{.choix = OptionsTicket::Choix::Client, .numero = 2},
        OptionsTicket{.choix = OptionsTicket::Choix::Dernier}}) {
    essai::ConsoleMemoire cm("");
    HorlogeFixe horloge(LE_10_JANVIER);
    StockagePostgresql stockage(cm.console, horloge, uri.c_str());
    // O_TRUNC empties the file on each turn, so a receipt never keeps the tail of the one before.
    const int fd = ::open("sortie.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    SortieFd sortie(fd);
    EXPECT_EQ(commande_ticket(cm.console, stockage, sortie, options, 1, lire_paiement), 0);
    EXPECT_EQ(cm.resultat().erreur, "");
    // Read while sortie is still alive, so the whole receipt must have reached the file when
    // commande_ticket returns.
    imprimes.push_back(d.lire("sortie.txt"));
  }
  // Built from the same recu_essai() content as lire_paiement gives, with only the till, sale and
  // customer numbers set.
  Recu premiere = essai::recu_essai();
  premiere.numero = 1;
  premiere.poste = 1;
  premiere.client = 2;
  Recu seconde = premiere;
  seconde.numero = 2;
  seconde.client = 1;
  // The third argument is the copy's rank: 0 for an original, 1 for the first duplicate.
  EXPECT_EQ(imprimes, (std::vector<std::string>{ticket_texte(premiere, Boutique{}, 0, 48),
                                                ticket_texte(premiere, Boutique{}, 1, 48),
                                                ticket_texte(seconde, Boutique{}, 0, 48)}));
  // split_part counts from 1: field 3 is the event's name, 4 the sale and 6 the kind of copy.
  // Ordering by position makes the joined text follow the order of printing.
  EXPECT_EQ(essai::grappe().sql(uri,
                                "SELECT string_agg(split_part(t, E'\\t', 4) || ' ' || "
                                "split_part(t, E'\\t', 6), ',' ORDER BY position) FROM (SELECT "
                                "position, convert_from(ligne, 'UTF8') AS t FROM drive.journaux "
                                "WHERE journal = 'evenements.txt') e WHERE split_part(t, E'\\t', "
                                "3) = 'TICKET_IMPRIME'"),
            "vente 1 original,vente 1 duplicata 1,vente 2 original");
  // The program itself, through drive-base.
  const essai::Issue introuvable = essai::lancerProgramme({.dossier = d.racine(),
                                                           .arguments = {"--ticket=9"},
                                                           .environnement = {"DRIVE_BASE=" + uri},
                                                           .fluxSepares = true});
  // The journal holds sales 1 and 2 only, so 9 matches nothing. The whole error stream is
  // compared, so no other message may come with it.
  EXPECT_EQ(introuvable.erreur, "drive: vente n°9 introuvable\n");
  EXPECT_EQ(introuvable.statut, 1);
}

}  // namespace
