// SPDX-License-Identifier: GPL-3.0-or-later
// The tills sign every record through the signing service: a service down
// leaves sales unsigned, never refused, and the stretch named when it comes
// back; `drive -j --signataire` compares the journal with the head the
// service keeps, so a cut, a restored older copy or a deleted journal shows.

#include <grp.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/signature.h"
#include "support/dossier.h"
#include "support/journal_essai.h"
#include "support/processus.h"

namespace {

namespace fs = std::filesystem;
using Champs = std::vector<std::string>;

constexpr char VISITE[] = "2\n1\n0\n100\n100\n9\n0\n";

void ecrire(const fs::path& chemin, const std::string& texte) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f << texte;
}

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A shop whose key only the service reads: the key made by the program, the
// service on a socket of the shop's directory, its heads in etat/.
class Boutique {
 public:
  Boutique() {
    fs::create_directories(d_.racine() / "etat");
    fs::create_directories(d_.racine() / "run");
    d_.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
    d_.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n");
    const essai::Issue cle = drive({"--creer-cle=" + (d_.racine() / "cle.pem").string()});
    EXPECT_EQ(cle.statut, 0) << cle.combine;
    CleVerification publique;
    EXPECT_TRUE(publique.charger((d_.racine() / "donnee/journal.pub").c_str()));
    empreinte_ = publique.empreinte();
  }
  ~Boutique() { arreter(); }
  Boutique(const Boutique&) = delete;
  Boutique& operator=(const Boutique&) = delete;

  void demarrer() {
    const group* g = ::getgrgid(::getegid());
    processus_ = std::make_unique<essai::Processus>(essai::Lancement{
        .dossier = d_.racine(),
        .arguments = {"--cle=" + (d_.racine() / "cle.pem").string(),
                      "--etat=" + (d_.racine() / "etat").string(),
                      "--groupe=" + std::string(g != nullptr ? g->gr_name : "root"),
                      "--ecouter=" + socket()},
        .fluxSepares = true,
        .delaiMaxSecondes = 120,
        .binaire = DRIVE_SIGNATAIRE});
    for (int i = 0; i < 500 && !fs::exists(socket()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void arreter() {
    if (!processus_) return;
    processus_->interrompre(SIGTERM);
    processus_->finir();
    processus_.reset();
    fs::remove(socket());
  }
  // The program in the shop, its records signed through the service.
  essai::Issue drive(const std::vector<std::string>& arguments, const std::string& saisie = "") {
    return essai::lancerProgramme({.dossier = d_.racine(),
                                   .arguments = arguments,
                                   .environnement = {"DRIVE_SIGNATAIRE=" + socket(), "NO_COLOR=1"},
                                   .saisie = saisie,
                                   .fluxSepares = true});
  }
  essai::Issue visite() { return drive({}, VISITE); }
  essai::Issue verifier(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"-j", "--empreinte-cle=" + empreinte_});
    return drive(options);
  }
  std::string socket() const { return (d_.racine() / "run/s.sock").string(); }
  fs::path journal() const { return d_.racine() / "donnee/journal.txt"; }
  std::vector<Champs> lignes() const { return essai::champsDuJournal(lire(journal())); }

 private:
  essai::DossierDonnees d_;
  std::string empreinte_;
  std::unique_ptr<essai::Processus> processus_;
};

TEST(Caisses, ChaqueEnregistrementSigneParLeService) {
  Boutique b;
  b.demarrer();
  for (int i = 0; i < 3; ++i) {
    const essai::Issue v = b.visite();
    EXPECT_EQ(v.erreur, "");
  }
  const auto lignes = b.lignes();
  ASSERT_EQ(lignes.size(), 3U);
  for (const Champs& l : lignes) EXPECT_TRUE(essai::signee(l)) << l[0];
  const essai::Issue r = b.verifier({"--signataire"});
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.sortie.find("Enregistrements signés : 3, vérifiés. Tronçons non signés : 0.\n"),
            std::string::npos)
      << r.sortie;
  EXPECT_NE(r.sortie.find("Tête du service de signature atteinte : enregistrement 3, empreinte " +
                          essai::empreinte(lignes[2]).substr(0, 16) + ".\n"),
            std::string::npos)
      << r.sortie;
}

TEST(Caisses, ServiceArretePuisRevenu) {
  Boutique b;
  b.demarrer();
  EXPECT_EQ(b.visite().erreur, "");
  b.arreter();
  // Down: the sales go on, unsigned, said on standard error.
  for (int i = 0; i < 2; ++i) {
    const essai::Issue v = b.visite();
    EXPECT_EQ(v.statut, 0);
    EXPECT_TRUE(
        v.erreur.starts_with("ERREUR : Le service de signature (DRIVE_SIGNATAIRE) n'a pas "
                             "signé ("))
        << v.erreur;
    EXPECT_TRUE(v.erreur.ends_with(") : la vente est enregistrée sans signature.\n")) << v.erreur;
  }
  // Meanwhile the journal is not whole: its last records are unsigned.
  const essai::Issue pendant = b.verifier();
  EXPECT_EQ(pendant.statut, 1);
  EXPECT_EQ(pendant.erreur,
            "ERREUR : Journal altéré à l'enregistrement 2 (enregistrement non signé après un "
            "enregistrement signé, sans SIGNATURE_ABSENTE).\n");
  const essai::Issue sansService = b.drive({"-j", "--signataire"});
  EXPECT_EQ(sansService.statut, 1);
  EXPECT_TRUE(sansService.erreur.starts_with("ERREUR : Le service de signature (" + b.socket() +
                                             ") n'a pas donné sa tête ("))
      << sansService.erreur;
  // Back: the stretch named, signed, before the sale.
  b.demarrer();
  EXPECT_EQ(b.visite().erreur, "");
  const auto l = b.lignes();
  ASSERT_EQ(l.size(), 5U);
  EXPECT_FALSE(essai::signee(l[1]));
  EXPECT_FALSE(essai::signee(l[2]));
  EXPECT_EQ(l[3][2], "SIGNATURE_ABSENTE");
  EXPECT_TRUE(essai::signee(l[3]));
  EXPECT_EQ(Champs(l[3].begin() + 3, l[3].begin() + 7),
            (Champs{"2", "3", essai::empreinte(l[1]), essai::empreinte(l[2])}));
  EXPECT_TRUE(essai::signee(l[4]));
  const essai::Issue r = b.verifier({"--signataire"});
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.sortie.find("Signature absente des enregistrements 2 à 3, empreinte"),
            std::string::npos);
  EXPECT_NE(r.sortie.find("Enregistrements signés : 3, vérifiés. Tronçons non signés : 1, chacun "
                          "nommé par un SIGNATURE_ABSENTE signé.\n"),
            std::string::npos)
      << r.sortie;
  EXPECT_NE(r.sortie.find("Tête du service de signature atteinte : enregistrement 5"),
            std::string::npos);
}

TEST(Caisses, LaTeteDuServiceMontreUneCoupeOuUneCopie) {
  Boutique b;
  b.demarrer();
  EXPECT_EQ(b.visite().erreur, "");
  const std::string ancienne = lire(b.journal());
  EXPECT_EQ(b.visite().erreur, "");
  EXPECT_EQ(b.visite().erreur, "");
  const std::string entier = lire(b.journal());
  const auto l = b.lignes();
  ASSERT_EQ(l.size(), 3U);
  const std::string signe =
      "le service de signature a signé jusqu'à l'enregistrement 3 (empreinte " +
      essai::empreinte(l[2]).substr(0, 16) + ")";
  // Each verifies alone, signatures and all: only the head shows it.
  const struct Cas {
    const char* quoi;
    std::string journal;
    std::string erreur;
  } cas[] = {
      {"the last record cut", entier.substr(0, entier.rfind('\n', entier.size() - 2) + 1),
       "ERREUR : Journal coupé après l'enregistrement 2 : " + signe + ".\n"},
      {"an older copy restored", ancienne,
       "ERREUR : Journal coupé après l'enregistrement 1 : " + signe + ".\n"},
      {"the journal emptied", "", "ERREUR : Journal vide ou supprimé : " + signe + ".\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    ecrire(b.journal(), c.journal);
    EXPECT_EQ(b.verifier().statut, 0);
    const essai::Issue r = b.verifier({"--signataire"});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreur, c.erreur);
  }
  fs::remove(b.journal());
  EXPECT_EQ(b.verifier({"--signataire"}).erreur, cas[2].erreur);

  // An older copy restored, then sales on it: the service refuses to sign
  // them (its head is elsewhere), and the journal departs from the head.
  ecrire(b.journal(), ancienne);
  // Sales other than those the service signed (the same ones in the same
  // second would be the same records, digests and all).
  ecrire(b.journal().parent_path() / "client.txt", "1 7.00 0\n2 12.50 0\n");
  b.arreter();
  for (int i = 0; i < 2; ++i) EXPECT_NE(b.visite().erreur, "");
  b.demarrer();
  const essai::Issue refusee = b.visite();
  EXPECT_NE(refusee.erreur.find("n'a pas signé (ne suit pas l'enregistrement 3 signé)"),
            std::string::npos)
      << refusee.erreur;
  const auto apres = b.lignes();
  ASSERT_EQ(apres.size(), 4U);
  const essai::Issue r = b.drive({"-j", "--signataire"});
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.erreur,
            "ERREUR : Journal remplacé : son enregistrement 3 n'est pas celui que le "
            "service de signature a signé (empreinte " +
                essai::empreinte(l[2]).substr(0, 16) + ", le journal a " +
                essai::empreinte(apres[2]).substr(0, 16) + ").\n");
}

// A journal written before every record was signed: its first records
// unsigned, the service's head at nothing. The first sale through the
// service brings its head up to the journal's end and is signed; the old
// records need no SIGNATURE_ABSENTE.
TEST(Caisses, AncienJournalNonSigneAvantLaPremiereSignature) {
  Boutique b;
  for (int i = 0; i < 2; ++i) {
    const essai::Issue v = essai::lancerProgramme(
        {.dossier = b.journal().parent_path().parent_path(), .saisie = VISITE});
    EXPECT_EQ(v.statut, 0);
  }
  b.demarrer();
  EXPECT_EQ(b.visite().erreur, "");
  const auto l = b.lignes();
  ASSERT_EQ(l.size(), 3U);
  EXPECT_FALSE(essai::signee(l[0]));
  EXPECT_FALSE(essai::signee(l[1]));
  EXPECT_TRUE(essai::signee(l[2]));
  const essai::Issue r = b.verifier({"--signataire"});
  EXPECT_EQ(r.statut, 0) << r.erreur;
  EXPECT_NE(r.sortie.find("Enregistrements signés : 1, vérifiés. Tronçons non signés : 0.\n"),
            std::string::npos)
      << r.sortie;
}

}  // namespace
