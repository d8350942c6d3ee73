#!/usr/bin/env bash
# Builds the request-road fuzz target with clang under build-fuzz/ and runs it
# for FUZZ_SECONDS (default 60) over a working corpus seeded from fuzz/seeds,
# the JSON written in the tests, the test fixtures and the examples.
# FUZZ_JOBS (default 1) runs that many fuzzing processes side by side (their
# logs go to build-fuzz/fuzz-N.log); extra arguments go to libFuzzer.
# Findings land in build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

mkdir -p "$build/corpus" "$build/artifacts" "$build/test-seeds"
python3 "$root/fuzz/extract_seeds.py" "$build/test-seeds" "$root/core/tests" "$root/cli/tests"
corpora=("$build/corpus" "$root/fuzz/seeds" "$build/test-seeds")
for d in core/tests/fixtures cli/tests/fixtures examples; do
  if [[ -d "$root/$d" ]]; then corpora+=("$root/$d"); fi
done

args=(-max_total_time="$seconds" -dict="$root/fuzz/request.dict" -timeout=20 -rss_limit_mb=4096
      -max_len=262144 -artifact_prefix="$build/artifacts/" -print_final_stats=1)
if ((jobs > 1)); then args+=(-jobs="$jobs" -workers="$jobs"); fi
if [[ -f "$root/scripts/lsan.supp" ]]; then export LSAN_OPTIONS="print_suppressions=0:suppressions=$root/scripts/lsan.supp"; fi
# The symbolizer of the compiler's own release (package llvm-16), so that a
# crash's stack names its functions.
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-16/bin/llvm-symbolizer}
if [[ ! -x "$ASAN_SYMBOLIZER_PATH" ]]; then
  echo "fuzz: no symbolizer at $ASAN_SYMBOLIZER_PATH (install llvm-16)" >&2
  exit 1
fi
cd "$build"
exec ./request_fuzz "${args[@]}" "$@" "${corpora[@]}"
