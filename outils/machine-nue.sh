#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's two commands on a fresh Debian 12 machine: a minimal tree made
# by debootstrap from Debian's packages (with git and make, the tools a user
# types the commands with), a clone of the given repository in /root/drive
# (a directory only root may enter), then, with nothing installed by hand:
#   - as a user without sudo, make run lists what it needs and stops with the
#     apt-get line to run, status 2 from the prerequisites;
#   - as root, make run installs what it needs and reaches the choice screen;
#   - make test installs GoogleTest and the rest, and passes;
#   - make install puts drive on root's PATH and says so;
#   - the README's PostgreSQL set-up, as written (readme-postgresql.sh);
#   - without GoogleTest, make test fails, build/ already configured or not.
# Needs root, debootstrap and Debian's mirrors. Usage: machine-nue.sh REPOSITORY
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 REPOSITORY" >&2; exit 2; }
depot=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "machine-nue.sh: needs root" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "machine-nue.sh: needs debootstrap" >&2; exit 2; }

arbre=$(mktemp -d /var/tmp/drive-machine-nue-XXXXXX)
chmod 0755 "$arbre"  # the tree's root directory
journal=$arbre.log
nettoyer() {
  # The mounts live in a namespace of their own (below), so none is left
  # here; never delete through one that is.
  if findmnt -rno TARGET | grep -q "^$arbre/"; then
    echo "machine-nue.sh: mounts left below $arbre; not removed" >&2
  else
    rm -rf --one-file-system "$arbre"
  fi
  rm -f "$journal"
}
trap nettoyer EXIT
trap 'exit 130' INT TERM HUP  # through the EXIT trap

# Each phase with the seconds spent since the start.
debut=$(date +%s)
phase() { echo "--- $1 (at $(($(date +%s) - debut)) s)"; }

phase "debootstrap"
debootstrap --variant=minbase --include=git,make bookworm "$arbre" >"$journal" 2>&1 ||
  { cat "$journal" >&2; exit 1; }
git clone -q "$depot" "$arbre/root/drive"
chmod 0700 "$arbre/root"

# Everything in the tree runs in a private mount namespace: /proc, /dev and its
# pseudo-terminals for the tests, all gone when it ends.
export arbre debut
unshare --mount --propagation private bash -euo pipefail -c '
  phase() { echo "--- $1 (at $(($(date +%s) - debut)) s)"; }
  mount -t proc proc "$arbre/proc"
  mount --rbind /dev "$arbre/dev"
  dans() { chroot "$arbre" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 \
    CI="${CI:-}" "$@"; }

  phase "as a user without sudo: make run"
  dans cp -r /root/drive /tmp/drive-utilisateur
  dans chown -R nobody:nogroup /tmp/drive-utilisateur
  statut=0
  sortie=$(dans setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp \
    make -C /tmp/drive-utilisateur run 2>&1 </dev/null) || statut=$?
  printf "%s\n" "$sortie"
  [ "$statut" -ne 0 ] || { echo "make run passed without its packages"; exit 1; }
  grep -qx "  apt-get update && apt-get install -y --no-install-recommends g++ cmake libsodium-dev" \
    <<<"$sortie" || { echo "no apt-get line"; exit 1; }
  grep -qx "  libsodium-dev .*journal.*" <<<"$sortie" || { echo "no reason given"; exit 1; }
  grep -q "Error 2" <<<"$sortie" || { echo "not stopped with status 2"; exit 1; }

  phase "as root: make run"
  sortie=$(dans sh -c "cd /root/drive && make run" 2>&1 </dev/null)
  printf "%s\n" "$sortie"
  grep -q "^Vous choisissez l.interface n°: $" <<<"$sortie" ||
    { echo "make run did not reach the choice screen"; exit 1; }

  phase "as root: make test"
  dans sh -c "cd /root/drive && make test JOBS=$(nproc)"

  phase "as root: make install"
  sortie=$(dans sh -c "cd /root/drive && make install")
  printf "%s\n" "$sortie"
  [ "$sortie" = "drive is installed in /usr/local/bin (man drive for its manual)." ] ||
    { echo "make install did not say where drive went"; exit 1; }

  phase "the README'"'"'s PostgreSQL set-up"
  dans bash /root/drive/outils/readme-postgresql.sh /root/drive/README.md

  phase "without GoogleTest: make test fails"
  dans env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q libgtest-dev googletest >/dev/null
  for avant in "" "rm -rf build"; do
    sortie=$(dans sh -c "cd /root/drive && $avant${avant:+ && }DRIVE_PREREQUIS=non make test" 2>&1) &&
      { printf "%s\n" "$sortie"; echo "make test passed without GoogleTest"; exit 1; }
    grep -q "The tests need GoogleTest" <<<"$sortie" ||
      { printf "%s\n" "$sortie"; echo "no reason given"; exit 1; }
  done
'
phase "done"
