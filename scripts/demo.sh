#!/usr/bin/env bash
# Renders every examples/*.json request into out/ with the given kiv-cli.
set -uo pipefail
cli=${1:?usage: demo.sh path/to/kiv-cli}
cd "$(dirname "$0")/.."
echo "kiv-cli $("$cli" --version)"
mkdir -p out
status=0
shopt -s nullglob
for req in examples/*.json; do
  name=$(basename "$req" .json)
  if "$cli" <"$req" >"out/$name.svg" 2>"out/$name.log"; then
    echo "rendered out/$name.svg"
  else
    code=$?
    echo "failed  $req (exit $code): $(head -n 3 "out/$name.log")" >&2
    status=1
  fi
done
exit $status
