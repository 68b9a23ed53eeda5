// SPDX-License-Identifier: GPL-3.0-or-later
// Archives of closed periods: written from a journal of several months,
// verified with nothing but the file, read by GNU tar, and every member
// changed by a byte refused with its name.

#include "app/core_logic/archive.h"
#include "app/core_logic/archivage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/evenements.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "support/journal_essai.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;
using essai::ConsoleMemoire;
using essai::DossierDonnees;

// Paris times: a sale in October, two days of November, one in December
// (which closes November), one in January (which closes December and 2026).
constexpr std::time_t OCTOBRE = 1792058400;  // 2026-10-15T12:00:00+02:00
// In Paris winter time, one hour ahead of UTC, these three are November 3rd at 10:00, November
// 20th at 15:00 and December 5th at 09:00. The record numbers expected by the tests follow from
// these dates: moving one into another day or month changes which closures are written, and where.
constexpr std::time_t NOVEMBRE_3 = 1793696400;
constexpr std::time_t NOVEMBRE_20 = 1795183200;
constexpr std::time_t DECEMBRE = 1796457600;
constexpr std::time_t JANVIER = 1799575200;  // 2027-01-10T11:00:00+01:00
// The commands run one hour after the last sale, so the event an archive adds comes after
// everything the fixture wrote.
constexpr std::time_t PLUS_TARD = JANVIER + 3600;

// Only the client and the price vary between sales. The price is also a landmark in the journal's
// text: two tests search for "7.25" to find the sale of November 20th, so another sale at that
// price, placed earlier, would mislead them.
Vente paiement(int client, float prix) {
  Vente v;
  v.numeroClient = client;
  v.prix = prix;
  v.volume = 2.0f;
  v.poids = 1.0f;
  v.cagnotteInitiale = 1.0f;
  v.credits = 0.5f;
  v.cagnotteFinale = 1.5f;
  return v;
}

// One basket line is filled, in slot 0, and nbLignes has to agree with it. Every sale of the
// fixture uses this same basket.
Panier panier() {
  Panier p;
  p.reference[0] = 3;
  p.quantite[0] = 2;
  p.nbLignes = 1;
  return p;
}

// What one command gave: its exit status, and the text it wrote, with normal output and errors
// kept apart so that a refusal can be checked to print nothing on the normal side.
struct Resultat {
  int statut;
  essai::Journal journal;
};

// Runs the archiving command in process. A null key asks for an archive whose manifest is not
// signed; without a destination the file goes to the working directory. The output is collected
// after the command has returned, since the status is computed first.
Resultat archiver(std::string_view periode, const char* cle, const char* vers = nullptr) {
  ConsoleMemoire cm("");
  const int statut = commande_archiver(cm.console, periode, vers, cle, PLUS_TARD);
  return {statut, cm.resultat()};
}

// Runs the verification on a path taken from the working directory. With no fingerprint given, the
// key carried by the archive is accepted as it is; with one, the signing key must also match it.
Resultat verifier(const std::string& fichier, std::string_view empreinte = {}) {
  ConsoleMemoire cm("");
  const int statut = commande_verifier_archive(cm.console, fichier.c_str(), empreinte);
  return {statut, cm.resultat()};
}

// The one archive file of the working directory.
std::string archive_ecrite() {
  // Directory order is unspecified, so this is reliable only while a single file matches. The
  // altered copies and the link are named altere.tar and lien.tar, which the prefix leaves out. An
  // empty name means that no archive was written, and the refusal tests rely on it.
  for (const auto& entree : fs::directory_iterator(".")) {
    std::string nom = entree.path().filename().string();
    if (nom.starts_with("archive-") && nom.ends_with(".tar")) return nom;
  }
  return {};
}

// Where each member's content lies in a tar file, read from its headers here.
struct Position {
  // The name is kept without the folder that precedes it in the tar. The start is an offset in the
  // whole file, just past the header, and the size leaves out the padding, so substr(debut,
  // taille) is exactly the content.
  std::string nom;
  std::size_t debut;
  std::size_t taille;
};
// Walks the tar independently of the code under test, so that a mistake shared by its writer and
// its reader would still show here.
std::vector<Position> positions(const std::string& tar) {
  std::vector<Position> p;
  std::size_t i = 0;
  // A tar ends with blocks of zeros: a header whose name starts with a zero byte is the end. The
  // size test comes first, so a file cut short stops the loop instead of being read past its end.
  while (i + 512 <= tar.size() && tar[i] != '\0') {
    const std::string nom(tar.c_str() + i);
    // The size field is at byte 124 of the header, eleven octal digits: "00000001000" is 512
    // bytes.
    const std::size_t taille = std::stoul(tar.substr(i + 124, 11), nullptr, 8);
    p.push_back({nom.substr(nom.find('/') + 1), i + 512, taille});
    // Content is padded to whole blocks of 512. A member of 513 bytes takes 1024, one of 512 takes
    // 512 and an empty one takes none; the header's own block is added to that.
    i += 512 + (taille + 511) / 512 * 512;
  }
  return p;
}

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before the next line verifies it. Binary mode keeps the bytes as they are, and a former
// altered copy is replaced.
void ecrire(const std::string& chemin, const std::string& contenu) {
  std::ofstream(chemin, std::ios::binary | std::ios::trunc) << contenu;
}

// Builds the shop the tests share: thirteen journal records and a separate chain of events, both
// written by the production functions rather than by hand. A failed ASSERT in SetUp keeps the test
// body from running on half a journal.
class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    ReglagesJournal reglages;
    // The key has to exist before the first sale, because closures are signed as later sales
    // trigger them. Creating it also writes donnee/journal.pub, which the archives carry.
    if (signee_) {
      ConsoleMemoire cm("");
      ASSERT_EQ(creer_cle(cm.console, "cle.pem"), 0);
      reglages.cle = "cle.pem";
    }
    ConsoleMemoire cm("");
    const auto vendre = [&](const Vente& vente, std::time_t quand) {
      return ajouter_vente(cm.console, vente, panier(), quand, attendre_vraiment, nullptr,
                           reglages);
    };
    // Sales and events are added in order of time, since the first entry of a later day is what
    // closes the earlier one. November 20th and January get a sale but no event, which is why the
    // numbers in the two chains differ.
    ASSERT_TRUE(vendre(paiement(1, 10.0f), OCTOBRE));
    ASSERT_TRUE(ajouter_evenement(cm.console, {TypeEvenement::ClientAjoute, "client 1"}, OCTOBRE));
    ASSERT_TRUE(vendre(paiement(1, 12.5f), NOVEMBRE_3));
    ASSERT_TRUE(
        ajouter_evenement(cm.console, {TypeEvenement::ClientAjoute, "client 2"}, NOVEMBRE_3));
    ASSERT_TRUE(vendre(paiement(2, 7.25f), NOVEMBRE_20));
    ASSERT_TRUE(vendre(paiement(2, 3.0f), DECEMBRE));
    ASSERT_TRUE(ajouter_evenement(cm.console, {TypeEvenement::ClientAjoute, "client 3"}, DECEMBRE));
    ASSERT_TRUE(vendre(paiement(1, 1.0f), JANVIER));
  }
  // Read by SetUp, which runs once the whole object is constructed; a derived fixture can
  // therefore still change it in its constructor.
  bool signee_ = true;
  essai::FuseauParis fuseau_;
  DossierDonnees dossier_;
};

// The same shop without any key: no donnee/journal.pub, and closures without signature.
class ArchiveSansCle : public Archive {
 protected:
  ArchiveSansCle() { signee_ = false; }
};

TEST_F(Archive, UnMoisClosEcritPuisVerifie) {
  // Kept from before the command, both to prove that archiving leaves the journal alone and to
  // work out the expected content of the archive.
  const std::string journalAvant = dossier_.lire("donnee/journal.txt");
  const Resultat r = archiver("2026-11", "cle.pem");
  ASSERT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_EQ(r.journal.erreur, "");
  const std::string fichier = archive_ecrite();
  ASSERT_FALSE(fichier.empty());
  const auto lignes = essai::champsDuJournal(journalAvant);
  // Record 1: October's sale; 2-3: October's closures, at November's first
  // sale (4); 5: CLOTURE_JOUR 11-03, then the sale of the 20th; 7-8: the
  // closures of the 20th and of November, before December's sale.
  ASSERT_EQ(lignes.size(), 13u);
  // Index 7 is record 8, the closure of the month. The archive's name takes the first 16
  // characters of its digest, so the same closed period gives the same name each time.
  EXPECT_EQ(lignes[7][3], "2026-11");
  EXPECT_EQ(fichier, "archive-2026-11-" + essai::empreinte(lignes[7]).substr(0, 16) + ".tar");
  // Only the first line of the output is compared, newline included.
  EXPECT_EQ(r.journal.sortie.substr(0, r.journal.sortie.find('\n') + 1),
            "Archive écrite : " + fichier + "\n");
  // The journal is only read.
  EXPECT_EQ(dossier_.lire("donnee/journal.txt"), journalAvant);

  // The archive holds the period's lines byte for byte.
  const std::string tar = dossier_.lire(fichier);
  std::string attendu;
  std::size_t debut = 0;
  for (int i = 0; i < 8; ++i) {
    const std::size_t fin = journalAvant.find('\n', debut) + 1;
    if (i >= 3) attendu += journalAvant.substr(debut, fin - debut);
    debut = fin;
  }
  const auto membres = positions(tar);
  // The order counts as well as the number: the manifest comes first and its signature last. The
  // other tests reach the manifest and the journal as members 0 and 1.
  ASSERT_EQ(membres.size(), 5u);
  EXPECT_EQ(membres[0].nom, "MANIFESTE");
  EXPECT_EQ(membres[1].nom, "journal.txt");
  EXPECT_EQ(tar.substr(membres[1].debut, membres[1].taille), attendu);
  EXPECT_EQ(membres[2].nom, "evenements.txt");
  // Client 2 was added on November 3rd and belongs to the period; client 3 was added in December
  // and must stay out.
  EXPECT_NE(tar.substr(membres[2].debut, membres[2].taille).find("client 2"), std::string::npos);
  EXPECT_EQ(tar.substr(membres[2].debut, membres[2].taille).find("client 3"), std::string::npos);
  EXPECT_EQ(membres[3].nom, "journal.pub");
  EXPECT_EQ(tar.substr(membres[3].debut, membres[3].taille), dossier_.lire("donnee/journal.pub"));
  EXPECT_EQ(membres[4].nom, "MANIFESTE.sig");

  // The archive is an event, with its digest.
  const auto evenements = essai::champsDuJournal(dossier_.lire("donnee/evenements.txt"));
  ASSERT_FALSE(evenements.empty());
  // The event is the last line of the shop's own file, not of the archive: it holds the digest of
  // the finished tar, which could not be known before the tar was complete.
  EXPECT_EQ(evenements.back()[2], "ARCHIVE_ECRITE");
  EXPECT_EQ(evenements.back()[3], fichier);
  EXPECT_EQ(evenements.back()[5], "sha256 " + sha256_hexadecimal(tar));

  // Through a link too: the file is the user's.
  fs::create_symlink(fichier, "lien.tar");
  const Resultat v = verifier("lien.tar");
  EXPECT_EQ(v.statut, 0) << v.journal.erreur;
  EXPECT_EQ(v.journal.erreur, "");
  // Of these five, records 4 and 6 are sales; 5, 7 and 8 are closures, hence the three signatures
  // counted below.
  EXPECT_NE(v.journal.sortie.find("Journal : 5 enregistrements (n° 4 à 8)"), std::string::npos)
      << v.journal.sortie;
  EXPECT_NE(v.journal.sortie.find("Clôtures signées : 3, vérifiées"), std::string::npos);
  // A day's events closed at the next day's first: October's closed in November.
  EXPECT_NE(v.journal.sortie.find("Événements : 2 enregistrements (n° 2 à 3)"), std::string::npos)
      << v.journal.sortie;
  EXPECT_TRUE(v.journal.sortie.ends_with("Archive intègre.\n"));

  // The key's fingerprint as the shop keeps it: right, then wrong.
  CleVerification cle;
  ASSERT_TRUE(cle.charger("donnee/journal.pub"));
  // The first 16 characters of the fingerprint are enough for a match.
  EXPECT_EQ(verifier(fichier, cle.empreinte().substr(0, 16)).statut, 0);
  std::string autre = cle.empreinte().substr(0, 16);
  // Changes the first digit to another valid one, so the fingerprint is refused for being
  // different and not for being malformed.
  autre[0] = autre[0] == '0' ? '1' : '0';
  const Resultat faux = verifier(fichier, autre);
  EXPECT_EQ(faux.statut, 1);
  EXPECT_EQ(faux.journal.erreur, "\033[31mERREUR : L'archive est signée par la clé d'empreinte " +
                                     cle.empreinte() + ", non par la clé d'empreinte " + autre +
                                     ".\033[0m\n");

  const Resultat absente = verifier("absente.tar");
  // A file that cannot be opened gives the system's message after its path, without the red ERREUR
  // of an altered archive.
  EXPECT_EQ(absente.statut, 1);
  EXPECT_EQ(absente.journal.erreur, std::string("absente.tar: ") + std::strerror(ENOENT) + "\n");

  // Never written over.
  const Resultat encore = archiver("2026-11", "cle.pem");
  EXPECT_EQ(encore.statut, 1);
  EXPECT_EQ(encore.journal.erreur, "\033[31mERREUR : L'archive " + fichier +
                                       " existe déjà : elle n'est pas remplacée.\033[0m\n");
  EXPECT_EQ(dossier_.lire(fichier), tar);
}

TEST_F(Archive, UneAnneeCloseDansUnAutreDossier) {
  fs::create_directory("archives");
  const Resultat r = archiver("2026", "cle.pem", "archives");
  ASSERT_EQ(r.statut, 0) << r.journal.erreur;
  std::string fichier;
  // The folder was created empty, so the last name seen is the only one; the count at the end of
  // the test confirms it. archive_ecrite() would not find it, as it looks in the working
  // directory.
  for (const auto& entree : fs::directory_iterator("archives")) fichier = entree.path().string();
  ASSERT_FALSE(fichier.empty());
  // Every record of 2026 from the first, through CLOTURE_ANNEE 2026.
  const Resultat v = verifier(fichier);
  EXPECT_EQ(v.statut, 0) << v.journal.erreur;
  // Record 12 closes the year and record 13, January's sale, is left out. The year's archive
  // therefore starts at October's sale and holds the closures of all three months.
  EXPECT_NE(v.journal.sortie.find("Journal : 12 enregistrements (n° 1 à 12), chaîne vérifiée "
                                  "depuis l'empreinte 0000000000000000 jusqu'à la clôture "
                                  "CLOTURE_ANNEE 2026"),
            std::string::npos)
      << v.journal.sortie;
  // With the closures of the days that have events.
  EXPECT_NE(v.journal.sortie.find("Événements : 5 enregistrements (n° 1 à 5)"), std::string::npos)
      << v.journal.sortie;
  // Readable by its owner only, as the journal.
  EXPECT_EQ(fs::status(fichier).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // No temporary file is left behind.
  int fichiers = 0;
  // Anything besides the archive, such as a partly written file, would make the count more than 1.
  for (const auto& entree : fs::directory_iterator("archives")) fichiers += entree.exists() ? 1 : 0;
  EXPECT_EQ(fichiers, 1);
}

TEST_F(Archive, UnePeriodeOuverteEstRefusee) {
  const std::string evenements = dossier_.lire("donnee/evenements.txt");
  // Two different reasons give the same refusal: January 2027 and the year 2027 have a sale but
  // are still running, while June 2025 comes before the journal's first record. In each case the
  // closure is not there.
  for (const char* periode : {"2027-01", "2027", "2025-06"}) {
    SCOPED_TRACE(periode);
    const Resultat r = archiver(periode, "cle.pem");
    EXPECT_EQ(r.statut, 1);
    const std::string p = periode;
    // The length tells a year, "2027", from a month, "2027-01", and so which closure the message
    // must name.
    const std::string cloture = p.size() == 4 ? "CLOTURE_ANNEE" : "CLOTURE_MOIS";
    EXPECT_EQ(r.journal.erreur, "\033[31mERREUR : La période " + p +
                                    " n'est pas close : le journal n'a pas sa clôture (" + cloture +
                                    " " + p + "). Seule une période close s'archive.\033[0m\n");
    EXPECT_EQ(r.journal.sortie, "");
  }
  EXPECT_TRUE(archive_ecrite().empty());
  // A refused request leaves no trace among the events: only a written archive is recorded.
  EXPECT_EQ(dossier_.lire("donnee/evenements.txt"), evenements);
}

// Nothing is archived from an altered journal, nor signed by a key that is
// not the shop's.
TEST_F(Archive, NiJournalAltereNiCleEtrangere) {
  const std::string journal = dossier_.lire("donnee/journal.txt");
  const std::string publique = dossier_.lire("donnee/journal.pub");
  // Creating a key also writes donnee/journal.pub. The shop's public key is put aside first and
  // put back afterwards, which leaves autre.pem as a well-formed private key that does not match
  // it.
  fs::rename("donnee/journal.pub", "garde.pub");
  {
    ConsoleMemoire cm("");
    ASSERT_EQ(creer_cle(cm.console, "autre.pem"), 0);
  }
  fs::remove("donnee/journal.pub");
  fs::rename("garde.pub", "donnee/journal.pub");
  // Both key refusals are tried while the journal is still intact, so that the key is the only
  // possible cause.
  const Resultat etrangere = archiver("2026-11", "autre.pem");
  EXPECT_EQ(etrangere.statut, 1);
  EXPECT_EQ(etrangere.journal.erreur,
            "\033[31mERREUR : La clé de signature (DRIVE_CLE) autre.pem ne correspond pas à "
            "donnee/journal.pub : aucune archive écrite.\033[0m\n");
  const Resultat illisible = archiver("2026-11", "absente.pem");
  EXPECT_EQ(illisible.statut, 1);
  EXPECT_EQ(illisible.journal.erreur,
            "\033[31mERREUR : La clé de signature (DRIVE_CLE) absente.pem n'a pas pu être lue : "
            "aucune archive écrite.\033[0m\n");

  std::string altere = journal;
  const std::size_t montant = altere.find("7.25");
  ASSERT_NE(montant, std::string::npos);
  // 7.25 becomes 9.25 in record 6: the line keeps its length and form, and only its digest can
  // betray the change.
  altere[montant] = '9';
  dossier_.ecrire("donnee/journal.txt", altere);
  const Resultat r = archiver("2026-11", "cle.pem");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.journal.erreur,
            "\033[31mERREUR : Journal altéré à l'enregistrement 6 (empreinte) : aucune archive "
            "écrite.\033[0m\n");
  EXPECT_TRUE(archive_ecrite().empty());
  EXPECT_EQ(dossier_.lire("donnee/journal.pub"), publique);
}

TEST_F(Archive, UnOctetChangeDansChaqueMembreEstRefuseEnLeNommant) {
  ASSERT_EQ(archiver("2026-11", "cle.pem").statut, 0);
  const std::string fichier = archive_ecrite();
  const std::string tar = dossier_.lire(fichier);
  const auto membres = positions(tar);
  ASSERT_EQ(membres.size(), 5u);
  for (const Position& m : membres) {
    // The first byte, the middle and the last but one. The last byte of a text member is its
    // newline, so the last but one is the end of its final line.
    for (const std::size_t ou : {std::size_t{0}, m.taille / 2, m.taille - 2}) {
      SCOPED_TRACE(m.nom + " at " + std::to_string(ou));
      std::string altere = tar;
      char& c = altere[m.debut + ou];
      // Whatever the byte was, it changes: '0' becomes '1' and anything else becomes '0'. Each
      // round starts from a fresh copy, so exactly one byte differs from the archive written.
      c = c == '0' ? '1' : '0';
      ecrire("altere.tar", altere);
      const Resultat r = verifier("altere.tar");
      EXPECT_EQ(r.statut, 1);
      // The blame must fall on the member that changed. A byte altered in MANIFESTE is reported
      // there and not under MANIFESTE.sig, although the two are checked against each other.
      EXPECT_TRUE(r.journal.erreur.starts_with("\033[31mERREUR : Archive altérée : membre " +
                                               m.nom + " : "))
          << r.journal.erreur;
      // Nothing is announced as verified before the fault is found.
      EXPECT_EQ(r.journal.sortie, "");
    }
  }
  // A header and the end of the archive too.
  for (const std::size_t ou : {std::size_t{100}, tar.size() - 1}) {
    std::string altere = tar;
    altere[ou] = '7';
    ecrire("altere.tar", altere);
    const Resultat r = verifier("altere.tar");
    EXPECT_EQ(r.statut, 1);
    EXPECT_TRUE(r.journal.erreur.starts_with("\033[31mERREUR : Archive altérée : "))
        << r.journal.erreur;
  }
}

// A shop with a key, archived without it: the closures' signatures are still
// verified with the key the archive carries, and one changed names its record.
TEST_F(Archive, LesSignaturesDesCloturesSontVerifieesDansLArchive) {
  ASSERT_EQ(archiver("2026-11", nullptr).statut, 0);
  const std::string fichier = archive_ecrite();
  const std::string tar = dossier_.lire(fichier);
  const auto membres = positions(tar);
  // The manifest's signature is what is missing; journal.pub is still there, because the shop has
  // a key even though this command was not given one.
  ASSERT_EQ(membres.size(), 4u);
  const Resultat v = verifier(fichier);
  EXPECT_EQ(v.statut, 0) << v.journal.erreur;
  EXPECT_NE(v.journal.sortie.find("Clôtures signées : 3, vérifiées avec la clé de l'archive.\n"
                                  "Événements : 2 enregistrements (n° 2 à 3), chaîne vérifiée.\n"
                                  "Manifeste non signé : l'archive n'atteste que son intégrité.\n"),
            std::string::npos)
      << v.journal.sortie;

  const std::string journal = tar.substr(membres[1].debut, membres[1].taille);
  const std::string manifeste = tar.substr(membres[0].debut, membres[0].taille);
  // The last digit of record 7's signature: the line before the last.
  const std::size_t fin = journal.rfind('\n', journal.size() - 2) - 1;
  // The search for a newline starts before the final one, so it finds the end of record 7. With
  // "a\nb\nc\n" it would start at index 4, find the newline at 3 and give 2, the "b".
  std::string nouveau = journal;
  nouveau[fin] = nouveau[fin] == '0' ? '1' : '0';
  std::string altere = tar;
  altere.replace(membres[1].debut, nouveau.size(), nouveau);
  // The manifest lists the digest of the journal member. Replacing it by the new one, 64
  // hexadecimal digits for 64, makes the file consistent again at that level, and with no manifest
  // signature nothing there objects. The refusal then has to come from the records inside.
  const std::size_t sha = manifeste.find(sha256_hexadecimal(journal));
  ASSERT_NE(sha, std::string::npos);
  altere.replace(membres[0].debut + sha, 64, sha256_hexadecimal(nouveau));
  ecrire("altere.tar", altere);
  const Resultat r = verifier("altere.tar");
  EXPECT_EQ(r.statut, 1);
  EXPECT_EQ(r.journal.erreur,
            "\033[31mERREUR : Archive altérée : membre journal.txt : enregistrement 7 "
            "(signature invalide).\033[0m\n");
}

TEST_F(ArchiveSansCle, SansCleLeManifesteLeDitEtLIntegriteSeuleSeVerifie) {
  const Resultat r = archiver("2026-11", nullptr);
  ASSERT_EQ(r.statut, 0) << r.journal.erreur;
  EXPECT_NE(r.journal.sortie.find("  manifeste non signé (DRIVE_CLE ne nomme aucune clé) : "
                                  "l'archive n'atteste que son intégrité\n"),
            std::string::npos);
  const std::string fichier = archive_ecrite();
  const std::string tar = dossier_.lire(fichier);
  const auto membres = positions(tar);
  // Only the manifest, the journal and the events.
  ASSERT_EQ(membres.size(), 3u);  // no key in this shop
  const std::string manifeste = tar.substr(membres[0].debut, membres[0].taille);
  EXPECT_NE(manifeste.find("SIGNATURE\taucune"), std::string::npos);
  const Resultat v = verifier(fichier);
  EXPECT_EQ(v.statut, 0) << v.journal.erreur;
  EXPECT_NE(v.journal.sortie.find("Manifeste non signé : l'archive n'atteste que son intégrité.\n"),
            std::string::npos);
  // A fingerprint asked of an archive that has no signature.
  const Resultat e = verifier(fichier, "0123456789abcdef");
  EXPECT_EQ(e.statut, 1);
  EXPECT_EQ(e.journal.erreur,
            "\033[31mERREUR : Archive non signée : l'empreinte de clé exigée (0123456789abcdef) "
            "ne peut pas être vérifiée.\033[0m\n");

  // A record changed and the manifest's digest of the member made again: the
  // chain inside names the record.
  std::string altere = tar;
  const std::string journal = tar.substr(membres[1].debut, membres[1].taille);
  const std::size_t montant = journal.find("7.25");
  ASSERT_NE(montant, std::string::npos);
  // The same digit is changed twice, in the tar and in a copy of the member alone, because the
  // manifest needs the digest of the member as it now stands. Both edits keep the length, so the
  // offsets found earlier remain right.
  altere[membres[1].debut + montant] = '9';
  std::string nouveau = journal;
  nouveau[montant] = '9';
  const std::size_t sha = manifeste.find(sha256_hexadecimal(journal));
  ASSERT_NE(sha, std::string::npos);
  altere.replace(membres[0].debut + sha, 64, sha256_hexadecimal(nouveau));
  ecrire("altere.tar", altere);
  const Resultat c = verifier("altere.tar");
  EXPECT_EQ(c.statut, 1);
  EXPECT_EQ(c.journal.erreur,
            "\033[31mERREUR : Archive altérée : membre journal.txt : enregistrement 6 "
            "(empreinte).\033[0m\n");
}

// The real program: the options, GNU tar reading the archive, the members
// extracted byte for byte.
TEST_F(Archive, LeProgrammeEcritUneArchiveQueTarLit) {
  // The programs are started with an explicit folder, and "--vers=sortie" is relative to it.
  // NO_COLOR removes the red codes, which is why the messages expected here lack the escape
  // sequences seen in the other tests.
  const fs::path ici = dossier_.racine();
  fs::create_directory(ici / "sortie");
  const essai::Issue a =
      essai::lancerProgramme({.dossier = ici,
                              .arguments = {"--archiver=2026-11", "--vers=sortie"},
                              .environnement = {"DRIVE_CLE=cle.pem", "NO_COLOR=1"},
                              .fluxSepares = true});
  ASSERT_EQ(a.statut, 0) << a.erreur;
  std::string fichier;
  for (const auto& entree : fs::directory_iterator(ici / "sortie")) {
    fichier = entree.path().filename().string();
  }
  // The tar's members sit in a folder named as the file without its four last characters, ".tar".
  const std::string dossier = fichier.substr(0, fichier.size() - 4);
  const essai::Issue liste = essai::lancerProgramme({.dossier = ici / "sortie",
                                                     .arguments = {"-tf", fichier},
                                                     .fluxSepares = true,
                                                     .binaire = "tar"});
  ASSERT_EQ(liste.statut, 0) << liste.erreur;
  EXPECT_EQ(liste.sortie, dossier + "/MANIFESTE\n" + dossier + "/journal.txt\n" + dossier +
                              "/evenements.txt\n" + dossier + "/journal.pub\n" + dossier +
                              "/MANIFESTE.sig\n");
  // The m option leaves the extraction time on the files instead of the dates recorded in the
  // archive.
  const essai::Issue x = essai::lancerProgramme({.dossier = ici / "sortie",
                                                 .arguments = {"-xmf", fichier},
                                                 .fluxSepares = true,
                                                 .binaire = "tar"});
  ASSERT_EQ(x.statut, 0) << x.erreur;
  const std::string tar = dossier_.lire("sortie/" + fichier);
  // The offsets read by positions() and the files extracted by tar must agree, so each checks the
  // other.
  for (const Position& m : positions(tar)) {
    SCOPED_TRACE(m.nom);
    EXPECT_EQ(dossier_.lire("sortie/" + dossier + "/" + m.nom), tar.substr(m.debut, m.taille));
  }
  EXPECT_EQ(dossier_.lire("sortie/" + dossier + "/journal.pub"),
            dossier_.lire("donnee/journal.pub"));

  const essai::Issue v =
      essai::lancerProgramme({.dossier = ici,
                              .arguments = {"--verifier-archive=sortie/" + fichier},
                              .environnement = {"NO_COLOR=1"},
                              .fluxSepares = true});
  EXPECT_EQ(v.statut, 0) << v.erreur;
  EXPECT_TRUE(v.sortie.ends_with("Archive intègre.\n")) << v.sortie;
  // The verification needs no shop: only the file.
  const essai::Issue ailleurs = essai::lancerProgramme(
      {.dossier = ici / "sortie",
       .arguments = {"--verifier-archive", fichier, "--empreinte-cle", std::string(16, 'f')},
       .environnement = {"NO_COLOR=1"},
       .fluxSepares = true});
  // A fingerprint of sixteen f is not the key's. The refusal that quotes the signing key shows
  // that the file was read from a folder with no donnee/ in it.
  EXPECT_EQ(ailleurs.statut, 1);
  EXPECT_TRUE(ailleurs.erreur.starts_with("ERREUR : L'archive est signée par la clé d'empreinte "))
      << ailleurs.erreur;

  // Open period, and bad command lines.
  const essai::Issue ouverte = essai::lancerProgramme({.dossier = ici,
                                                       .arguments = {"--archiver=2027-01"},
                                                       .environnement = {"NO_COLOR=1"},
                                                       .fluxSepares = true});
  EXPECT_EQ(ouverte.statut, 1);
  EXPECT_EQ(ouverte.erreur,
            "ERREUR : La période 2027-01 n'est pas close : le journal n'a pas sa clôture "
            "(CLOTURE_MOIS 2027-01). Seule une période close s'archive.\n");
  // The archive reads the text files: a database is refused, for now.
  const essai::Issue base = essai::lancerProgramme({.dossier = ici,
                                                    .arguments = {"--archiver=2026-11"},
                                                    .environnement = {"DRIVE_BASE=dbname=drive"},
                                                    .fluxSepares = true});
  // Status 1 is for a request that is understood but refused; the malformed command lines below
  // end with 2.
  EXPECT_EQ(base.statut, 1);
  EXPECT_EQ(base.erreur,
            "drive: l'archivage lit les fichiers de donnee/ et non la base de données ; "
            "exportez-la (--exporter=RÉP) puis archivez avec -C RÉP.\n");
  // The common last line of the message, pointing to the help, is added in the loop and not
  // repeated in each case.
  struct Cas {
    std::vector<std::string> arguments;
    std::string erreur;
  };
  const Cas cas[] = {
      {{"--archiver=2026-13"}, "drive: période invalide « 2026-13 » (AAAA ou AAAA-MM attendu)\n"},
      {{"--archiver=26"}, "drive: période invalide « 26 » (AAAA ou AAAA-MM attendu)\n"},
      {{"--vers=x"}, "drive: l'option « --vers » ne sert qu'avec --archiver\n"},
      {{"--verifier-archive="}, "drive: l'option « --verifier-archive » demande un argument\n"},
      {{"--archiver=2026", "--verifier-archive=a.tar"},
       "drive: l'option « --archiver » ne va pas avec « --verifier-archive »\n"},
      {{"--archiver=2026", "--empreinte-cle=0123456789abcdef"},
       "drive: l'option « --empreinte-cle » ne sert qu'avec --journal ou --verifier-archive\n"},
  };
  for (const Cas& c : cas) {
    // The trace shows the first argument only; the last two cases share theirs and are told apart
    // by the message compared.
    SCOPED_TRACE(c.arguments[0]);
    const essai::Issue r =
        essai::lancerProgramme({.dossier = ici, .arguments = c.arguments, .fluxSepares = true});
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.erreur, c.erreur + "Essayez « drive --help ».\n");
  }
}

}  // namespace
