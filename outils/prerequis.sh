#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that the given make targets need, and only the
# missing ones: as root directly, through sudo when it exists; otherwise it
# prints the apt-get line to run and fails. Silent when nothing is missing.
#   sh outils/prerequis.sh run test ...
# Targets: run test sanitize lint format fuzz bench package ci.
# DRIVE_PREREQUIS=non skips the check (a machine set up another way).
set -eu

[ "${DRIVE_PREREQUIS:-}" = non ] && exit 0
# Not a Debian system: nothing to check with; the build says what it lacks.
command -v dpkg-query >/dev/null 2>&1 || exit 0

paquets=""
for cible in "$@"; do
  case $cible in
    run) paquets="$paquets g++ cmake make libssl-dev" ;;
    # strace, man and a pseudo-terminal: the crash, manual page and terminal
    # tests run instead of being skipped.
    # libpq and the PostgreSQL server: drive-base and its tests, which start
    # a throwaway server of their own.
    test | sanitize) paquets="$paquets g++ cmake make libssl-dev libgtest-dev strace man-db libpq-dev postgresql" ;;
    lint) paquets="$paquets g++ cmake make libssl-dev clang-tidy cppcheck" ;;
    format) paquets="$paquets clang-format" ;;
    fuzz) paquets="$paquets g++ clang libclang-rt-dev cmake make libssl-dev" ;;
    bench) paquets="$paquets g++ cmake make libssl-dev libbenchmark-dev python3 libpq-dev postgresql" ;;
    package) paquets="$paquets g++ cmake make libssl-dev libpq-dev dpkg-dev file lintian binutils" ;;
    # What .ci/run adds: clang for the second compiler, debootstrap for the
    # fresh machine test, the PostgreSQL server for the database's tests.
    ci) paquets="$paquets clang libclang-rt-dev debootstrap git ca-certificates postgresql" ;;
    *) echo "prerequis.sh: unknown target: $cible" >&2; exit 2 ;;
  esac
done

manquants=""
for paquet in $paquets; do
  case " $manquants " in *" $paquet "*) continue ;; esac
  dpkg-query -W -f='${Status}\n' "$paquet" 2>/dev/null | grep -q "install ok installed" ||
    manquants="$manquants $paquet"
done
[ -z "$manquants" ] && exit 0
manquants=${manquants# }

ligne="apt-get install -y --no-install-recommends $manquants"
if [ "$(id -u)" -eq 0 ]; then
  avant=""
elif command -v sudo >/dev/null 2>&1; then
  avant="sudo"
else
  echo "Missing Debian packages: $manquants" >&2
  echo "Install them as root, then run make again:" >&2
  echo "  apt-get update && $ligne" >&2
  exit 1
fi
$avant apt-get update -q >&2
# Clang's sanitizer runtime has a package of its own on Debian only (Ubuntu's
# clang carries it): one the archive does not know is left out.
if ! apt-cache show libclang-rt-dev >/dev/null 2>&1; then
  manquants=$(printf '%s\n' $manquants | grep -vx libclang-rt-dev | tr '\n' ' ')
  manquants=${manquants% }
  [ -n "$manquants" ] || exit 0
fi
echo "Installing the missing Debian packages: $manquants" >&2
# shellcheck disable=SC2086  # one word per package
$avant env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $manquants >&2
