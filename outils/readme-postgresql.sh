#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's PostgreSQL set-up, line by line as written there, on a
# Debian 12 machine whose drive is installed (the fresh machine of
# machine-nue.sh): its first two blocks as root on the server, the third as
# a till's user on the same machine (SERVEUR is localhost, RESEAU 127.0.0.1/32,
# MOTDEPASSE a word of this script's; the port the one Debian gave the
# cluster, 5432 unless this machine's own server holds it). Then the till's session has run on the
# database, and the database's export is the shop that was imported.
# It installs and starts PostgreSQL and adds a role, a database and a user:
# for a throwaway machine only. Usage, as root: readme-postgresql.sh README
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 README" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "readme-postgresql.sh: needs root" >&2; exit 2; }
readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

travail=$(mktemp -d)
chmod 0755 "$travail"
trap 'pg_ctlcluster 15 main stop >/dev/null 2>&1 || true; rm -rf "$travail"' EXIT

# The section's indented blocks, one file each (bloc1, bloc2, ...), with the
# names to replace replaced and the comments at the ends of lines left out.
awk -v dossier="$travail" '
  /^## / { dedans = ($0 == "## A PostgreSQL database") }
  dedans && /^    / { if (!ouvert) { n++; ouvert = 1 } print substr($0, 5) > (dossier "/bloc" n); next }
  { ouvert = 0 }
' "$readme"
for bloc in "$travail"/bloc*; do
  sed -i -e 's/  *# .*$//' -e 's/SERVEUR/localhost/g' -e 's/MOTDEPASSE/Kiosque42/g' \
    -e 's|RESEAU|127.0.0.1/32|g' "$bloc"
done
[ -f "$travail/bloc3" ] && [ ! -f "$travail/bloc4" ] ||
  { echo "the README's section has not three blocks"; exit 1; }

# What the interactive lines are given to read: the role's password twice, the
# new shop's password twice and its shift, then a manager's session.
printf 'Kiosque42\nKiosque42\n' >"$travail/createuser"
printf 'Tiroir\nTiroir\n3\n' >"$travail/initialiser"
printf '1\nTiroir\n12\n' >"$travail/session"
chmod 0644 "$travail"/*
# Each line as written, given its input: a line that reads nothing reads
# /dev/null; the bare session's output is kept.
entrees() {
  while IFS= read -r ligne; do
    case $ligne in
      *"createuser -P"*) printf '%s <%s\n' "$ligne" "$travail/createuser" ;;
      *"--initialiser") printf '%s <%s\n' "$ligne" "$travail/initialiser" ;;
      drive) printf '%s <%s >%s 2>&1\n' "$ligne" "$travail/session" "$travail/session.out" ;;
      *) printf '%s </dev/null\n' "$ligne" ;;
    esac
  done <"$1"
}

echo "--- the server, as root:"
cat "$travail/bloc1" "$travail/bloc2"
(cd /tmp && bash -euxo pipefail <(entrees "$travail/bloc1"; entrees "$travail/bloc2"))

# The tree shares this machine's network: where a server of this machine
# holds the port 5432, Debian gave the new cluster the next free one, which
# the till's lines then name.
port=$(pg_lsclusters -h | awk '$1 == 15 && $2 == "main" { print $3 }')
if [ "$port" != 5432 ]; then
  echo "(the port 5432 is taken on this machine: the cluster listens on $port)"
  sed -i -e "s/localhost:5432:/localhost:$port:/" -e "s|@localhost/|@localhost:$port/|g" \
    "$travail/bloc3"
fi

echo "--- a till, as its user:"
cat "$travail/bloc3"
id caisse >/dev/null 2>&1 || useradd -m -s /bin/bash caisse
entrees "$travail/bloc3" >"$travail/caisse.sh"
chmod 0644 "$travail/caisse.sh"
touch "$travail/session.out"
chown caisse "$travail/session.out"
(cd /tmp && runuser -u caisse -- env -i HOME=/home/caisse LANG=C.UTF-8 \
  PATH=/usr/local/bin:/usr/bin:/bin bash -euxo pipefail "$travail/caisse.sh")

# The session ran on the database, and the database holds the shop made.
grep -q "bienvenue patron" "$travail/session.out" ||
  { cat "$travail/session.out"; echo "the session did not open on the database"; exit 1; }
grep -q "Au revoir" "$travail/session.out" ||
  { cat "$travail/session.out"; echo "the session did not end"; exit 1; }
cmp /home/caisse/boutique/donnee/mdp.txt /home/caisse/copie/donnee/mdp.txt ||
  { echo "the export is not the shop imported"; exit 1; }
echo "--- the README's PostgreSQL set-up works as written"
