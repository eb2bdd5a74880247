#!/usr/bin/env bash
# Sets up, builds and starts lisphost; arguments go to lisphost (a file, -e EXPR, --app NAME).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" >&2
cmake --preset default -S "$root" >/dev/null
cmake --build "$root/build/default" --target lisphost orbel13 orbel14 orbel15 >/dev/null
exec "$root/build/default/bin/lisphost" "$@"
