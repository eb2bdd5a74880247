#!/usr/bin/env bash
# Builds the Debian package of lisphost and the deliverables: build/package/orbel_*.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's dependencies are read off the programs and libraries it holds.
scripts/setup.sh file dpkg-dev
cmake --preset package
cmake --build --preset package
(cd build/package && cpack -G DEB)
ls build/package/*.deb
