#!/usr/bin/env bash
# Installs the Debian packages the build needs that are not yet installed
# (through sudo when not root), then configures and builds into $BUILD_DIR.
# BRAKKA_BUILD_OPTIONS holds the options of the caller (play.sh: the game only;
# test.sh: everything); CMAKE_EXTRA_ARGS holds the user's own, which come last.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$here/build}

missing=()
for pkg in $(cat "$here/scripts/packages.txt"); do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${BRAKKA_BUILD_OPTIONS:-} ${CMAKE_EXTRA_ARGS:-}
cmake --build "$BUILD_DIR" -j"$(nproc)"
