// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a database connection string (a libpq URI or key=value pairs) holds
// a password, whatever its form, well formed or not: for hiding it from
// what other users can see (the process's command line, a message).

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

// The passwords' places in `chaine` as (start, length): a URI's
// "user:password@", a "password=" pair (quoted or bare, in the pairs or in a
// URI's query), and any URI nested in the string.
std::vector<std::pair<std::size_t, std::size_t>> motsDePasseDans(std::string_view chaine);
