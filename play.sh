#!/usr/bin/env bash
# Installs what is missing, builds, writes the demo content and starts the game.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_DIR=${BUILD_DIR:-$here/build}
CMAKE_EXTRA_ARGS="${CMAKE_EXTRA_ARGS:-} -DBRAKKA_TESTS=OFF -DBRAKKA_BENCH=OFF" "$here/scripts/setup.sh"
cd "$BUILD_DIR/run"
exec ./BrakkaVendrisk "$@"
