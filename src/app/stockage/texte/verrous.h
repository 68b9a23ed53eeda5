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

#include <sys/types.h>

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

  static constexpr off_t OCTET_RESPONSABLE = 0;
  static constexpr off_t OCTET_ECRITURE = 1;
  static constexpr off_t OCTET_PREMIER_CLIENT = 2;

 private:
  int prendre(off_t octet);
  void rendre(off_t octet);

  int fd_ = -1;
  bool sansDossier_ = false;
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
