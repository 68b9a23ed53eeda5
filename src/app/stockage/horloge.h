// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock of a session: the time that dates the sales journal's records,
// and the waits (a bounded lock, a delay). Tests and the fuzz target hand a
// clock whose waits are instant.

#include <ctime>

class Horloge {
 public:
  virtual ~Horloge() = default;
  virtual std::time_t maintenant() = 0;
  // Waits `secondes` seconds, or `millisecondes` (a signal may cut it short).
  virtual void attendre(int secondes) = 0;
  virtual void attendreMillisecondes(int millisecondes) = 0;
};

// The system's clock and real waits.
class HorlogeSysteme final : public Horloge {
 public:
  std::time_t maintenant() override;
  void attendre(int secondes) override;
  void attendreMillisecondes(int millisecondes) override;
};

// A fixed time; waits return at once and only add up.
class HorlogeFixe final : public Horloge {
 public:
  explicit HorlogeFixe(std::time_t quand = 0) : quand_(quand) {}
  std::time_t maintenant() override { return quand_; }
  void attendre(int secondes) override { attenduMs_ += 1000L * secondes; }
  void attendreMillisecondes(int millisecondes) override { attenduMs_ += millisecondes; }
  void regler(std::time_t quand) { quand_ = quand; }
  // The milliseconds of waits asked so far.
  long attenduMillisecondes() const { return attenduMs_; }

 private:
  std::time_t quand_;
  long attenduMs_ = 0;
};
