// SPDX-License-Identifier: GPL-3.0-or-later
// The disks: the one in memory answers as the system does (the same steps
// run on both), keeps across a power cut only what was synced, and locks as
// open file descriptions do; the failing disk fails the call asked.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/disque/disque.h"
#include "app/disque/memoire.h"
#include "app/disque/pannes.h"
#include "support/dossier.h"

namespace {

std::string lireTout(Disque& d, const char* chemin) {
  const int fd = d.ouvrir(chemin, O_RDONLY);
  if (fd < 0) return "(absent)";
  std::string r;
  char bloc[7];
  for (ssize_t n; (n = d.lire(fd, bloc, sizeof bloc)) > 0;)
    r.append(bloc, static_cast<std::size_t>(n));
  d.fermer(fd);
  return r;
}

bool ecrireTout(Disque& d, const char* chemin, const std::string& texte, bool synchro) {
  const int fd = d.ouvrir(chemin, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = d.ecrire(fd, texte.data(), texte.size()) == static_cast<ssize_t>(texte.size()) &&
                  (!synchro || d.synchroniser(fd) == 0);
  return d.fermer(fd) == 0 && ok;
}

void synchroniserDossier(Disque& d, const char* dossier) {
  const int fd = d.ouvrir(dossier, O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(d.synchroniser(fd), 0);
  d.fermer(fd);
}

// The same steps on the system's disk (in a fresh directory) and in memory.
class DisquesTest : public ::testing::TestWithParam<bool> {
 protected:
  Disque& d() { return GetParam() ? static_cast<Disque&>(memoire_) : disque_posix(); }
  void SetUp() override {
    if (GetParam()) memoire_.poserDossier("donnee");
  }
  essai::DossierDonnees dossier_;  // the working directory, holding donnee/
  DisqueMemoire memoire_;
};

TEST_P(DisquesTest, RepondComme) {
  Disque& disque = d();
  // Missing files, and paths through what is not a directory.
  struct stat st {};
  EXPECT_EQ(disque.ouvrir("donnee/absent", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(disque.etatChemin("absent/x", &st), -1);
  EXPECT_EQ(errno, ENOENT);
  ASSERT_TRUE(ecrireTout(disque, "donnee/a", "bonjour", false));
  EXPECT_EQ(disque.ouvrir("donnee/a/x", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(disque.ouvrir("donnee/a", O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(disque.ouvrir("donnee", O_RDWR), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(disque.supprimer("donnee"), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(disque.creerDossier("donnee", 0755), -1);
  EXPECT_EQ(errno, EEXIST);

  // Reads, positioned reads and writes, appends, truncation.
  EXPECT_EQ(lireTout(disque, "donnee/a"), "bonjour");
  const int fd = disque.ouvrir("donnee/a", O_RDWR | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(disque.ecrire(fd, " !", 2), 2);
  char t[4] = {};
  EXPECT_EQ(disque.lireA(fd, t, 3, 3), 3);
  EXPECT_EQ(std::string(t, 3), "jou");
  EXPECT_EQ(disque.lireA(fd, t, 3, 100), 0);
  EXPECT_EQ(disque.etat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 9);
  EXPECT_EQ(disque.tronquer(fd, 3), 0);
  EXPECT_EQ(disque.positionner(fd, 1, SEEK_SET), 1);
  EXPECT_EQ(disque.lire(fd, t, 4), 2);
  EXPECT_EQ(std::string(t, 2), "on");
  EXPECT_EQ(disque.fermer(fd), 0);
  EXPECT_EQ(disque.fermer(fd), -1);
  EXPECT_EQ(errno, EBADF);

  // A temporary file, renamed over another, then listed and removed.
  std::string gabarit = "donnee/a.tmp-XXXXXX";
  const int tmp = disque.creerTemporaire(gabarit.data(), O_CLOEXEC);
  ASSERT_GE(tmp, 0);
  // The name is filled in (its random letters may hold an X of their own).
  EXPECT_NE(gabarit, "donnee/a.tmp-XXXXXX");
  EXPECT_EQ(gabarit.size(), std::string("donnee/a.tmp-XXXXXX").size());
  EXPECT_EQ(disque.ecrire(tmp, "neuf", 4), 4);
  EXPECT_EQ(disque.fermer(tmp), 0);
  EXPECT_EQ(disque.renommer(gabarit.c_str(), "donnee/a"), 0);
  EXPECT_EQ(lireTout(disque, "donnee/a"), "neuf");
  EXPECT_EQ(disque.acceder(gabarit.c_str(), F_OK), -1);
  EXPECT_EQ(disque.lier("donnee/a", "donnee/b"), 0);
  std::vector<std::string> noms;
  ASSERT_TRUE(disque.lister("donnee", noms));
  std::sort(noms.begin(), noms.end());
  EXPECT_EQ(noms, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(disque.supprimer("donnee/a"), 0);
  EXPECT_EQ(lireTout(disque, "donnee/b"), "neuf");
  EXPECT_EQ(disque.lireLien("donnee/b", t, sizeof t), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(disque.etatChemin("donnee", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_P(DisquesTest, VerrouilleCommeLesDescriptionsOuvertes) {
  Disque& disque = d();
  ASSERT_TRUE(ecrireTout(disque, "donnee/v", "", false));
  const int a = disque.ouvrir("donnee/v", O_RDWR);
  const int b = disque.ouvrir("donnee/v", O_RDWR);
  EXPECT_EQ(disque.verrouiller(a, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(disque.verrouiller(a, LOCK_EX | LOCK_NB), 0);  // its own
  EXPECT_EQ(disque.verrouiller(b, LOCK_SH | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(disque.verrouiller(a, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(disque.verrouiller(b, LOCK_SH | LOCK_NB), 0);  // shared with shared
  auto octet = [&](int fd, off_t n, short type) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = n;
    f.l_len = 1;
    return disque.verrouillerOctets(fd, F_OFD_SETLK, &f) == 0 ? 0 : errno;
  };
  EXPECT_EQ(octet(a, 1, F_WRLCK), 0);
  EXPECT_EQ(octet(b, 2, F_WRLCK), 0);
  const int refus = octet(b, 1, F_WRLCK);
  EXPECT_TRUE(refus == EAGAIN || refus == EACCES) << refus;
  EXPECT_EQ(octet(a, 1, F_UNLCK), 0);
  EXPECT_EQ(octet(b, 1, F_WRLCK), 0);
  // Closing lets go of a description's locks.
  disque.fermer(b);
  EXPECT_EQ(octet(a, 2, F_WRLCK), 0);
  EXPECT_EQ(disque.verrouiller(a, LOCK_EX | LOCK_NB), 0);
  disque.fermer(a);
}

INSTANTIATE_TEST_SUITE_P(PosixEtMemoire, DisquesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memoire" : "Posix"; });

TEST(DisqueMemoire, UneCoupureNeGardeQueCeQuiEstSynchronise) {
  DisqueMemoire d;
  d.poser("donnee/ancien", "ancien");
  d.poser("donnee/garde", "garde");
  // Bytes written but not synced; bytes synced in a file whose name is not.
  ASSERT_TRUE(ecrireTout(d, "donnee/ancien", "pas synchronisé", false));
  ASSERT_TRUE(ecrireTout(d, "donnee/nouveau", "synchronisé", true));
  // A removal and a rename the directory's sync did not carry.
  ASSERT_EQ(d.supprimer("donnee/garde"), 0);
  d.couperCourant();
  EXPECT_EQ(d.contenu("donnee/ancien"), "ancien");
  EXPECT_EQ(d.contenu("donnee/nouveau"), std::nullopt);
  EXPECT_EQ(d.contenu("donnee/garde"), "garde");
  EXPECT_EQ(d.ouverts(), 0U);

  // The same, the file synced and then the directory.
  ASSERT_TRUE(ecrireTout(d, "donnee/nouveau", "synchronisé", true));
  ASSERT_TRUE(ecrireTout(d, "donnee/temp", "remplace", true));
  ASSERT_EQ(d.renommer("donnee/temp", "donnee/ancien"), 0);
  ASSERT_EQ(d.supprimer("donnee/garde"), 0);
  synchroniserDossier(d, "donnee");
  ASSERT_TRUE(ecrireTout(d, "donnee/nouveau", "perdu", false));
  d.couperCourant();
  EXPECT_EQ(d.contenu("donnee/nouveau"), "synchronisé");
  EXPECT_EQ(d.contenu("donnee/ancien"), "remplace");
  EXPECT_EQ(d.contenu("donnee/garde"), std::nullopt);
  EXPECT_EQ(d.noms("donnee"), (std::vector<std::string>{"ancien", "nouveau"}));

  // A rename whose directory was not synced goes back to the old names.
  ASSERT_TRUE(ecrireTout(d, "donnee/temp", "jamais", true));
  synchroniserDossier(d, "donnee");
  ASSERT_EQ(d.renommer("donnee/temp", "donnee/ancien"), 0);
  d.couperCourant();
  EXPECT_EQ(d.contenu("donnee/ancien"), "remplace");
  EXPECT_EQ(d.contenu("donnee/temp"), "jamais");
}

TEST(DisquePannes, FaitEchouerLAppelDemande) {
  DisqueMemoire memoire;
  memoire.poser("donnee/f", "texte");
  DisquePannes d(memoire);
  d.echouerA(2, ENOSPC);
  const int fd = d.ouvrir("donnee/f", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(d.ecrire(fd, "x", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(memoire.contenu("donnee/f"), "texte");  // nothing reached the disk
  EXPECT_EQ(d.ecrire(fd, "X", 1), 1);
  EXPECT_EQ(d.fermer(fd), 0);
  EXPECT_EQ(memoire.contenu("donnee/f"), "Xexte");
  EXPECT_EQ(d.appels(), 4U);
  const std::vector<std::string> noms(d.noms().begin(), d.noms().end());
  EXPECT_EQ(noms, (std::vector<std::string>{"ouvrir", "ecrire", "ecrire", "fermer"}));

  // The power goes at the second call from now: nothing from it on.
  d.couperA(2);
  const int fd2 = d.ouvrir("donnee/f", O_RDWR);
  EXPECT_EQ(d.ecrire(fd2, "Y", 1), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(d.synchroniser(fd2), -1);
  EXPECT_TRUE(d.coupe());
  EXPECT_EQ(memoire.contenu("donnee/f"), "Xexte");
  memoire.couperCourant();
  EXPECT_EQ(memoire.contenu("donnee/f"), "texte");  // the X was never synced
  d.retablir();
  EXPECT_FALSE(d.coupe());
  EXPECT_EQ(lireTout(d, "donnee/f"), "texte");
}

// The disk in use is the latest still living, whatever order they go in.
TEST(DisqueEnUsage, LeDernierVivant) {
  DisqueMemoire a;
  DisqueMemoire b;
  EXPECT_EQ(&disque(), &disque_posix());
  auto premier = std::make_unique<DisqueEnUsage>(a);
  {
    DisqueEnUsage second(b);
    EXPECT_EQ(&disque(), &b);
    premier.reset();
    EXPECT_EQ(&disque(), &b);
  }
  EXPECT_EQ(&disque(), &disque_posix());
}

}  // namespace
