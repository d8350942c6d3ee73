#!/usr/bin/env bash
# Renders the gallery: every examples/*.json to SVG (out/gallery/) and, through
# rsvg-convert, to a PNG under docs/gallery/; an example whose name ends in
# "_animated" also to a GIF; every examples/refused/*.json to its messages.
# Then rewrites the README's gallery table between its two markers. The
# committed pictures come from this script only; never edit them by hand.
set -euo pipefail
cli=${1:?usage: gallery.sh path/to/kiv-cli}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
svgs=out/gallery
pics=docs/gallery
mkdir -p "$svgs" "$pics"
rm -f "$pics"/*.png "$pics"/*.gif "$pics"/*.txt
width=360

table=$(mktemp)
trap 'rm -f "$table"' EXIT
{
  echo "| chart | picture | made by |"
  echo "|---|---|---|"
} >"$table"

shopt -s nullglob
for req in examples/*.json; do
  name=$(basename "$req" .json)
  "$cli" <"$req" >"$svgs/$name.svg" 2>"$svgs/$name.log"
  rsvg-convert --width "$width" --keep-aspect-ratio --background-color white \
    --output "$pics/$name.png" "$svgs/$name.svg"
  cmd="kiv-cli < examples/$name.json > $name.svg"
  if [[ $name == *_animated ]]; then
    "$cli" --gif "$pics/$name.gif" --scale 0.5 <"$req" >/dev/null 2>>"$svgs/$name.log"
    echo "| ${name//_/ } | ![$name]($pics/$name.gif) | \`kiv-cli --gif $name.gif --scale 0.5 < examples/$name.json\` |" >>"$table"
  else
    echo "| ${name//_/ } | ![$name]($pics/$name.png) | \`$cmd\` |" >>"$table"
  fi
  echo "gallery: $name"
done

for req in examples/refused/*.json; do
  name=$(basename "$req" .json)
  status=0
  "$cli" <"$req" >/dev/null 2>"$pics/$name.txt" || status=$?
  if ((status != 2)); then
    echo "gallery: examples/refused/$name.json was not refused (exit $status)" >&2
    exit 1
  fi
  echo "| ${name//_/ } (refused, exit 2) | see [its messages]($pics/$name.txt) | \`kiv-cli < examples/refused/$name.json\` |" >>"$table"
  echo "gallery: refused $name"
done

python3 - "$table" <<'PY'
import sys, re
table = open(sys.argv[1]).read()
text = open("README.md").read()
start, end = "<!-- gallery -->", "<!-- /gallery -->"
if start not in text or end not in text:
    sys.exit("gallery: README.md lacks the gallery markers")
head, rest = text.split(start, 1)
_, tail = rest.split(end, 1)
open("README.md", "w").write(head + start + "\n" + table + end + tail)
PY
