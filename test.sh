#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: SDL's
# offscreen video driver and OpenAL's null device.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export BUILD_DIR=${BUILD_DIR:-$here/build}
"$here/scripts/setup.sh"

export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
jobs=$(nproc)
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$jobs"
