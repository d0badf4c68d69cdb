#!/usr/bin/env bash
# The main job: installs what is missing, builds what it runs, lays out an application folder with the
# simulated sensor SDK and the processing bridge, and takes one image through DS_Entry:
# demo/image-001.bmp, an 8-bit grey BMP of a simulated intra-oral exposure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
# The data source, the simulated SDK, the bridge and twain-acquire only: scripts/test.sh builds the tests
# and the benchmarks in the same tree.
bash scripts/build.sh build -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF

demo="$root/demo"
mkdir -p "$demo/appdata/quorvik_twain"
cp -a build/apptree/. "$demo/appdata/quorvik_twain/"
rm -f "$demo/image-001.bmp"

# A file name, not the folder: in a folder the program would number on after earlier images, and it
# never replaces a file, so the old image goes first.
build/bin/twain-acquire --source build/quorviktwain.ds --appdata "$demo/appdata" \
  --mechanism native --depth 8 --count 1 --output "$demo/image-001.bmp"
echo "Open $demo/image-001.bmp with any image viewer (for example: xdg-open demo/image-001.bmp)."
