// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue and the names replaced together (an import), in one step
// over two files. Both new contents go first into one file,
// donnee/catalogue.remplacement, replaced atomically: once it is there the
// replacement is decided. Then libelles.txt and articles.txt are replaced
// from it, each atomically, and it is removed. A crash in between leaves
// it behind, and the next session to open (under the write lock) replaces
// both files from it again before anything is read: no session ever loads
// one file new and the other old after a crash.

#include <string>

#include "app/core_logic/libelles.h"
#include "app/core_logic/tables.h"

class Console;
class Verrous;

inline constexpr const char* CHEMIN_REMPLACEMENT = "donnee/catalogue.remplacement";

// Under the write lock: keeps the two files as .bak (those that exist),
// then replaces them as above. False, errno telling why: before the
// replacement was decided, nothing changed.
bool remplacer_catalogue(Console& console, const TableArticles& articles, const Libelles& libelles);

// Under the write lock: finishes a replacement a crash interrupted, if any.
// False, errno telling why, when one is there and could not be finished.
bool terminer_remplacement_catalogue(Verrous* verrous = nullptr);
