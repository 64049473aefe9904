#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer over the whole build) and runs each for a fixed
# number of runs from its seed corpus in fuzz/corpus/<target>/. Inputs kept in
# fuzz/regressions/<target>/ are replayed first; any new crash input is saved
# there as a regression case, and the script fails.
#
#   FUZZ_RUNS       runs per target (default 20000)
#   FUZZ_BUILD_DIR  build folder (default <repo>/build-fuzz)
#   FUZZ_TARGETS    the targets to run (default: all that were built)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${FUZZ_RUNS:-20000}
targets=${FUZZ_TARGETS:-"fuzz_model3ds fuzz_md2 fuzz_level_file fuzz_level_params fuzz_save_file"}

command -v clang++ >/dev/null || { echo "run_fuzzers.sh: clang++ is needed" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRAKKA_FUZZ=ON -DBRAKKA_SANITIZE=ON -DBRAKKA_TESTS=OFF -DBRAKKA_BENCH=OFF >/dev/null
known=$(ninja -C "$build" -t targets all 2>/dev/null || true)
built=()
for t in $targets; do
  if grep -q "^$t:" <<<"$known"; then built+=("$t"); fi
done
ninja -C "$build" -j"$(nproc)" "${built[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for t in "${built[@]}"; do
  regressions="$root/fuzz/regressions/$t"
  mkdir -p "$regressions"
  # The corpus grows in a scratch copy; the seeds in the tree stay as they are.
  mkdir -p "$work/$t"
  cp "$here/corpus/$t/"* "$work/$t/" 2>/dev/null || true
  if compgen -G "$regressions/*" >/dev/null; then
    echo "== $t: replaying $(ls "$regressions" | wc -l) regression inputs"
    if ! "$build/fuzz/$t" "$regressions"/* >"$work/$t.replay.log" 2>&1; then
      echo "$t: a regression input fails again" >&2
      tail -n 40 "$work/$t.replay.log" >&2
      failed=1
      continue
    fi
  fi
  echo "== $t: $runs runs"
  if ! "$build/fuzz/$t" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$regressions/" -print_final_stats=1 "$work/$t" >"$work/$t.log" 2>&1; then
    echo "$t: the fuzzer found a failing input; it is kept in $regressions/" >&2
    tail -n 60 "$work/$t.log" >&2
    failed=1
  else
    grep -E "stat::number_of_executed_units|Done" "$work/$t.log" | tail -n 2
  fi
done
exit $failed
