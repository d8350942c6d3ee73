#!/usr/bin/env bash
# The whole-process benchmark: the release build of kiv-cli beside the I/O
# floor and the peer renderers, on the shared benchmark suite's cases.
#
#   scripts/bench-peers.sh [run.sh arguments...]    e.g. --cases bars_50,scatter_1m --peers kiv,floor
#
# The suite lives in ../shared/bench beside the repository (KIV_BENCH_SUITE
# names another place); its setup.sh installs the peers once per machine. Data
# sets and results go under build-peers/ (BENCH_HOME names another place); the
# table is printed and kept in build-peers/results/peers.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
suite="${KIV_BENCH_SUITE:-$root/../shared/bench}"
build="${BUILD_DIR:-build}"
if [[ ! -x "$suite/run.sh" && ! -f "$suite/run.sh" ]]; then
  echo "bench-peers: no benchmark suite at $suite (set KIV_BENCH_SUITE)" >&2
  exit 1
fi
kiv="$root/$build/cli/kiv-cli"
if [[ ! -x "$kiv" ]]; then
  echo "bench-peers: $kiv is not built (run make build)" >&2
  exit 1
fi
cd "$root"
export BENCH_HOME="${BENCH_HOME:-$root/build-peers}"
exec bash "$suite/run.sh" --kiv "$kiv" "$@"
