// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The schema's step to version 2 for the sales journal: its rows may hold
// records of format 2 (lines, VAT per rate, the till), which a program of
// version 1 would read as an altered journal; the version tells it to stop
// first. The rows themselves keep each line as written.

#include <string>

namespace postgresql {

class Connexion;

// The journal's statements of the step from version 1 to 2, inside the
// caller's transaction; false with `erreur`.
bool migrerJournalVersion2(Connexion& connexion, std::string& erreur);

}  // namespace postgresql
