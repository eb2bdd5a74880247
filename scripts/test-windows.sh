#!/usr/bin/env bash
# Sets up, builds and runs the Windows suites: the deliverables and lisphost cross-compiled
# with MinGW-w64, the Lisp-level tests run under Wine. Status 3 when the tools cannot be
# installed; otherwise the build's and the tests' own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-windows.sh
cmake --preset windows
cmake --build --preset windows
# The tests' Wine prefix (the test preset's WINEPREFIX), made once before they start.
export WINEPREFIX="$PWD/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
"$wine" wineboot --init >/dev/null 2>&1
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
"$wineserver" -w # until the prefix's own processes have finished starting it
ctest --preset windows
x86_64-w64-mingw32-objdump -p build/windows/bin/orbel15.arx |
  sed -n -e 's/^\tDLL Name: /imports: /p' -e '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] /exports: /p'
