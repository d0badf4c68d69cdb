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

# ---- One X server for the whole run, for the tests that show real windows (label x11) ----------
# Xvfb picks a free display number itself (-displayfd): parallel xvfb-run calls race for the same
# one, even with -a. -noreset: otherwise the server resets whenever its last client leaves, and a
# test that connects at that moment is refused. DISPLAY is set for the x11 tests only; every other
# test runs without one (offscreen where it needs Qt).
xvfb_pid=""
xvfb_display=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
trap stop_xvfb EXIT
start_xvfb() {
  local numberFile
  numberFile="$(mktemp)"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$numberFile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [ -s "$numberFile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  xvfb_display="$(tr -d '[:space:]' <"$numberFile")"
  rm -f "$numberFile"
  if [ -z "$xvfb_display" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  echo "Xvfb on display :$xvfb_display"
}
run_ctest_without_x() { # <build-dir> [ctest options...]: everything but the x11 tests
  local dir="$1"; shift
  (unset DISPLAY WAYLAND_DISPLAY; run_ctest "$dir" -LE x11 "$@")
}
run_ctest_x11() { # <build-dir> [ctest options...]: the x11 tests on the run's X server
  local dir="$1"; shift
  (unset WAYLAND_DISPLAY; export DISPLAY=":$xvfb_display"; run_ctest "$dir" -L x11 --no-tests=ignore "$@")
}
start_xvfb
# ---- end of the X server ------------------------------------------------------------------------

echo "== 32-bit layout of the TWAIN records"
if [ -f tests/twain/records_layout_check.cpp ]; then
  g++ -m32 -std=c++17 -fsyntax-only -I"$root" tests/twain/records_layout_check.cpp
  echo "32-bit layout check passed"
fi

echo "== normal build"
bash scripts/build.sh build
run_ctest_without_x build
run_ctest_x11 build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash scripts/build.sh build-asan -DQV_SANITIZE=address -DQV_BUILD_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest_without_x build-asan
run_ctest_x11 build-asan
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== ThreadSanitizer build (threading tests)"
bash scripts/build.sh build-tsan -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF
# Debian's Qt is not built with ThreadSanitizer: its own locks are suppressed, nothing of ours.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/qt5-tsan.supp" \
  run_ctest_without_x build-tsan -L threads --no-tests=ignore
