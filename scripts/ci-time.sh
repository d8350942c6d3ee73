#!/usr/bin/env bash
# Times CI's whole run (.ci/run: the plain suite, then the sanitized one) from
# a fresh clone on two cores, as a small CI machine would run it: a clone of
# the committed HEAD (or of the revision given as first argument) in a
# temporary directory, pinned to CPUs 0 and 1 with JOBS=2 and CI=true.
# Prints the wall-clock seconds of each step and of the whole run; the clone's
# full log stays in the temporary directory, whose path is printed.
# CI_TIME_CPUS overrides the CPU list (taskset syntax).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
cpus=${CI_TIME_CPUS:-0,1}

work=$(mktemp -d "${TMPDIR:-/tmp}/kiv-ci-time.XXXXXX")
git -C "$root" rev-parse --verify --quiet "$rev^{commit}" >/dev/null || { echo "ci-time: unknown revision $rev" >&2; exit 1; }
git clone --quiet --no-local --no-checkout "$root" "$work/kiv"
git -C "$work/kiv" checkout --quiet --detach "$(git -C "$root" rev-parse "$rev^{commit}")"
log=$work/run.log
echo "ci-time: $(git -C "$work/kiv" log -1 --format='%h %s') in $work/kiv, CPUs $cpus" >&2

start=$(date +%s.%N)
status=0
# Each line of the run gets its seconds since the start, so the steps can be
# told apart afterwards; with pipefail the status is .ci/run's own.
# The CPU seconds (user + system) are printed too: on a busy machine they
# move much less than the wall clock.
(cd "$work/kiv" && TIMEFORMAT='cpu-seconds %U %S' && time (CI=true JOBS=2 taskset -c "$cpus" .ci/run)) 2>&1 \
  | while IFS= read -r line; do printf '%7.1f %s\n' "$(echo "$(date +%s.%N) - $start" | bc)" "$line"; done >"$log" \
  || status=$?
total=$(echo "$(date +%s.%N) - $start" | bc)
grep -E '^ *[0-9.]+ (ctest |.*tests passed|.*tests failed|Total Test time)' "$log" >&2 || true
cpu=$(sed -n 's/^ *[0-9.]* cpu-seconds \([0-9.]*\) \([0-9.]*\)$/\1 + \2/p' "$log" | bc)
if ((status == 0)); then verdict=green; else verdict="FAILED (exit $status)"; fi
printf 'ci-time: %s, %.0f s wall, %.0f CPU seconds, on CPUs %s (log: %s)\n' "$verdict" "$total" "${cpu:-0}" "$cpus" "$log"
exit "$status"
