#!/usr/bin/env bash
# The main job: installs what is missing, builds, lays out an application folder with the
# simulated sensor SDK and the processing bridge, and runs twain-acquire through DS_Entry.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DQV_BUILD_BENCH=OFF

demo="$root/demo"
mkdir -p "$demo/appdata/quorvik_twain"
cp -a build/apptree/. "$demo/appdata/quorvik_twain/"

build/bin/twain-acquire --source build/quorviktwain.ds --appdata "$demo/appdata" --identity
