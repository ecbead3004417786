#!/usr/bin/env bash
# Fails when a file of the core includes a header of a layer above its own
# (docs/ARCHITECTURE.md, "Layers"): capture at the bottom, then the
# decoders' kit with config, the protocol units, the engine, stats, query
# and output.
#   tests/layers.sh SOURCE_DIR
set -euo pipefail
src=$1/src
layers=(capture "decode config" protocols engine stats query output)
failed=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    for dir in ${layers[i]}; do
      for above in ${layers[j]}; do
        if hits=$(grep -rn --include='*.h' --include='*.cpp' "#include \"$above/" "$src/$dir"); then
          echo "$dir includes $above:" >&2
          echo "$hits" >&2
          failed=1
        fi
      done
    done
  done
done
exit $failed
