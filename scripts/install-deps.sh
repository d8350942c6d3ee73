#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need,
# only when some are missing; silent when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config make
  rapidjson-dev libfmt-dev libicu-dev
  librsvg2-dev librsvg2-bin libcairo2-dev libpango1.0-dev libfontconfig-dev libgif-dev libimagequant-dev
  fontconfig fonts-dejavu-core
  googletest libgtest-dev libbenchmark-dev
  python3 libxml2-dev
)
# Extra packages for one target only (e.g. the fuzzer) are passed as arguments.
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
