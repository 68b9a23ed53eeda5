// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The holds of the sessions sharing one donnee/: open file description
// locks on single bytes of donnee/.verrou, which the system drops with the
// process that holds them, however it ends. The file is created 0600, never
// removed (no session can be left holding a lock on a file replaced under
// it) and never reached through a link.
//
//   byte 0      the manager's session
//   byte 1      the writing of the data files (short: one save)
//   byte 2 + N  customer N's session (or the manager's hold on it)
//
// The file's extended attribute user.drive.generation holds the data files'
// generation (its content stays empty): a number that every rewrite of a
// data file raises under the write lock, odd from before its rename to
// after it. A session that read a file at an even
// generation, and finds that same generation later, knows the file is the
// one it read: inode numbers are reused and file times are coarse. A file
// never written holds none: generation 0. Where the file system keeps no
// such attribute, no generation is known and every file is read again.

#include <sys/types.h>

#include <cstdint>

class Horloge;

inline constexpr const char* CHEMIN_VERROUS = "donnee/.verrou";

class Verrous {
 public:
  Verrous() = default;
  ~Verrous();
  Verrous(const Verrous&) = delete;
  Verrous& operator=(const Verrous&) = delete;

  // Opens the lock file: 0, or the errno that keeps it from being opened.
  // A missing data directory leaves nothing to share: 0, and every hold
  // below is granted. The first hold opens it when this was not called.
  int ouvrir();

  // 0 when held, EAGAIN when another session holds it, or the errno.
  int prendreResponsable() { return prendre(OCTET_RESPONSABLE); }
  int prendreClient(int numero);
  void rendreClient(int numero);

  // The write lock, waited for at most `delaiMs` milliseconds on `horloge`;
  // EAGAIN when it could not be had in time. `attenduMs`, when given,
  // receives the milliseconds waited.
  int prendreEcriture(Horloge& horloge, int delaiMs, int* attenduMs = nullptr);
  // Only when no other session writes: 0, or EAGAIN at once.
  int essayerEcriture() { return prendre(OCTET_ECRITURE); }
  void rendreEcriture() { rendre(OCTET_ECRITURE); }

  // The generation now into `generation`; false when it cannot be told
  // (no lock file, a read that failed or came short).
  bool lireGeneration(std::uint64_t& generation) const;
  // Under the write lock, once a data file's new content is written and
  // before its rename: the generation becomes odd. False when it could not
  // be written.
  bool commencerModification();
  // Under the write lock, after the rename (or its failure): the next even
  // generation, so that no session takes the file for the one it read.
  void finirModification();

  static constexpr off_t OCTET_RESPONSABLE = 0;
  static constexpr off_t OCTET_ECRITURE = 1;
  static constexpr off_t OCTET_PREMIER_CLIENT = 2;

 private:
  int prendre(off_t octet);
  void rendre(off_t octet);

  bool ecrireGeneration(std::uint64_t generation);

  int fd_ = -1;
  bool sansDossier_ = false;
};

// A rewrite of a data file under the write lock, marked in the generation:
// `avantSynchro()` (to hand to the rewrite) marks it begun, once the content
// is written, then runs `suite` when given; the destructor marks it done.
class ModificationMarquee {
 public:
  explicit ModificationMarquee(Verrous& verrous) : verrous_(verrous) {}
  ~ModificationMarquee() {
    if (commencee_) verrous_.finirModification();
  }
  ModificationMarquee(const ModificationMarquee&) = delete;
  ModificationMarquee& operator=(const ModificationMarquee&) = delete;
  // Gives what `suite` gives: whether the directory must be synced.
  template <class Suite>
  bool avantSynchro(const Suite& suite) {
    commencee_ = true;
    verrous_.commencerModification();
    return suite();
  }
  bool avantSynchro() {
    return avantSynchro([] { return true; });
  }

 private:
  Verrous& verrous_;
  bool commencee_ = false;
};

// The write lock held while it lives (when `erreur` is 0).
class EcritureTenue {
 public:
  EcritureTenue(Verrous& verrous, Horloge& horloge, int delaiMs, int* attenduMs = nullptr)
      : verrous_(verrous), erreur_(verrous.prendreEcriture(horloge, delaiMs, attenduMs)) {}
  ~EcritureTenue() {
    if (erreur_ == 0) verrous_.rendreEcriture();
  }
  EcritureTenue(const EcritureTenue&) = delete;
  EcritureTenue& operator=(const EcritureTenue&) = delete;
  int erreur() const { return erreur_; }

 private:
  Verrous& verrous_;
  int erreur_;
};
