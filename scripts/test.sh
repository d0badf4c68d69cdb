#!/usr/bin/env bash
# Runs every test: a normal build, an AddressSanitizer + UndefinedBehaviorSanitizer build,
# a ThreadSanitizer build of the tests labelled "threads", and the 32-bit layout check of the records.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh --tests

jobs="$(nproc)"
run_ctest() { # <build-dir> [ctest options...]
  local dir="$1"; shift
  (cd "$dir" && ctest --output-on-failure --timeout 300 -j "$jobs" "$@")
}

# One X server for the whole run, for the tests labelled "x11" only: every other test runs without
# a display, as a host without one would. -displayfd makes the server pick a free display and say
# which, so parallel runs cannot collide. -noreset: otherwise the server resets whenever its last
# client leaves, and an x11 test that connects at that moment is refused.
xvfb_pid=""
# Qt's runtime folder: where XDG_RUNTIME_DIR is unset, Qt makes /tmp/runtime-<user> and leaves it behind.
# The run has one of its own (mktemp -d makes it 0700), removed at the end. A test's child that runs as
# another user is given a temporary folder of its own for it, or finds this one not its own: Qt then
# says so and makes none.
runtime_dir="$(mktemp -d)"
export XDG_RUNTIME_DIR="$runtime_dir"
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$runtime_dir"' EXIT
display_file="$(mktemp)"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
x11_display=":$(head -n1 "$display_file")"
rm -f "$display_file"
run_suite() { # <build-dir>: the tests without a display, then the x11 tests on the X server
  (unset DISPLAY WAYLAND_DISPLAY; run_ctest "$1" -LE x11)
  DISPLAY="$x11_display" run_ctest "$1" -L x11 --no-tests=ignore
}

echo "== 32-bit layout of the TWAIN records"
if [ -f tests/twain/records_layout_check.cpp ]; then
  g++ -m32 -std=c++17 -fsyntax-only -I"$root" tests/twain/records_layout_check.cpp
  echo "32-bit layout check passed"
fi

echo "== normal build"
bash scripts/build.sh build
run_suite build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash scripts/build.sh build-asan -DQV_SANITIZE=address -DQV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan

echo "== ThreadSanitizer build (threading tests)"
bash scripts/build.sh build-tsan -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF
# Debian's Qt is not built with ThreadSanitizer: its own locks are suppressed, nothing of ours.
# The threads tests run without a display here: Qt's X11 plugin and the GL library under it report
# races of their own that no suppression of ours should hide.
(unset DISPLAY WAYLAND_DISPLAY
 TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/qt5-tsan.supp" \
   run_ctest build-tsan -L threads -LE x11 --no-tests=ignore)
