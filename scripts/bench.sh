#!/usr/bin/env bash
# Runs every benchmark binary built under the given build directory.
set -euo pipefail
dir=${1:?usage: bench.sh build-dir}
shopt -s nullglob
for b in "$dir"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
