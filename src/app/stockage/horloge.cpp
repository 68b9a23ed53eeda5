// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/horloge.h"

#include <time.h>  // NOLINT(modernize-deprecated-headers): nanosleep is POSIX

// Reads the system time and sleeps with nanosleep; zero or negative waits return at once.
std::time_t HorlogeSysteme::maintenant() { return std::time(nullptr); }

void HorlogeSysteme::attendre(int secondes) {
  if (secondes <= 0) return;
  timespec duree{.tv_sec = secondes, .tv_nsec = 0};
  ::nanosleep(&duree, nullptr);
}

void HorlogeSysteme::attendreMillisecondes(int millisecondes) {
  if (millisecondes <= 0) return;
  // tv_nsec must stay below one second: 1500 ms splits into 1 s and 500000000 ns.
  timespec duree{.tv_sec = millisecondes / 1000, .tv_nsec = (millisecondes % 1000) * 1000000L};
  ::nanosleep(&duree, nullptr);
}
