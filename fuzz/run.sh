#!/bin/sh
# Runs one fuzz target for a while: fuzz/run.sh TARGET [SECONDS] [libFuzzer options...]
# TARGET is capture, frames, config or query. New inputs go to
# build/fuzz/work/TARGET; crashes, hangs and leaks to build/fuzz/found/TARGET.
# Build first with: cmake --preset fuzz && cmake --build --preset fuzz
set -e
cd "$(dirname "$0")/.."
target=$1
seconds=${2:-1800}
[ $# -ge 2 ] && shift 2 || shift $#
[ -d build/fuzz/seeds/$target ] || python3 fuzz/make_seeds.py build/fuzz/seeds
mkdir -p build/fuzz/work/$target build/fuzz/found/$target
exec build/fuzz/fuzz/kestle-fuzz-$target -dict=fuzz/kestle.dict -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/found/$target/ "$@" \
  build/fuzz/work/$target build/fuzz/seeds/$target fuzz/regression/$target
