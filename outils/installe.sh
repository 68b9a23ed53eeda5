#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The end of make install: where drive went and, when that directory is not
# on PATH, the line to add (with MANPATH when man would not find the page
# from PATH alone).
#   sh outils/installe.sh BUILD PREFIX
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD PREFIX" >&2; exit 2; }
cache=$1/CMakeCache.txt
prefixe=$(cd "$2" && pwd)
# The install's own directories (GNUInstallDirs), relative to the prefix.
dossier() {
  v=$(sed -n "s/^$1:PATH=//p" "$cache" 2>/dev/null)
  case $v in
    "") echo "$prefixe/$2" ;;
    /*) echo "$v" ;;
    *) echo "$prefixe/$v" ;;
  esac
}
bin=$(dossier CMAKE_INSTALL_BINDIR bin)
man=$(dossier CMAKE_INSTALL_MANDIR share/man)

case ":$PATH:" in
  *":$bin:"* | *":$bin/:"*)
    echo "drive is installed in $bin (man drive for its manual)."
    exit 0
    ;;
esac
# man-db also looks beside each directory of PATH: the page may need nothing.
ligne="export PATH=\"$bin:\$PATH\""
if ! PATH="$bin:$PATH" manpath 2>/dev/null | tr ':' '\n' | grep -qxF "$man"; then
  ligne="$ligne MANPATH=\"$man:\$MANPATH\""
fi
echo "drive is installed in $bin, which is not on PATH; add this line to ~/.profile: $ligne"
