// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/archivage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/console/console.h"
#include "app/core_logic/archive.h"
#include "app/core_logic/enregistrement.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/journal.h"
#include "app/core_logic/signature.h"
#include "app/disque/disque.h"

namespace {

// Makes a tar archive of one closed month or year out of the journal and event files, and checks
// such an archive from its own bytes alone. To archive, commande_archiver loads the keys, copies
// the period's unbroken run of records from each chained file, describes them in a manifest, signs
// that if a key is given, then writes the tar under a new name and logs an event. To verify,
// commande_verifier_archive goes from the outside in: tar structure, manifest, signature, members,
// then the two chains. Each step relies on the ones before it, so their order matters. A refusal
// prints a message and gives exit status 1.
struct Fermer {
  int fd;
  ~Fermer() {
    if (fd >= 0) disque().fermer(fd);
  }
};

// Adds the colour, the prefix and the newline; `texte` brings its own final full stop.
void erreur_rouge(Console& console, const std::string& texte) {
  console.ecrireErreur("\033[31mERREUR : " + texte + "\033[0m\n");
}

// Only 1 takes the singular, so 0 would read "0 enregistrements"; the callers print "aucun" for an
// empty run of events instead.
std::string enregistrements(int n) {
  return std::to_string(n) + (n == 1 ? " enregistrement" : " enregistrements");
}

// The same 16 characters that nom_archive puts in the archive's name, so the last digest printed
// can be matched with the file by eye.
std::string court(std::string_view empreinte) { return std::string(empreinte.substr(0, 16)); }

// Copies the characters as they are, without decoding them. A text of any other length, such as
// the empty digest of a period without events, gives EMPREINTE_ZERO, which keeps the copy within
// the array.
Empreinte empreinte_de(std::string_view hex) {
  Empreinte e = EMPREINTE_ZERO;
  if (hex.size() == TAILLE_EMPREINTE) std::copy(hex.begin(), hex.end(), e.begin());
  return e;
}

// The closure a period must have to be archived.
Periode genre(std::string_view periode) {
  // "2024" gives a year and "2024-03" a month. Any other length counts as a month too, so the
  // period's form must have been checked before; for a manifest, lire_manifeste does it with
  // periode_archivable.
  return periode.size() == 4 ? Periode::Annee : Periode::Mois;
}
// The length test must stay the same as in genre: that one decides which closure is accepted, this
// one names it in the messages.
const char* nom_cloture(std::string_view periode) {
  return periode.size() == 4 ? "CLOTURE_ANNEE" : "CLOTURE_MOIS";
}

// A whole file, or false with errno (ENOENT when there is none). The
// program's own files are never read through a link; a file the user names
// may be one.
bool lire_entier_fichier(const char* chemin, std::string& contenu, bool suivreLien = false) {
  // With O_NOFOLLOW, a symbolic link in place of the file makes the opening fail instead of
  // leading to another file.
  const int fd = ouvrirFichierRegulier(chemin, suivreLien ? O_RDONLY : O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  const Fermer fermer{fd};
  return toutLire(fd, contenu);
}

// ---------------------------------------------------------------- the period's records

// How reading a chained file for the period ended.
struct LecturePeriode {
  bool lu = true;  // false: said on standard error
  Alteration alteration = Alteration::Aucune;
  int position = 0;  // the faulty record's number
};

// The period's part of the sales journal: from its first record (a sale of
// one of its days, or the closure of one of its days or months) through its
// own closure, byte for byte.
struct PartieJournal {
  std::string lignes;
  // `premier` stays 0 until the period's first record is met; the readers use that to tell whether
  // the run has begun.
  TronconChaine troncon;
  // True once the last line copied is the period's own closure; without it commande_archiver
  // writes nothing.
  bool close = false;
  std::time_t date = 0;  // of the last record
};

// Reads from the top of the file, since a chain can only be checked from its start, and stops at
// the period's closure: later records are not read. A missing journal is not a read error here:
// `partie.close` stays false and the caller says that the period is not closed.
LecturePeriode lire_partie_journal(Console& console, std::string_view periode,
                                   const CleVerification* cle, PartieJournal& partie) {
  LecturePeriode r;
  const int fd = ouvrir_en_lecture(CHEMIN_JOURNAL);
  if (fd < 0) {
    if (errno != ENOENT) {
      console.signalerErreurSysteme(CHEMIN_JOURNAL, errno);
      r.lu = false;
    }
    return r;
  }
  const Fermer fermer{fd};
  LecteurLignes lecteur(fd);
  VerificationJournal verification(cle);
  // A period that begins with the journal's very first record gets this value as its `depuis`.
  std::string precedente(EMPREINTE_INITIALE);
  while (!partie.close) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    // A last line without its newline ends the reading as the end of the file does: it is neither
    // copied nor reported.
    if (etat == LecteurLignes::Etat::Fin || etat == LecteurLignes::Etat::Incomplete) break;
    if (etat == LecteurLignes::Etat::Erreur) {
      console.signalerErreurSysteme(CHEMIN_JOURNAL, errno);
      r.lu = false;
      return r;
    }
    Enregistrement e;
    // A line too long for the reader is not handed to the verification; it is reported as a wrong
    // number of fields.
    r.alteration = etat == LecteurLignes::Etat::TropLongue ? Alteration::NombreDeChamps
                                                           : verification.lire(ligne, e);
    if (r.alteration != Alteration::Aucune) {
      // nombre() is the number of the last record accepted, so the faulty one is the next: after
      // 41 good records, position is 42.
      r.position = verification.nombre() + 1;
      return r;
    }
    // A closure is placed by the name of what it closes, a sale by its day. For "2024-03", the
    // closures named "2024-03-31" and "2024-03" both belong; for "2024", so does "2024-12".
    const bool dans = e.cloture ? std::string_view(e.bilan.nom).starts_with(periode)
                                : e.jour.starts_with(periode);
    TronconChaine& t = partie.troncon;
    // Only the first match sets the start. `depuis` is the digest of the record just before it,
    // which the verifier needs to take up the chain without the earlier records.
    if (t.premier == 0 && dans) {
      t.premier = e.sequence;
      t.depuis = precedente;
      t.premiere = e.empreinte;
    }
    // Once the run has begun, every record is copied whatever `dans` says: leaving one out would
    // break the chain inside the archive.
    if (t.premier != 0) {
      // The newline is put back after each line, because lignes_de refuses a member whose last
      // line lacks one.
      partie.lignes.append(ligne).append("\n");
      t.dernier = e.sequence;
      t.derniere = e.empreinte;
      lire_date_iso(e.champs[1], partie.date);
      // Both the kind and the name must match. When archiving "2024-03", the closure of the day
      // "2024-03-31" has the right prefix but does not end the run; only the month's closure does.
      partie.close = e.cloture && e.bilan.periode == genre(periode) && e.bilan.nom == periode;
    }
    // Must come after the block above, which still needs the digest of the record before this one.
    // It is a copy, as `e` ends with this turn of the loop.
    precedente = e.empreinte;
  }
  return r;
}

// The events of the period's days, from the first to the last, byte for byte.
struct PartieEvenements {
  std::string lignes;
  TronconChaine troncon;
};

// Events have no closing record, so the run ends at the first event of a later date or at the end
// of the file. A missing file or a period without events is a normal result: `troncon` stays at 0
// and `lignes` empty.
LecturePeriode lire_partie_evenements(Console& console, std::string_view periode,
                                      PartieEvenements& partie) {
  LecturePeriode r;
  const int fd = ouvrir_en_lecture(CHEMIN_EVENEMENTS);
  if (fd < 0) {
    if (errno != ENOENT) {
      console.signalerErreurSysteme(CHEMIN_EVENEMENTS, errno);
      r.lu = false;
    }
    return r;
  }
  const Fermer fermer{fd};
  LecteurLignes lecteur(fd);
  VerificationEvenements verification;
  std::string precedente(EMPREINTE_INITIALE);
  std::size_t garde = 0;  // the bytes through the period's last event
  TronconChaine& t = partie.troncon;
  while (true) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    if (etat == LecteurLignes::Etat::Fin || etat == LecteurLignes::Etat::Incomplete) break;
    if (etat == LecteurLignes::Etat::Erreur) {
      console.signalerErreurSysteme(CHEMIN_EVENEMENTS, errno);
      r.lu = false;
      return r;
    }
    EnregistrementEvenement e;
    r.alteration = etat == LecteurLignes::Etat::TropLongue ? Alteration::NombreDeChamps
                                                           : verification.lire(ligne, e);
    if (r.alteration != Alteration::Aucune) {
      r.position = verification.nombre() + 1;
      return r;
    }
    // Dates compare as text; past the period, nothing more is the period's.
    if (e.jour.substr(0, periode.size()) > periode) break;
    // The digest is the last field. What must outlast this line, in `t` and `precedente`, is kept
    // in strings of its own.
    const std::string_view empreinte = e.champs[CHAMPS_EVENEMENT - 1];
    if (e.jour.starts_with(periode)) {
      if (t.premier == 0) {
        t.premier = e.sequence;
        t.depuis = precedente;
        t.premiere = empreinte;
      }
      t.dernier = e.sequence;
      t.derniere = empreinte;
    }
    // An event dated before the period can stand between two of its events, and the chain needs
    // it. With the days 03-30, 02-28, 03-31, 02-28 and the period "2024-03", all four lines are
    // appended, but `garde` stops after the third.
    if (t.premier != 0) {
      partie.lignes.append(ligne).append("\n");
      if (e.jour.starts_with(periode)) garde = partie.lignes.size();
    }
    precedente = empreinte;
  }
  // Drops the lines appended after the period's last event, so that the text ends at the record
  // `t.dernier` names. Without any event of the period, `garde` is 0 and nothing is left.
  partie.lignes.resize(garde);
  return r;
}

// Writes `contenu` to a new file `chemin` in `dossier`: a temporary file
// first, synced, then renamed to its name without replacing a file there
// (linked, where the file system cannot rename so). False with errno
// (EEXIST when the name is taken).
bool ecrire_nouveau_fichier(const std::string& dossier, const std::string& chemin,
                            std::string_view contenu) {
  // The temporary file is in the target's own folder, because neither a rename nor a hard link can
  // cross file systems. The XXXXXX is replaced in place, hence data(); the later calls use the
  // name so made.
  std::string temporaire = dossier + "/.archive-drive-XXXXXX";
  const int fd = disque().creerTemporaire(temporaire.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Synced before it gets its final name, so that the name never stands for contents that have not
  // reached the disk.
  bool fait = toutEcrire(fd, contenu) && disque().synchroniser(fd) == 0;
  // Saved at once, since closing the file may change errno.
  int erreur = errno;
  // Closing can report a late write error, so it counts as a failure. If an earlier step already
  // failed, that first error is kept.
  if (disque().fermer(fd) != 0 && fait) {
    fait = false;
    erreur = errno;
  }
  bool renomme = false;
  if (fait) {
    // RENAME_NOREPLACE makes the test for an existing file and the rename a single step: a name
    // already taken gives EEXIST.
    renomme =
        ::renameat2(AT_FDCWD, temporaire.c_str(), AT_FDCWD, chemin.c_str(), RENAME_NOREPLACE) == 0;
    // EINVAL or ENOSYS means that the file system or the kernel does not offer this rename. A hard
    // link then does the work, as it too refuses a name already taken. Any other error goes
    // straight to the failure below, with errno still that of the rename.
    const bool sansRenommage = !renomme && (errno == EINVAL || errno == ENOSYS);
    if (!renomme && (!sansRenommage || disque().lier(temporaire.c_str(), chemin.c_str()) != 0)) {
      fait = false;
      erreur = errno;
    }
  }
  // After a rename the temporary name is gone. After a link the file has two names, and after a
  // failure the temporary file is left over: in both cases it is removed here.
  if (!renomme) disque().supprimer(temporaire.c_str());
  // The new name is an entry of the folder, which has to be synced apart from the file's contents.
  if (fait) synchroniserDossier(dossier.c_str());
  // The calls above may have changed errno, and the caller reads it to tell EEXIST from the other
  // errors.
  errno = erreur;
  return fait;
}

}  // namespace

// All checks come before the first write, so a refused period or key leaves no file behind. The
// event is logged last: if that fails, the status is 1 although the archive is there.
int commande_archiver(Console& console, std::string_view periode, const char* vers,
                      const char* cleSignature, std::time_t maintenant) {
  const std::string p(periode);
  // The public key travels with the archive; it verifies the closures first.
  CleVerification cle;
  // The key's text is kept as read, because these same bytes become a member of the archive and
  // are hashed in the manifest.
  std::string clePem;
  const bool aCle = lire_entier_fichier(CHEMIN_CLE_PUBLIQUE, clePem);
  // Having no public key is accepted: the archive is then made without one and cannot be signed.
  // Any other error stops the command.
  if (!aCle && errno != ENOENT) {
    console.signalerErreurSysteme(CHEMIN_CLE_PUBLIQUE, errno);
    return 1;
  }
  if (aCle && !cle.lire(clePem)) {
    erreur_rouge(console, std::string("La clé publique ") + CHEMIN_CLE_PUBLIQUE +
                              " n'a pas pu être lue : aucune archive écrite.");
    return 1;
  }
  CleSignature signature;
  // An empty path counts as no key, the same as null.
  const bool signer = cleSignature != nullptr && cleSignature[0] != '\0';
  if (signer && !signature.charger(cleSignature)) {
    erreur_rouge(console, std::string("La clé de signature (DRIVE_CLE) ") + cleSignature +
                              " n'a pas pu être lue : aucune archive écrite.");
    return 1;
  }
  // A signed archive must contain its public key: the verifier refuses one without it.
  if (signer && !aCle) {
    erreur_rouge(console, std::string("Aucune clé publique ") + CHEMIN_CLE_PUBLIQUE +
                              " pour vérifier la signature de l'archive : aucune archive écrite.");
    return 1;
  }

  PartieJournal journal;
  const LecturePeriode lj = lire_partie_journal(console, periode, aCle ? &cle : nullptr, journal);
  // The reader has already printed the error, so nothing is added here.
  if (!lj.lu) return 1;
  if (lj.alteration != Alteration::Aucune) {
    erreur_rouge(console, "Journal altéré à l'enregistrement " + std::to_string(lj.position) +
                              " (" + texte_alteration(lj.alteration) +
                              ") : aucune archive écrite.");
    return 1;
  }
  // Also reached when there is no journal file at all, since nothing was then read.
  if (!journal.close) {
    erreur_rouge(console, "La période " + p + " n'est pas close : le journal n'a pas sa clôture (" +
                              nom_cloture(periode) + " " + p +
                              "). Seule une période close s'archive.");
    return 1;
  }
  PartieEvenements evenements;
  const LecturePeriode le = lire_partie_evenements(console, periode, evenements);
  if (!le.lu) return 1;
  if (le.alteration != Alteration::Aucune) {
    erreur_rouge(console, "Journal des événements altéré à l'enregistrement " +
                              std::to_string(le.position) + " (" + texte_alteration(le.alteration) +
                              ") : aucune archive écrite.");
    return 1;
  }

  Manifeste manifeste;
  manifeste.periode = p;
  manifeste.journal = journal.troncon;
  manifeste.evenements = evenements.troncon;
  // The manifest and the signature are not listed: a manifest cannot hold its own digest, and the
  // signature is made from the finished manifest. The verifier passes over both when it compares
  // the members with this list.
  manifeste.membres.push_back(
      {std::string(MEMBRE_JOURNAL), journal.lignes.size(), sha256_hexadecimal(journal.lignes)});
  // Listed and stored even when empty, because the verifier requires this member in each archive.
  manifeste.membres.push_back({std::string(MEMBRE_EVENEMENTS), evenements.lignes.size(),
                               sha256_hexadecimal(evenements.lignes)});
  if (aCle) {
    manifeste.membres.push_back(
        {std::string(MEMBRE_CLE), clePem.size(), sha256_hexadecimal(clePem)});
  }
  // This field is what tells the verifier that the archive is signed. It stays empty without a
  // signing key, even if the public key is included, and must be set before the text is made,
  // since the signature covers it.
  if (signer) manifeste.cle = cle.empreinte();
  const std::string texteManifeste = ecrire_manifeste(manifeste);
  std::string texteSignature;
  if (signer) {
    // The manifest's digest is signed, as a closure's is; a key that does
    // not match journal.pub would give an archive no one can verify.
    const std::string sha = sha256_hexadecimal(texteManifeste);
    std::string sig;
    if (!signature.signer(sha, sig) || !cle.verifier(sha, sig)) {
      erreur_rouge(console, std::string("La clé de signature (DRIVE_CLE) ") + cleSignature +
                                " ne correspond pas à " + CHEMIN_CLE_PUBLIQUE +
                                " : aucune archive écrite.");
      return 1;
    }
    texteSignature = ecrire_signature(sha, sig);
  }

  // The name depends only on the period and its closure's digest, so archiving the same closure
  // again into the same folder meets the existing file and is refused.
  const std::string nom = nom_archive(periode, journal.troncon.derniere);
  // "." serves for the temporary file and the folder's sync, while `chemin` keeps the bare file
  // name, without "./", in the messages and the event.
  const std::string dossier = vers != nullptr ? vers : ".";
  const std::string fichier = nom + ".tar";
  const std::string chemin = vers != nullptr ? dossier + "/" + fichier : fichier;
  std::string tar;
  // Each member takes the date of the period's last record, so the headers do not depend on when
  // the command is run.
  const std::time_t date = journal.date;
  // The manifest must be the first member, as the verifier looks for it there. The && chain stops
  // at the first refusal, and the partial `tar` is then never written.
  bool forme =
      ajouter_membre_tar(tar, nom + "/" + std::string(MEMBRE_MANIFESTE), texteManifeste, date) &&
      ajouter_membre_tar(tar, nom + "/" + std::string(MEMBRE_JOURNAL), journal.lignes, date) &&
      ajouter_membre_tar(tar, nom + "/" + std::string(MEMBRE_EVENEMENTS), evenements.lignes, date);
  if (forme && aCle) {
    forme = ajouter_membre_tar(tar, nom + "/" + std::string(MEMBRE_CLE), clePem, date);
  }
  if (forme && signer) {
    forme =
        ajouter_membre_tar(tar, nom + "/" + std::string(MEMBRE_SIGNATURE), texteSignature, date);
  }
  // A ustar header holds a size of 11 octal digits, so a member of 8 GiB (8,589,934,592 bytes) or
  // more is refused by ajouter_membre_tar.
  if (!forme) {
    erreur_rouge(console, "La période " + p +
                              " est trop grande pour une archive : aucune archive "
                              "écrite.");
    return 1;
  }
  terminer_tar(tar);

  // An early look that spares writing the whole temporary file. A file that appears after it is
  // still caught by ecrire_nouveau_fichier, with EEXIST.
  struct stat present {};
  const bool existe = disque().etatLien(chemin.c_str(), &present) == 0;
  if (existe || !ecrire_nouveau_fichier(dossier, chemin, tar)) {
    // `existe` is tested first because errno says nothing useful when the write was not tried.
    if (existe || errno == EEXIST) {
      erreur_rouge(console, "L'archive " + chemin + " existe déjà : elle n'est pas remplacée.");
    } else {
      console.signalerErreurSysteme(chemin.c_str(), errno);
    }
    return 1;
  }
  const std::string sha = sha256_hexadecimal(tar);
  console.imprimer("Archive écrite : %s\n", chemin.c_str());
  const TronconChaine& t = journal.troncon;
  console.imprimer("  journal : %s (n° %d à %d), de l'empreinte %s à %s\n",
                   enregistrements(t.nombre()).c_str(), t.premier, t.dernier,
                   court(t.premiere).c_str(), court(t.derniere).c_str());
  const TronconChaine& v = evenements.troncon;
  if (v.nombre() == 0) {
    console.ecrire("  événements : aucun\n");
  } else {
    console.imprimer("  événements : %s (n° %d à %d)\n", enregistrements(v.nombre()).c_str(),
                     v.premier, v.dernier);
  }
  if (signer) {
    console.imprimer("  manifeste signé par la clé d'empreinte %s\n", cle.empreinte().c_str());
  } else {
    console.ecrire(
        "  manifeste non signé (DRIVE_CLE ne nomme aucune clé) : l'archive n'atteste que son "
        "intégrité\n");
  }
  console.imprimer("SHA-256 de l'archive : %s\n", sha.c_str());
  ReglagesJournal reglages;
  if (cleSignature != nullptr) reglages.cle = cleSignature;
  // Logged after the write because the event carries the digest of the finished tar. The archive
  // therefore does not contain its own event.
  if (!ajouter_evenement(console, {TypeEvenement::ArchiveEcrite, chemin, "-", "sha256 " + sha},
                         maintenant, attendre_vraiment, nullptr, reglages)) {
    // Taken before console.vider(), whose own calls could change errno.
    const int e = errno;
    console.vider();
    erreur_rouge(console, std::string("L'archive est écrite, mais son événement n'a pas pu être "
                                      "inscrit dans ") +
                              CHEMIN_EVENEMENTS + " : " + std::strerror(e) + ".");
    return 1;
  }
  return 0;
}

// Returns 1 in every case, ready to be used as the exit status.
int archivage_refuse_sur_base(Console& console) {
  console.ecrireErreur(
      "drive: l'archivage lit les fichiers de donnee/ et non la base de données ; exportez-la "
      "(--exporter=RÉP) puis archivez avec -C RÉP.\n");
  return 1;
}

// ---------------------------------------------------------------- verifying

namespace {

// Why an archive is refused: the member, and what is wrong with it.
class Refus {
 public:
  explicit Refus(Console& console) : console_(console) {}
  // Returns 1 so that a check can end with `return refuser(...)`. An empty `membre` means that the
  // fault concerns the archive as a whole, as when lire_tar finds it cut short. The final full
  // stop is added here.
  int operator()(std::string_view membre, const std::string& faute) {
    console_.vider();
    erreur_rouge(console_,
                 "Archive altérée : " +
                     (membre.empty() ? faute : "membre " + std::string(membre) + " : " + faute) +
                     ".");
    return 1;
  }

 private:
  Console& console_;
};

// Compares with "dossier/nom" without building that string. The size comes first: it puts the
// index of the slash within the name, and it makes prefix, slash and suffix cover the name
// exactly. The pointer is into `membres` and null when there is no match.
const MembreTar* trouver(const std::vector<MembreTar>& membres, const std::string& dossier,
                         std::string_view nom) {
  const auto it = std::find_if(membres.begin(), membres.end(), [&](const MembreTar& m) {
    return m.nom.size() == dossier.size() + 1 + nom.size() && m.nom.starts_with(dossier) &&
           m.nom[dossier.size()] == '/' && std::string_view(m.nom).ends_with(nom);
  });
  return it == membres.end() ? nullptr : &*it;
}

// Null when the manifest does not list the name; otherwise a pointer into `m`, valid as long as
// its list does not change.
const MembreManifeste* dans_manifeste(const Manifeste& m, std::string_view nom) {
  const auto it = std::find_if(m.membres.begin(), m.membres.end(),
                               [&](const MembreManifeste& membre) { return membre.nom == nom; });
  return it == m.membres.end() ? nullptr : &*it;
}

// The lines of a member, each handed to `lire(ligne)` until it answers
// false; false too at a line without its newline.
template <class Lire>
bool lignes_de(std::string_view contenu, Lire lire) {
  // Empty contents give true without a single call, which is what an archive without events needs.
  while (!contenu.empty()) {
    const std::size_t fin = contenu.find('\n');
    if (fin == std::string_view::npos) return false;
    // A stop asked for by `lire` still gives true: the caller has noted the reason itself, and
    // false is kept for the missing newline.
    if (!lire(contenu.substr(0, fin))) return true;
    contenu.remove_prefix(fin + 1);
  }
  return true;
}

}  // namespace

// Nothing but `fichier` is read: the public key and the starting digests come from the archive.
// The first fault found ends the check, so later members are not reported on.
int commande_verifier_archive(Console& console, const char* fichier,
                              std::string_view empreinteCle) {
  Refus refuser(console);
  std::string octets;
  if (!lire_entier_fichier(fichier, octets, true)) {
    console.signalerErreurSysteme(fichier, errno);
    return 1;
  }
  std::vector<MembreTar> membres;
  std::string faute;
  std::string membre;
  if (!lire_tar(octets, membres, faute, membre)) return refuser(membre, faute);
  if (membres.empty() || !membres[0].nom.ends_with("/" + std::string(MEMBRE_MANIFESTE))) {
    return refuser(MEMBRE_MANIFESTE, "absent ou pas en tête de l'archive");
  }
  // The folder is what stands before the manifest's name; the 1 is for the slash between them.
  const std::string dossier =
      membres[0].nom.substr(0, membres[0].nom.size() - MEMBRE_MANIFESTE.size() - 1);
  Manifeste manifeste;
  const std::string_view texteManifeste = membres[0].contenu;
  if (!lire_manifeste(texteManifeste, manifeste)) return refuser(MEMBRE_MANIFESTE, "illisible");

  // The signature first: once it holds, the manifest says what each member is.
  const MembreTar* pub = trouver(membres, dossier, MEMBRE_CLE);
  const MembreTar* sig = trouver(membres, dossier, MEMBRE_SIGNATURE);
  CleVerification cle;
  const bool aCle = pub != nullptr && cle.lire(pub->contenu);
  // Past this line, `aCle` false simply means that the archive has no public key.
  if (pub != nullptr && !aCle) return refuser(MEMBRE_CLE, "clé publique illisible");
  // The manifest itself says whether it is signed, and the members must agree: a signature is
  // refused in an unsigned archive and required in a signed one.
  if (manifeste.cle.empty()) {
    if (sig != nullptr) return refuser(MEMBRE_SIGNATURE, "présent dans une archive non signée");
    if (!empreinteCle.empty()) {
      console.vider();
      erreur_rouge(console, "Archive non signée : l'empreinte de clé exigée (" +
                                std::string(empreinteCle) + ") ne peut pas être vérifiée.");
      return 1;
    }
  } else {
    if (pub == nullptr) return refuser(MEMBRE_CLE, "absent d'une archive signée");
    if (sig == nullptr) return refuser(MEMBRE_SIGNATURE, "absent d'une archive signée");
    std::string shaSigne;
    std::string signatureHex;
    const std::string shaManifeste = sha256_hexadecimal(texteManifeste);
    const MembreManifeste* entreeCle = dans_manifeste(manifeste, MEMBRE_CLE);
    // Used only to word the refusal below. `pub` is not null here, as its absence was refused
    // above.
    const bool cleConforme =
        entreeCle != nullptr && entreeCle->sha256 == sha256_hexadecimal(pub->contenu);
    if (!lire_signature(sig->contenu, shaSigne, signatureHex)) {
      return refuser(MEMBRE_SIGNATURE, "illisible");
    }
    // Two steps: the signature must hold for the digest it was made on, then that digest must be
    // the manifest's. This way a bad signature and a changed manifest get different messages.
    if (!cle.verifier(shaSigne, signatureHex)) {
      // Either the key or the signature was changed: the manifest tells which.
      if (!cleConforme && shaSigne == shaManifeste) {
        return refuser(MEMBRE_CLE, "SHA-256 différent de celui du manifeste");
      }
      return refuser(MEMBRE_SIGNATURE, "signature invalide");
    }
    if (shaSigne != shaManifeste) {
      return refuser(MEMBRE_MANIFESTE,
                     "SHA-256 différent de celui que signe " + std::string(MEMBRE_SIGNATURE));
    }
    if (cle.empreinte() != manifeste.cle) {
      return refuser(MEMBRE_CLE, "empreinte différente de celle du manifeste");
    }
    // The key comes from the archive itself; this argument ties it to a key the user knows from
    // elsewhere. A prefix is enough: "3fa9" accepts a fingerprint that begins so.
    if (!empreinteCle.empty() && !cle.empreinte().starts_with(empreinteCle)) {
      console.vider();
      erreur_rouge(console, "L'archive est signée par la clé d'empreinte " + cle.empreinte() +
                                ", non par la clé d'empreinte " + std::string(empreinteCle) + ".");
      return 1;
    }
  }

  // Every member, as the manifest says, and nothing else.
  for (const MembreTar& m : membres) {
    // Computed before the folder is checked, so the offset falls back to 0 for a name outside the
    // folder, which the next line refuses.
    const std::string_view nom =
        std::string_view(m.nom).substr(m.nom.starts_with(dossier + "/") ? dossier.size() + 1 : 0);
    if (!m.nom.starts_with(dossier + "/")) return refuser(m.nom, "hors du dossier de l'archive");
    // The manifest lists neither of these two; their own checks are above.
    if (nom == MEMBRE_MANIFESTE || nom == MEMBRE_SIGNATURE) continue;
    const MembreManifeste* entree = dans_manifeste(manifeste, nom);
    if (entree == nullptr) return refuser(nom, "absent du manifeste");
    if (entree->taille != m.contenu.size()) return refuser(nom, "taille différente du manifeste");
    if (entree->sha256 != sha256_hexadecimal(m.contenu)) {
      return refuser(nom, "SHA-256 différent de celui du manifeste");
    }
  }
  // The other direction: the loop above finds members that are not listed, this one finds listed
  // members that are not there.
  for (const MembreManifeste& entree : manifeste.membres) {
    if (trouver(membres, dossier, entree.nom) == nullptr) {
      return refuser(entree.nom, "absent de l'archive");
    }
  }
  const MembreTar* journal = trouver(membres, dossier, MEMBRE_JOURNAL);
  const MembreTar* evenements = trouver(membres, dossier, MEMBRE_EVENEMENTS);
  // Not covered by the two loops, since a manifest could fail to list the member that is missing.
  if (journal == nullptr) return refuser(MEMBRE_JOURNAL, "absent de l'archive");
  if (evenements == nullptr) return refuser(MEMBRE_EVENEMENTS, "absent de l'archive");
  // The folder's name is computed again from the manifest. The name of the tar file itself is not
  // compared, so the file may be renamed.
  if (dossier != nom_archive(manifeste.periode, manifeste.journal.derniere)) {
    return refuser(dossier, "dossier autre que celui que nomme le manifeste");
  }

  // The chain of the journal's records, from the digest the manifest names.
  const TronconChaine& tj = manifeste.journal;
  // A closed period has at least its closure, so 0 is refused here; it would also make the
  // starting number below -1.
  if (tj.premier == 0) return refuser(MEMBRE_MANIFESTE, "aucun enregistrement du journal");
  // Starts as if the earlier records had been read. For a run from 120 to 185, the state is 119
  // records and the digest `depuis`, so the first line is checked as record 120.
  VerificationJournal verification =
      VerificationJournal::depuis(tj.premier - 1, empreinte_de(tj.depuis));
  Alteration alteration = Alteration::Aucune;
  Enregistrement dernier;
  std::string premiere;
  std::string derniere;
  int signees = 0;
  int cloturesSignees = 0;
  int clotures = 0;
  std::string nomDerniere;
  bool derniereCloture = false;
  Periode periodeDerniere = Periode::Jour;
  int enCause = 0;  // a record the chain accepts but its signature does not
  const bool complet = lignes_de(journal->contenu, [&](std::string_view ligne) {
    Enregistrement e;
    alteration = verification.lire(ligne, e);
    if (alteration == Alteration::Aucune && !e.signature.empty()) {
      // The signature is checked here because `verification` was not given the key. Without a key
      // in the archive it is only counted, and the final message says that it was not verified.
      if (aCle && !cle.verifier(e.empreinte, e.signature)) alteration = Alteration::Signature;
      ++signees;
      if (e.cloture) ++cloturesSignees;
    } else if (alteration == Alteration::Aucune && e.cloture && signees > 0) {
      // After a first signed record, a closure without a signature is refused. For closures
      // unsigned, signed, unsigned, the first passes and the third does not.
      alteration = Alteration::NonSignee;  // as in the journal itself
    }
    if (alteration != Alteration::Aucune) {
      // When only the signature is at fault, the record has already been counted by
      // `verification`. With record 150, nombre() is 150, and nombre() + 1 would name the wrong
      // one.
      if (e.sequence == verification.nombre()) enCause = e.sequence;
      return false;
    }
    if (premiere.empty()) premiere = e.empreinte;
    derniere = e.empreinte;
    derniereCloture = e.cloture;
    clotures += e.cloture ? 1 : 0;
    periodeDerniere = e.bilan.periode;
    nomDerniere = e.bilan.nom;
    return true;
  });
  // nombre() goes on from the starting number, so that number is taken off: from 120 to 185, 185 -
  // 119 = 66 records read.
  const int lus = verification.nombre() - (tj.premier - 1);
  // `complet` is false only for a missing newline, in which case the lambda found no fault that
  // this could overwrite.
  if (!complet) alteration = Alteration::LigneIncomplete;
  if (alteration != Alteration::Aucune) {
    const int position = enCause != 0 ? enCause : verification.nombre() + 1;
    return refuser(MEMBRE_JOURNAL, "enregistrement " + std::to_string(position) + " (" +
                                       texte_alteration(alteration) + ")");
  }
  // A journal cut after a whole line still forms a valid chain, so the count and both end digests
  // must also be those of the manifest.
  if (lus != tj.nombre() || premiere != tj.premiere || derniere != tj.derniere) {
    return refuser(MEMBRE_JOURNAL, "enregistrements autres que ceux que nomme le manifeste (n° " +
                                       std::to_string(tj.premier) + " à " +
                                       std::to_string(tj.dernier) + ")");
  }
  // The same condition that sets `close` in lire_partie_journal: the last record is the closure of
  // this very period, not that of a day or month within it.
  if (!derniereCloture || periodeDerniere != genre(manifeste.periode) ||
      nomDerniere != manifeste.periode) {
    return refuser(MEMBRE_JOURNAL, "enregistrement " + std::to_string(tj.dernier) +
                                       " : autre que la clôture " + nom_cloture(manifeste.periode) +
                                       " " + manifeste.periode);
  }

  // The events' chain likewise.
  const TronconChaine& te = manifeste.evenements;
  // Without events there is no earlier record to count, so the start is 0 rather than -1.
  VerificationEvenements verificationEvenements =
      VerificationEvenements::depuis(te.premier == 0 ? 0 : te.premier - 1, empreinte_de(te.depuis));
  alteration = Alteration::Aucune;
  premiere.clear();
  derniere.clear();
  const bool completEvenements = lignes_de(evenements->contenu, [&](std::string_view ligne) {
    EnregistrementEvenement e;
    alteration = verificationEvenements.lire(ligne, e);
    if (alteration != Alteration::Aucune) return false;
    if (premiere.empty()) premiere = e.champs[CHAMPS_EVENEMENT - 1];
    derniere = e.champs[CHAMPS_EVENEMENT - 1];
    return true;
  });
  if (!completEvenements) alteration = Alteration::LigneIncomplete;
  // If the manifest names no event, the member must be empty. Lines that read well are then
  // refused all the same, and reported as Sequence because no other alteration was found.
  if (alteration != Alteration::Aucune || (te.premier == 0 && !evenements->contenu.empty())) {
    return refuser(
        MEMBRE_EVENEMENTS,
        "enregistrement " + std::to_string(verificationEvenements.nombre() + 1) + " (" +
            texte_alteration(alteration == Alteration::Aucune ? Alteration::Sequence : alteration) +
            ")");
  }
  // Same count as for the journal: events 20 to 27 give 27 - 19 = 8. Without events, 0 - 0 must
  // equal nombre().
  if (verificationEvenements.nombre() - (te.premier == 0 ? 0 : te.premier - 1) != te.nombre() ||
      premiere != te.premiere || derniere != te.derniere) {
    return refuser(MEMBRE_EVENEMENTS, "enregistrements autres que ceux que nomme le manifeste");
  }

  // The count covers the whole tar, with the manifest and any signature included.
  console.imprimer("Archive de la période %s : %zu membres conformes au manifeste.\n",
                   manifeste.periode.c_str(), membres.size());
  console.imprimer(
      "Journal : %s (n° %d à %d), chaîne vérifiée depuis l'empreinte %s "
      "jusqu'à la clôture %s %s (empreinte %s).\n",
      enregistrements(tj.nombre()).c_str(), tj.premier, tj.dernier, court(tj.depuis).c_str(),
      nom_cloture(manifeste.periode), manifeste.periode.c_str(), court(tj.derniere).c_str());
  // Signed closures without a key in the archive are reported as not verified, apart from closures
  // that carry no signature.
  if (cloturesSignees > 0 && aCle) {
    console.imprimer("Clôtures signées : %d, vérifiées avec la clé de l'archive.\n",
                     cloturesSignees);
  } else if (cloturesSignees > 0) {
    console.imprimer("Clôtures signées : %d, non vérifiées (aucune clé publique dans l'archive).\n",
                     cloturesSignees);
  } else {
    console.imprimer("Clôtures : %d, non signées.\n", clotures);
  }
  if (te.nombre() == 0) {
    console.ecrire("Événements : aucun.\n");
  } else {
    console.imprimer("Événements : %s (n° %d à %d), chaîne vérifiée.\n",
                     enregistrements(te.nombre()).c_str(), te.premier, te.dernier);
  }
  if (manifeste.cle.empty()) {
    console.ecrire("Manifeste non signé : l'archive n'atteste que son intégrité.\n");
  } else {
    console.imprimer("Manifeste signé, signature vérifiée avec la clé d'empreinte %s.\n",
                     cle.empreinte().c_str());
  }
  console.ecrire("Archive intègre.\n");
  return 0;
}
