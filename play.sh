#!/usr/bin/env bash
# Installs what is missing, builds, writes the demo content and starts the game.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_DIR=${BUILD_DIR:-$here/build}
# The game alone: no tests and no benchmarks are built. The options are given
# on every run, so that whatever test.sh left in the build's cache is replaced.
BRAKKA_BUILD_OPTIONS="-DBRAKKA_TESTS=OFF -DBRAKKA_BENCH=OFF" "$here/scripts/setup.sh"
cd "$BUILD_DIR/run"
exec ./BrakkaVendrisk "$@"
