#!/usr/bin/env bash
# Runs every test: a normal build, an AddressSanitizer + UndefinedBehaviorSanitizer build,
# a ThreadSanitizer build of the tests labelled "threads", and the 32-bit layout check of the records.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

jobs="$(nproc)"
run_ctest() { # <build-dir> [ctest options...]
  local dir="$1"; shift
  (cd "$dir" && ctest --output-on-failure --timeout 300 -j "$jobs" "$@")
}

echo "== 32-bit layout of the TWAIN records"
if [ -f tests/twain/records_layout_check.cpp ]; then
  g++ -m32 -std=c++17 -fsyntax-only -I"$root" tests/twain/records_layout_check.cpp
  echo "32-bit layout check passed"
fi

echo "== normal build"
bash scripts/build.sh build
run_ctest build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash scripts/build.sh build-asan -DQV_SANITIZE=address -DQV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan

echo "== ThreadSanitizer build (threading tests)"
bash scripts/build.sh build-tsan -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF
# Debian's Qt is not built with ThreadSanitizer: its own locks are suppressed, nothing of ours.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/qt5-tsan.supp" run_ctest build-tsan -L threads --no-tests=ignore
