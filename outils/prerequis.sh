#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that the given make targets need, and only the
# missing ones, all found and installed in one go. It first says what it will
# install and why, then installs as root directly, or through sudo (which may
# then ask for a password), apt's output kept in a log that is named only when
# apt fails. When it cannot (not root, no sudo, sudo refused) it prints the
# apt-get line to run as root and stops with status 2. Silent when nothing is
# missing.
#   sh outils/prerequis.sh run test ...
# Targets: run test sanitize lint format fuzz bench package ci.
# DRIVE_PREREQUIS=non skips the check (a machine set up another way).
set -eu

[ "${DRIVE_PREREQUIS:-}" = non ] && exit 0
# Not a Debian system: nothing to check with; the build says what it lacks.
command -v dpkg-query >/dev/null 2>&1 || exit 0

paquets=""
cibles=""
for cible in "$@"; do
  case " $cibles " in *" $cible "*) ;; *) cibles="$cibles $cible" ;; esac
  case $cible in
    run) paquets="$paquets g++ cmake make libsodium-dev" ;;
    # strace, man and a pseudo-terminal: the crash, manual page and terminal
    # tests run instead of being skipped.
    # libpq and the PostgreSQL server: drive-base and its tests, which start
    # a throwaway server of their own. OpenSSL's libcrypto: the tests check
    # the signatures and digests against it. chromium, xmllint and python3:
    # the report's page opened in a real browser, its SVG and HTML read
    # strictly.
    test | sanitize) paquets="$paquets g++ cmake make libsodium-dev libssl-dev libgtest-dev strace man-db libpq-dev postgresql chromium fonts-dejavu-core libxml2-utils python3" ;;
    lint) paquets="$paquets g++ cmake make libsodium-dev clang-tidy cppcheck" ;;
    format) paquets="$paquets clang-format" ;;
    # openssl makes the keys the fuzzing starts from.
    fuzz) paquets="$paquets g++ clang libclang-rt-dev cmake make libsodium-dev openssl" ;;
    bench) paquets="$paquets g++ cmake make libsodium-dev libbenchmark-dev python3 libpq-dev postgresql" ;;
    package) paquets="$paquets g++ cmake make libsodium-dev libpq-dev dpkg-dev file lintian binutils systemd" ;;
    # What .ci/run adds: clang for the second compiler, debootstrap for the
    # fresh machine test, the PostgreSQL server for the database's tests.
    ci) paquets="$paquets clang libclang-rt-dev debootstrap git ca-certificates postgresql" ;;
    *) echo "prerequis.sh: unknown target: $cible" >&2; exit 2 ;;
  esac
done

# What each package is for, as the list before the installation says it.
raison() {
  case $1 in
    g++) echo "the C++ compiler" ;;
    cmake | make) echo "the build tools" ;;
    libsodium-dev) echo "libsodium (the journal's digests and signatures)" ;;
    libssl-dev) echo "OpenSSL's crypto library (the tests' check of the signatures)" ;;
    openssl) echo "the keys the fuzzing starts from" ;;
    libgtest-dev) echo "GoogleTest, for the tests" ;;
    strace) echo "the tests that stop the program at each system call" ;;
    man-db) echo "the manual page's test" ;;
    libpq-dev) echo "libpq, for drive-base (the data in a PostgreSQL database)" ;;
    clang-tidy | cppcheck) echo "make lint's checkers" ;;
    clang-format) echo "make format's formatter" ;;
    clang | libclang-rt-dev) echo "clang and its sanitizers (the fuzzing, the second compiler)" ;;
    libbenchmark-dev) echo "Google Benchmark" ;;
    python3) echo "the benchmarks' comparison of whole sessions, the report page's strict reading" ;;
    chromium) echo "a real browser (headless) that opens, prints and shows the report's page" ;;
    libxml2-utils) echo "xmllint, which reads the report page's charts (SVG) as XML" ;;
    fonts-dejavu-core) echo "a font for the browser's screenshot of the report page" ;;
    postgresql) echo "a PostgreSQL server for the database's benchmarks and tests" ;;
    dpkg-dev | file | binutils) echo "the tools that build and read the package" ;;
    lintian) echo "the package's checks" ;;
    debootstrap) echo "the test on a fresh Debian machine" ;;
    git | ca-certificates) echo "the fresh machine's clone" ;;
    *) echo "" ;;
  esac
}

# Every package once, in the order first named.
voulus=""
for paquet in $paquets; do
  case " $voulus " in *" $paquet "*) ;; *) voulus="$voulus $paquet" ;; esac
done
# One query for them all: the installed ones, the others are missing.
installes=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' $voulus 2>/dev/null |
  sed -n 's/ installed$//p') || true
manquants=""
for paquet in $voulus; do
  printf '%s\n' "$installes" | grep -qxF "$paquet" || manquants="$manquants $paquet"
done
[ -z "$manquants" ] && exit 0
manquants=${manquants# }

{
  echo "make$cibles needs Debian packages that are not installed:"
  for paquet in $manquants; do
    printf '  %-17s %s\n' "$paquet" "$(raison "$paquet")"
  done
} >&2

ligne="apt-get install -y --no-install-recommends $manquants"
# The way out when this script cannot install them itself.
a_la_main() {
  echo "$1; install them as root, then run make again:" >&2
  echo "  apt-get update && $ligne" >&2
  exit 2
}
if [ "$(id -u)" -eq 0 ]; then
  avant=""
  echo "Installing them with apt-get..." >&2
elif ! command -v sudo >/dev/null 2>&1; then
  a_la_main "Not root, and no sudo"
elif sudo -n true 2>/dev/null; then
  avant="sudo"  # allowed without a password, or given one a moment ago
  echo "Installing them with sudo apt-get..." >&2
elif ! (: </dev/tty) 2>/dev/null; then
  a_la_main "Not root, and no terminal where sudo could ask for a password"
else
  echo "Installing them with sudo apt-get; sudo asks for your password:" >&2
  sudo -v || a_la_main "sudo refused"
  avant="sudo"
fi

# apt's own output goes to a log, shown by name only when apt fails.
journal=$(mktemp "${TMPDIR:-/tmp}/drive-prerequis-XXXXXX")
debut=$(date +%s)
echec() {
  echo "apt-get failed ($1); its output is in $journal" >&2
  exit 1
}
$avant apt-get update -q >"$journal" 2>&1 || echec "apt-get update"
# Clang's sanitizer runtime has a package of its own on Debian only (Ubuntu's
# clang carries it): one the archive does not know is left out.
if ! apt-cache show libclang-rt-dev >/dev/null 2>&1; then
  manquants=$(printf '%s\n' $manquants | grep -vx libclang-rt-dev | tr '\n' ' ')
  manquants=${manquants% }
fi
if [ -n "$manquants" ]; then
  # shellcheck disable=SC2086  # one word per package
  $avant env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    $manquants >>"$journal" 2>&1 || echec "apt-get install"
  echo "Installed in $(($(date +%s) - debut)) s: $manquants." >&2
fi
rm -f "$journal"
