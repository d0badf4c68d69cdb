#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the main job need, skipping what is there.
set -euo pipefail

packages=(
  g++ g++-multilib cmake make pkg-config git
  qtbase5-dev libspdlog-dev libfmt-dev libinih-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopencv-core-dev libopencv-imgproc-dev
  xvfb xauth x11-utils libxcb1-dev ccache
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
