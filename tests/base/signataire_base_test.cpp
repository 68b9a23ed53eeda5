// SPDX-License-Identifier: GPL-3.0-or-later
// The tills of a database sign every record through the signing service as
// on the files: a service down leaves sales unsigned, and the stretch named
// when it comes back; -j --signataire finds the journal at the head.
#include <grp.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/grappe.h"
#include "support/dossier.h"
#include "support/processus.h"

namespace {

namespace fs = std::filesystem;

// One customer visit as typed input, customer 1 and then checkout 9 with no article chosen in
// between. Even this empty basket adds a sale to the journal, so each run of it moves the record
// count on, and the numbers checked at the end depend on it.
constexpr char VISITE[] = "2\n1\n0\n100\n100\n9\n0\n";

TEST(Base, SigneParLeServiceCommeSurLesFichiers) {
  EXIGER_GRAPPE();
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
  fs::create_directories(d.racine() / "etat");
  const std::string socket = (d.racine() / "s.sock").string();
  const std::string cle = (d.racine() / "cle.pem").string();
  ASSERT_EQ(
      essai::lancerProgramme({.dossier = d.racine(), .arguments = {"--creer-cle=" + cle}}).statut,
      0);
  // The option comes ready-made, as drive() puts it in front of its own arguments. The articles
  // and customers are written before this point because --initialiser-base imports them.
  const std::string uri = "--base=" + essai::grappe().nouvelleBase();
  ASSERT_EQ(
      essai::lancerProgramme({.dossier = d.racine(), .arguments = {uri, "--initialiser-base"}})
          .statut,
      0);
  // getgrgid gives null when the group has no entry, hence the fallback to "root" below.
  const group* g = ::getgrgid(::getegid());
  std::unique_ptr<essai::Processus> service;
  const auto demarrer = [&] {
    service = std::make_unique<essai::Processus>(essai::Lancement{
        .dossier = d.racine(),
        .arguments = {"--cle=" + cle, "--etat=" + (d.racine() / "etat").string(),
                      "--groupe=" + std::string(g != nullptr ? g->gr_name : "root"),
                      "--ecouter=" + socket},
        .fluxSepares = true,
        .delaiMaxSecondes = 120,
        .binaire = DRIVE_SIGNATAIRE});
    // Waits at most 5 s (500 times 10 ms) for the socket to appear. Running out of time is not
    // reported here; it shows in the next visit's checks.
    for (int i = 0; i < 500 && !fs::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  const auto arreter = [&] {
    service->interrompre(SIGTERM);
    service->finir();
    service.reset();
    // A leftover socket file would end the wait in demarrer() at once, before the new service
    // listens.
    fs::remove(socket);
  };
  const auto drive = [&](std::vector<std::string> arguments, const std::string& saisie = "") {
    arguments.insert(arguments.begin(), uri);
    return essai::lancerProgramme({.dossier = d.racine(),
                                   .arguments = arguments,
                                   .environnement = {"DRIVE_SIGNATAIRE=" + socket, "NO_COLOR=1"},
                                   .saisie = saisie,
                                   .fluxSepares = true});
  };
  demarrer();
  EXPECT_EQ(drive({}, VISITE).erreur, "");
  arreter();
  const essai::Issue sans = drive({}, VISITE);
  EXPECT_EQ(sans.statut, 0);
  // The text before the parenthesis gives the cause, so only the ending is compared.
  EXPECT_TRUE(sans.erreur.ends_with(") : la vente est enregistrée sans signature.\n"))
      << sans.erreur;
  demarrer();
  EXPECT_EQ(drive({}, VISITE).erreur, "");
  // Runs while the service is up, since its head is compared with the journal's.
  const essai::Issue r = drive({"-j", "--signataire"});
  EXPECT_EQ(r.statut, 0) << r.erreur;
  // Only the second visit ran without the service, so the unsigned stretch starts and ends at
  // record 2.
  EXPECT_NE(r.sortie.find("Signature absente des enregistrements 2 à 2"), std::string::npos)
      << r.sortie;
  EXPECT_NE(r.sortie.find("Tronçons non signés : 1, chacun nommé par un SIGNATURE_ABSENTE signé."),
            std::string::npos);
  // Three sales and the one SIGNATURE_ABSENTE record make 4.
  EXPECT_NE(r.sortie.find("Tête du service de signature atteinte : enregistrement 4"),
            std::string::npos);
  arreter();
}

}  // namespace
