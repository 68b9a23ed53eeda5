#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The package's maintainer, checked before anything is installed or built
# (make package, make package-essai) and again by cpack (verifier.cmake):
#   sh paquet/mainteneur.sh paquet|essai "Name <address>"
# "paquet": a package to publish, whose address must be a real one; "essai":
# a package only built to be checked, any address. Exit status 0, or 1 after
# saying on standard error what to type.
set -eu

[ $# -eq 2 ] || { echo "usage: $0 paquet|essai 'Name <address>'" >&2; exit 2; }
sorte=$1
mainteneur=$2
case $sorte in
  paquet) cible=package ;;
  essai) cible=package-essai ;;
  *) echo "usage: $0 paquet|essai 'Name <address>'" >&2; exit 2 ;;
esac

# "Name <local@host>": a name, one blank, an address with one @ and no blank.
if ! printf '%s\n' "$mainteneur" | grep -Eqx '[^<>@]*[^ <>@][^<>@]* <[^<>@ ]+@[^<>@ ]+>'; then
  echo "The package needs its maintainer: make $cible MAINTENEUR=\"Name <address>\"" \
    "(now: \"$mainteneur\")." >&2
  [ "$sorte" = essai ] || echo "A package only built to be checked takes any address:" \
    "make package-essai MAINTENEUR=\"Name <address>\"." >&2
  exit 1
fi
[ "$sorte" = essai ] && exit 0

# A published package names an address that reaches someone.
hote=$(printf '%s\n' "$mainteneur" | sed 's/.*@\(.*\)>$/\1/' | tr '[:upper:]' '[:lower:]')
if [ "${hote#*.}" = "$hote" ] ||
  printf '%s\n' "$hote" | grep -Eq '(^|\.)(localhost|localdomain|example|invalid|test|local)$' ||
  printf '%s\n' "$hote" | grep -Eq '(^|\.)example\.(com|net|org)$'; then
  echo "The package's maintainer has a placeholder address: $mainteneur." >&2
  echo "Give a real one (make package MAINTENEUR=\"Name <address>\"), or build a package only" \
    "to check it, never to publish: make package-essai MAINTENEUR=\"$mainteneur\"." >&2
  exit 1
fi
