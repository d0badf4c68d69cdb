#!/usr/bin/env bash
# Installs the Debian packages that the build and the main job need, skipping what is there; with
# --tests also those of the tests and the benchmarks.
set -euo pipefail

packages=(
  g++ cmake make pkg-config git
  qtbase5-dev libspdlog-dev libfmt-dev libinih-dev
  libopencv-core-dev libopencv-imgproc-dev libxcb1-dev libglib2.0-dev ccache
)
if [ "${1:-}" = "--tests" ]; then
  # The 32-bit layout check, the test and benchmark libraries, and the X server of the x11 tests.
  packages+=(g++-multilib libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils)
fi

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
