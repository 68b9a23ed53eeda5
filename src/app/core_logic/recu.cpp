// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/recu.h"

bool recu_de_ligne(std::string_view /*ligne*/, Recu& recu) {
  recu = {};
  return false;  // no record holds its lines yet
}
