// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A day closed at the first session after it: the closures owed
// (core_logic/journal.h) appended to donnee/journal.txt on their own, under
// the journal's lock, without waiting for the next sale.

#include <ctime>
#include <functional>

#include "app/core_logic/enregistrement.h"
#include "app/core_logic/journal.h"

class Console;

// Appends the closures owed at `maintenant()` (read once the lock is held),
// by preparer_clotures's rule. Nothing is opened for writing when the
// journal does not exist, when its last record is of today already, or when
// its last line is unfinished (the next sale moves it aside and closes the
// days, as it always did): a session's screens stay what they were. False
// when the closures could not be written.
bool cloturer_journal(Console& console, const std::function<std::time_t()>& maintenant,
                      Attendre attendre, const ReglagesJournal& reglages);
