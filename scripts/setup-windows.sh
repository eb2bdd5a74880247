#!/usr/bin/env bash
# Installs what the Windows build and its tests need on a fresh Debian machine, when missing:
# the MinGW-w64 cross compiler, the 64-bit Wine that runs the tests, and the sources of
# GoogleTest. Exits with status 3, having changed nothing else, when they cannot be installed.
set -euo pipefail
need=()
for pkg in cmake ninja-build g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 googletest libeigen3-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
    echo "setup-windows: cannot install ${need[*]}: not root and no sudo" >&2
    exit 3
  fi
  SUDO="sudo"
fi
if ! { $SUDO apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"; }; then
  echo "setup-windows: cannot install ${need[*]}" >&2
  exit 3
fi
