#!/bin/sh
# Installs what is missing, builds a release build and starts Quorvat on the
# bundled sample catalog and exam collection (or on the files given as
# arguments).
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVAT_TESTS=OFF >/dev/null
cmake --build build-release
[ $# -eq 0 ] && set -- examples/Beispielkatalog.kat examples/Beispielarbeiten.arb
exec ./build-release/app/quorvat "$@"
