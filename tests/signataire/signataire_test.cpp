// SPDX-License-Identifier: GPL-3.0-or-later
// The signing service signs a record only when it extends the head it keeps
// by one, its digest recomputed; the head outlives a restart; a peer outside
// the tills' group is refused; and a till's account that cannot read the key
// still gets its records signed.

#include <grp.h>
#include <pwd.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill and the signals are POSIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/core_logic/signataire.h"
#include "app/core_logic/signataire_client.h"
#include "app/core_logic/signature.h"
#include "support/dossier.h"
#include "support/processus.h"

namespace {

// Whether a socket of that path listens, as /proc/net/unix tells (flag
// __SO_ACCEPTCON): a probe connection would be a peer the service logs.
bool accepte(const std::string& chemin) {
  std::ifstream unix_("/proc/net/unix");
  std::string ligne;
  while (std::getline(unix_, ligne)) {
    if (ligne.size() > chemin.size() && ligne.ends_with(" " + chemin) &&
        ligne.find(" 00010000 ") != std::string::npos) {
      return true;
    }
  }
  return false;
}

namespace fs = std::filesystem;

// A record of `champs` fields after its sequence, chained to `precedente`.
std::string enregistrement(long long sequence, std::string_view precedente, std::string_view champs,
                           Empreinte* empreinte = nullptr) {
  std::string ligne = std::to_string(sequence) + "\t2026-12-30T10:00:00+01:00\tPAIEMENT\t";
  ligne.append(champs).append("\t");
  CalculEmpreinte calcul;
  Empreinte e{};
  EXPECT_TRUE(sceller(calcul, ligne, precedente, e));
  if (empreinte != nullptr) *empreinte = e;
  return ligne;
}

std::string vue(const Empreinte& e) { return {e.data(), e.size()}; }

TEST(Signataire, NeSigneQueLaSuiteDeLaTete) {
  CalculEmpreinte calcul;
  Empreinte e1{};
  const std::string un = enregistrement(1, EMPREINTE_INITIALE, "3\t12.50", &e1);
  const TeteChaine vide;
  TeteChaine apres;
  ASSERT_EQ(examiner_extension(calcul, vide, un, apres), RefusSignature::Aucun);
  EXPECT_EQ(apres, (TeteChaine{1, e1}));
  std::string falsifie = un;
  falsifie.replace(falsifie.find("12.50"), 5, "99.99");
  const struct Cas {
    const char* quoi;
    std::string ligne;
    TeteChaine tete;
    RefusSignature refus;
  } cas[] = {
      {"the past again",
       enregistrement(1, EMPREINTE_INITIALE, "3\t1.00"),
       {1, e1},
       RefusSignature::Sequence},
      {"a gap", enregistrement(3, vue(e1), "3\t1.00"), {1, e1}, RefusSignature::Sequence},
      {"another past",
       enregistrement(2, EMPREINTE_INITIALE, "3\t1.00"),
       {1, e1},
       RefusSignature::Precedente},
      {"a field changed", falsifie, vide, RefusSignature::Empreinte},
      {"no digests", "1\tPAIEMENT", vide, RefusSignature::Illisible},
      {"a sequence that is no number", "x" + un, vide, RefusSignature::Illisible},
      {"nothing", "", vide, RefusSignature::Illisible},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(examiner_extension(calcul, c.tete, c.ligne, apres), c.refus) << c.quoi;
  }
  EXPECT_EQ(examiner_extension(calcul, {1, e1}, enregistrement(2, vue(e1), "4\t1.00"), apres),
            RefusSignature::Aucun);
}

TEST(Signataire, RequetesIllisibles) {
  Requete r;
  for (const char* texte : {"", "TETE", "TETE ", "TETE Ventes", "TETE ../x", "SIGNER ventes",
                            "SIGNER ventes ", "SIGNE ventes 1", "TETE ventes extra"}) {
    EXPECT_FALSE(lire_requete(texte, r)) << texte;
  }
  ASSERT_TRUE(lire_requete("SIGNER ventes 1\ta\tb", r));
  EXPECT_EQ(r.chaine, "ventes");
  EXPECT_EQ(r.ligne, "1\ta\tb");
  EXPECT_FALSE(lire_requete("SIGNER ventes " + std::string(LIGNE_MAX + 1, 'a'), r));
}

std::string groupeDe(gid_t gid) {
  const group* g = ::getgrgid(gid);
  return g != nullptr ? g->gr_name : "";
}

// The service on a socket of the test's directory, a key made by the
// program, its heads in etat/.
class Service {
 public:
  // Started at once unless `devant` runs it as another account, which must
  // own its files first.
  explicit Service(std::string groupe = groupeDe(::getegid()), std::vector<std::string> devant = {})
      : groupe_(std::move(groupe)), devant_(std::move(devant)) {
    fs::create_directories(d_.racine() / "etat");
    fs::create_directories(d_.racine() / "run");
    const essai::Issue cle = essai::lancerProgramme(
        {.dossier = d_.racine(),
         .arguments = {"--creer-cle=" + (d_.racine() / "cle.pem").string()}});
    EXPECT_EQ(cle.statut, 0) << cle.combine;
    EXPECT_TRUE(publique_.charger((d_.racine() / "donnee/journal.pub").c_str()));
    if (devant_.empty()) demarrer();
  }
  ~Service() { arreter(); }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  void demarrer() {
    processus_ = std::make_unique<essai::Processus>(
        essai::Lancement{.dossier = d_.racine(),
                         .arguments = {"--cle=" + (d_.racine() / "cle.pem").string(),
                                       "--etat=" + (d_.racine() / "etat").string(),
                                       "--groupe=" + groupe_, "--ecouter=" + socket()},
                         .fluxSepares = true,
                         .devant = devant_,
                         .delaiMaxSecondes = 60,
                         .binaire = DRIVE_SIGNATAIRE});
    // The socket's name appears at its bind, before it listens: ready is
    // when a connection is taken.
    for (int i = 0; i < 500 && !accepte(socket()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Stops it; gives what it said.
  std::string arreter() {
    if (!processus_) return "";
    processus_->interrompre(SIGTERM);
    const essai::Issue r = processus_->finir();
    processus_.reset();
    fs::remove(socket());
    return r.erreur;
  }
  std::string socket() const { return (d_.racine() / "run/s.sock").string(); }
  const fs::path& racine() const { return d_.racine(); }
  const CleVerification& publique() const { return publique_; }

 private:
  essai::DossierDonnees d_;
  std::string groupe_;
  std::vector<std::string> devant_;
  CleVerification publique_;
  std::unique_ptr<essai::Processus> processus_;
};

// One raw request, its answer's line.
std::string brut(const std::string& socket, const std::string& requete) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  socket.copy(a.sun_path, sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return "connect";
  }
  (void)::send(fd, requete.data(), requete.size(), MSG_NOSIGNAL);
  std::string r;
  char c = 0;
  while (::recv(fd, &c, 1, 0) == 1 && c != '\n') r += c;
  ::close(fd);
  return r;
}

TEST(Signataire, SigneLaSuiteRefuseLePasseGardeSaTete) {
  Service service;
  SignataireDistant caisse(service.socket());
  Empreinte e1{};
  const std::string un = enregistrement(1, EMPREINTE_INITIALE, "3\t12.50", &e1);
  std::string signature;
  ASSERT_TRUE(caisse.signer(CHAINE_VENTES, un, signature)) << caisse.erreur();
  EXPECT_TRUE(service.publique().verifier(vue(e1), signature));
  // Signed once: the same sequence again, even with the same text, is the past.
  EXPECT_FALSE(caisse.signer(CHAINE_VENTES, un, signature));
  EXPECT_EQ(caisse.erreur(), "séquence 2 attendue");
  EXPECT_FALSE(caisse.signer(CHAINE_VENTES, enregistrement(2, EMPREINTE_INITIALE, "x"), signature));
  EXPECT_EQ(caisse.erreur(), "ne suit pas l'enregistrement 1 signé");
  // Chains are apart.
  EXPECT_TRUE(caisse.signer(CHAINE_EVENEMENTS, un, signature)) << caisse.erreur();
  // Garbage is answered, and the service goes on.
  EXPECT_EQ(brut(service.socket(), "n'importe quoi\n"), "REFUS requête illisible");
  EXPECT_EQ(brut(service.socket(), std::string(REQUETE_MAX + 10, 'x')),
            "REFUS requête trop longue");
  TeteChaine tete;
  ASSERT_TRUE(caisse.tete(CHAINE_VENTES, tete)) << caisse.erreur();
  EXPECT_EQ(tete, (TeteChaine{1, e1}));
  // The head outlives the service.
  service.arreter();
  EXPECT_FALSE(caisse.tete(CHAINE_VENTES, tete));
  service.demarrer();
  ASSERT_TRUE(caisse.tete(CHAINE_VENTES, tete)) << caisse.erreur();
  EXPECT_EQ(tete, (TeteChaine{1, e1}));
  EXPECT_FALSE(caisse.signer(CHAINE_VENTES, un, signature));
  EXPECT_TRUE(caisse.signer(CHAINE_VENTES, enregistrement(2, vue(e1), "4\t1.00"), signature));
}

TEST(Signataire, TeteInitialiseeDepuisUnJournal) {
  Service service;
  Empreinte e1{};
  Empreinte e2{};
  std::string journal = enregistrement(1, EMPREINTE_INITIALE, "a", &e1) + "\n";
  journal += enregistrement(2, vue(e1), "b", &e2) + "\n";
  essai::DossierDonnees d;
  d.ecrire("journal.txt", journal);
  d.ecrire("casse.txt",
           journal.substr(0, journal.size() / 2) + "x" + journal.substr(journal.size() / 2));
  const auto initialiser = [&](const char* fichier) {
    return essai::lancerProgramme({.dossier = d.racine(),
                                   .arguments = {"--initialiser-tete=ventes",
                                                 "--etat=" + (service.racine() / "etat").string(),
                                                 "--journal=" + (d.racine() / fichier).string()},
                                   .fluxSepares = true,
                                   .binaire = DRIVE_SIGNATAIRE});
  };
  const essai::Issue casse = initialiser("casse.txt");
  EXPECT_EQ(casse.statut, 1);
  EXPECT_NE(casse.erreur.find("la chaîne ne tient pas"), std::string::npos) << casse.erreur;
  const essai::Issue r = initialiser("journal.txt");
  ASSERT_EQ(r.statut, 0) << r.erreur;
  SignataireDistant caisse(service.socket());
  TeteChaine tete;
  ASSERT_TRUE(caisse.tete(CHAINE_VENTES, tete));
  EXPECT_EQ(tete, (TeteChaine{2, e2}));
}

TEST(Signataire, PairHorsDuGroupeRefuse) {
  // A group the test's account is not in.
  const group* autre = ::getgrnam("nogroup");
  if (autre == nullptr || autre->gr_gid == ::getegid()) GTEST_SKIP() << "no group to stay out of";
  Service service("nogroup");
  SignataireDistant caisse(service.socket());
  std::string signature;
  EXPECT_FALSE(caisse.signer(CHAINE_VENTES, enregistrement(1, EMPREINTE_INITIALE, "a"), signature));
  EXPECT_EQ(caisse.erreur(), "hors du groupe");
  EXPECT_NE(service.arreter().find("pair refusé"), std::string::npos);
}

// Two real accounts: the service's, which alone reads the key, and a till's
// in the tills' group, which signs through the service.
class Comptes {
 public:
  Comptes() {
    pret_ = std::system(
                "groupadd -f drive-essai-caisses && "
                "useradd -r -M -s /usr/sbin/nologin drive-essai-sign 2>/dev/null; "
                "useradd -r -M -s /usr/sbin/nologin -G drive-essai-caisses "
                "drive-essai-caisse 2>/dev/null; id drive-essai-sign >/dev/null && "
                "id drive-essai-caisse >/dev/null") == 0;
  }
  ~Comptes() {
    // Tried again: another program may hold the account files' lock a
    // moment (the tools then fail with status 10).
    const int fait = std::system(
        "for essai in 1 2 3 4 5 6 7 8 9 10; do "
        "userdel drive-essai-sign 2>/dev/null; userdel drive-essai-caisse 2>/dev/null; "
        "groupdel drive-essai-caisses 2>/dev/null; "
        "getent group drive-essai-caisses >/dev/null || getent passwd drive-essai-sign "
        ">/dev/null || getent passwd drive-essai-caisse >/dev/null || exit 0; sleep 0.2; "
        "done; exit 1");
    EXPECT_EQ(fait, 0);
  }
  Comptes(const Comptes&) = delete;
  Comptes& operator=(const Comptes&) = delete;
  bool pret() const { return pret_; }

 private:
  bool pret_ = false;
};

TEST(Signataire, LaCaisseSigneSansLireLaCle) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to create the two accounts";
  Comptes comptes;
  ASSERT_TRUE(comptes.pret());
  const passwd* sign = ::getpwnam("drive-essai-sign");
  ASSERT_NE(sign, nullptr);
  // The service's account owns the key and its state; the till's reaches the
  // socket through the group only.
  Service service("drive-essai-caisses", {"setpriv", "--reuid=drive-essai-sign",
                                          "--regid=drive-essai-caisses", "--clear-groups", "--"});
  const fs::path& r = service.racine();
  ::chmod(r.c_str(), 0755);
  ASSERT_EQ(::chown((r / "cle.pem").c_str(), sign->pw_uid, sign->pw_gid), 0);
  ASSERT_EQ(::chown((r / "etat").c_str(), sign->pw_uid, sign->pw_gid), 0);
  ASSERT_EQ(::chown((r / "run").c_str(), sign->pw_uid, sign->pw_gid), 0);
  ::chmod((r / "cle.pem").c_str(), 0600);
  service.demarrer();
  ASSERT_TRUE(fs::exists(service.socket())) << service.arreter();
  struct stat s {};
  ASSERT_EQ(::stat(service.socket().c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0660U);
  Empreinte e1{};
  const std::string un = enregistrement(1, EMPREINTE_INITIALE, "3\t12.50", &e1);
  // The till's account, in a process of its own: the key is out of its
  // reach, the service signs for it.
  const std::string commande = "cat " + (r / "cle.pem").string() +
                               " >/dev/null 2>&1 && echo LISIBLE; python3 -c '"
                               "import socket,sys\n"
                               "s=socket.socket(socket.AF_UNIX)\n"
                               "s.connect(sys.argv[1])\n"
                               "s.sendall((\"SIGNER ventes \"+sys.argv[2]+\"\\n\").encode())\n"
                               "print(s.makefile().readline().strip())' " +
                               service.socket() + " \"$(printf '%b' '" +
                               [&] {
                                 std::string echappe;
                                 for (char c : un)
                                   echappe += c == '\t' ? std::string("\\t") : std::string(1, c);
                                 return echappe;
                               }() +
                               "')\"";
  const essai::Issue caisse =
      essai::lancerProgramme({.dossier = r,
                              .arguments = {"--reuid=drive-essai-caisse", "--regid=nogroup",
                                            "--init-groups", "--", "sh", "-c", commande},
                              .fluxSepares = true,
                              .delaiMaxSecondes = 30,
                              .binaire = "/usr/bin/setpriv"});
  ASSERT_EQ(caisse.statut, 0) << caisse.erreur;
  EXPECT_EQ(caisse.sortie.find("LISIBLE"), std::string::npos);
  ASSERT_TRUE(caisse.sortie.starts_with("OK ")) << caisse.sortie << caisse.erreur;
  EXPECT_TRUE(service.publique().verifier(vue(e1), caisse.sortie.substr(3, 128)));

  // The program itself in the till's account: a shop of its own, every
  // record signed through the service, verified with the key's fingerprint.
  const passwd* till = ::getpwnam("drive-essai-caisse");
  ASSERT_NE(till, nullptr);
  const fs::path boutique = r / "boutique";
  fs::create_directories(boutique / "donnee");
  fs::copy_file(r / "donnee/journal.pub", boutique / "donnee/journal.pub");
  {
    std::ofstream(boutique / "donnee/articles.txt") << "\t 1\t  1.50\t 2.00\t 3.25\n";
    std::ofstream(boutique / "donnee/client.txt") << "1 0.00 0\n2 12.50 0\n";
  }
  for (const auto& f : fs::recursive_directory_iterator(boutique)) {
    ASSERT_EQ(::chown(f.path().c_str(), till->pw_uid, till->pw_gid), 0);
  }
  ASSERT_EQ(::chown(boutique.c_str(), till->pw_uid, till->pw_gid), 0);
  // The journal already has record 1 of the test above in the service's
  // head: the shop's journal starts its own chain, so the head is set to it.
  fs::remove(r / "etat/ventes.tete");
  // The program copied where the till's account reaches it: the build tree
  // may lie in a home it cannot enter.
  const fs::path programme = r / "drive";
  fs::copy_file(DRIVE_BINAIRE, programme, fs::copy_options::overwrite_existing);
  fs::permissions(programme, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  const auto commeCaisse = [&](const std::vector<std::string>& arguments,
                               const std::string& saisie) {
    std::vector<std::string> a = {
        "--reuid=drive-essai-caisse",           "--regid=nogroup", "--init-groups",   "--", "env",
        "DRIVE_SIGNATAIRE=" + service.socket(), "NO_COLOR=1",      programme.string()};
    a.insert(a.end(), arguments.begin(), arguments.end());
    return essai::lancerProgramme({.dossier = boutique,
                                   .arguments = a,
                                   .saisie = saisie,
                                   .fluxSepares = true,
                                   .delaiMaxSecondes = 30,
                                   .binaire = "/usr/bin/setpriv"});
  };
  for (int i = 0; i < 2; ++i) {
    const essai::Issue v = commeCaisse({}, "2\n1\n0\n100\n100\n9\n0\n");
    EXPECT_EQ(v.statut, 0) << v.erreur;
    EXPECT_EQ(v.erreur, "");
  }
  const essai::Issue j =
      commeCaisse({"-j", "--signataire", "--empreinte-cle=" + service.publique().empreinte()}, "");
  EXPECT_EQ(j.statut, 0) << j.erreur;
  EXPECT_NE(j.sortie.find("Enregistrements signés : 2, vérifiés. Tronçons non signés : 0.\n"),
            std::string::npos)
      << j.sortie;
  EXPECT_NE(j.sortie.find("Tête du service de signature atteinte : enregistrement 2"),
            std::string::npos);
}

}  // namespace
