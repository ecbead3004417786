#!/usr/bin/env bash
# Benchmarks the load, the frame list and the statistics on large generated
# captures against the tools that are installed, and prints one table:
#   scripts/bench.sh [--build DIR] [--data DIR] [--runs N] [--40m] [--no-4m]
# --build  the Release build with kestle-dump and the bench tools
#          (default build/default)
# --data   where the captures are written; a capture already there is used
#          again, so that the big ones are generated only once
#          (default /tmp/kestle-bench)
# --runs   runs of each Kestle and baseline command; the best time counts,
#          with the peak memory of that run (default 3; tshark and the
#          40,000,000-frame capture run once)
# --40m    also a 40,000,000-frame capture (about 29 GB of disk, plain only)
# --no-4m  leave out the 4,000,000-frame captures
# Each time is the wall-clock time of the whole command (start, load and
# output), to the millisecond; "peak" is its maximum resident size, from
# /usr/bin/time.
# After the table, kestle-bench-grid times what the window does after the
# load of the 1,000,000-frame capture (sorting every column, the statistics),
# and kestle-bench-window, when the desktop program is built, times the
# window itself on it (offscreen): the open, sorting by header clicks,
# paging, selecting a row.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default
data=/tmp/kestle-bench
runs=3
big=0
four=1
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --40m) big=1; shift ;;
    --no-4m) four=0; shift ;;
    *) echo "usage: $0 [--build DIR] [--data DIR] [--runs N] [--40m] [--no-4m]" >&2; exit 2 ;;
  esac
done
gen=$build/bench/kestle-gen-pcap
load=$build/bench/kestle-bench-load
grid=$build/bench/kestle-bench-grid
dump=$build/src/kestle-dump
for t in "$gen" "$load" "$grid" "$dump"; do
  [ -x "$t" ] || { echo "$t is missing: cmake --preset default && cmake --build --preset default" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }
mkdir -p "$data"
export TZ=UTC LC_ALL=C

# capture NAME FRAMES FLOWS [gz]: writes $data/NAME.pcap (and .pcap.gz) unless there.
capture() {
  local f=$data/$1.pcap
  if [ ! -s "$f" ]; then
    echo "generating $f ($2 frames, $3 flows)" >&2
    "$gen" "$f.part" "$2" "$3" >&2 && mv "$f.part" "$f"
  fi
  if [ "${4:-}" = gz ] && [ ! -s "$f.gz" ]; then
    echo "compressing $f" >&2
    gzip -c "$f" >"$f.gz.part" && mv "$f.gz.part" "$f.gz"
  fi
}

capture bench-1m 1000000 32000 gz
[ $four = 1 ] && capture bench-4m 4000000 400000 gz
[ $big = 1 ] && capture bench-40m 40000000 400000

declare -A secs peak
rows=()
# measure KEY RUNS CMD...: best wall-clock time and the peak of that run.
measure() {
  local key=$1 n=$2 best="" mem="" i s m t0 t1
  shift 2
  for ((i = 0; i < n; i++)); do
    # The wall-clock time to the millisecond (time's own has hundredths:
    # too coarse for the ratio of two loads a fifth of a second long).
    t0=$(date +%s%N)
    /usr/bin/time -o "$data/time.out" -f '%M' "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    s=$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.3f", (b - a) / 1e9}')
    read -r m < <(tail -1 "$data/time.out")
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$s; mem=$m; fi
  done
  secs[$key]=$best
  peak[$key]=$mem
  rows+=("$key")
  echo "  $key: $best s, $((mem / 1024)) MiB" >&2
}
have() { command -v "$1" >/dev/null 2>&1; }

for size in 1m 4m 40m; do
  f=$data/bench-$size.pcap
  [ -s "$f" ] || continue
  [ $size = 4m ] && [ $four = 0 ] && continue
  [ $size = 40m ] && [ $big = 0 ] && continue
  n=$runs
  [ $size = 40m ] && n=1
  echo "measuring $f" >&2
  measure "cat $size" "$n" cat "$f"
  [ -s "$f.gz" ] && measure "zcat $size.gz" "$n" zcat "$f.gz"
  measure "read only $size" "$n" "$load" --no-decode "$f" 1
  measure "load $size" "$n" "$load" "$f" 1
  measure "tsv $size" "$n" "$dump" --tsv "$f"
  [ -s "$f.gz" ] && measure "tsv $size.gz" "$n" "$dump" --tsv "$f.gz"
  [ $size = 40m ] && continue
  measure "nodes $size" "$n" "$dump" --nodes "$f"
  measure "sessions $size" "$n" "$dump" --sessions "$f"
  measure "graph 1 $size" "$n" "$dump" --graph 1 "$f"
  [ $size = 4m ] && continue
  have capinfos && measure "capinfos $size" 1 capinfos "$f"
  have tshark && measure "tshark $size" 1 tshark -n -r "$f"
done

frames() { case $1 in *40m*) echo 40000000 ;; *4m*) echo 4000000 ;; *) echo 1000000 ;; esac; }
# ratio KEY REF: time of KEY / time of REF, when both ran.
ratio() {
  [ -n "${secs[$2]:-}" ] || return 0
  awk -v a="${secs[$1]}" -v b="${secs[$2]}" -v r="$2" 'BEGIN{ if (b > 0) printf "%.2f x %s", a / b, r }'
}
note() {
  case $1 in
    "tsv 1m") ratio "tshark 1m" "tsv 1m" | sed 's/x tsv 1m/faster than tshark/' ;;
    "tsv "*.gz) ratio "$1" "zcat ${1#tsv }" ;;
    "sessions "*) ratio "$1" "nodes ${1#sessions }" ;;
    "load 4m" | "tsv 4m" | "sessions 4m") ratio "$1" "${1% 4m} 1m" ;;
    "load 40m" | "tsv 40m") ratio "$1" "${1% 40m} 1m" ;;
  esac
}
echo
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
printf '%-18s %9s %10s %12s  %s\n' "command" "seconds" "peak MiB" "peak B/frame" "ratio"
for k in "${rows[@]}"; do
  printf '%-18s %9s %10d %12.0f  %s\n' "$k" "${secs[$k]}" "$((peak[$k] / 1024))" \
    "$(awk -v m="${peak[$k]}" -v n="$(frames "$k")" 'BEGIN{print m * 1024 / n}')" "$(note "$k")"
done
if [ -n "${peak[tshark 1m]:-}" ]; then
  awk -v a="${peak[tsv 1m]}" -v b="${peak[tshark 1m]}" \
    'BEGIN{printf "peak of tsv 1m / peak of tshark 1m: %.2f\n", a / b}'
fi
echo
echo "after the load of $data/bench-1m.pcap (best of $runs):"
"$grid" "$data/bench-1m.pcap" "$runs"
window=$build/bench/kestle-bench-window
if [ -x "$window" ]; then
  echo
  echo "the window on $data/bench-1m.pcap (offscreen):"
  "$window" "$data/bench-1m.pcap" 2>/dev/null
fi
