#!/usr/bin/env bash
# The thread check: builds the tests with ThreadSanitizer in build/tsan, runs them, and lists
# every report whose two sides are both in this repository's code. Qt, D-Bus, GLib, the sound
# libraries and the C++ runtime come without the sanitizer, so their locks and reference counts
# are invisible to it and every hand-over inside them (posted events, the D-Bus and sound
# threads, an exception passed between threads) shows up as a race on their own memory: those
# are left out.
# Exits with 1 when a report is listed. Not part of test.sh: it takes long and needs the
# Debian packages that test.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS='-fsanitize=thread -g -O1' \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build/tsan -j "$jobs"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Timing tests may fail at the sanitizer's slowness; the reports are what this check is about.
# The BlueZ backend's tests take their D-Bus daemon from a wrapper that starts it beside the test
# process (tests/support/private-bus.sh): a process that forks while its threads run loses, under
# the sanitizer, the order that their locks make.
TSAN_OPTIONS="halt_on_error=0 exitcode=0 report_signal_unsafe=0 log_path=$logs/report" \
  QT_QPA_PLATFORM=offscreen ctest --test-dir build/tsan -j "$jobs" >/dev/null || true

# A side is theirs when its first frame past the sanitizer's own and past inlined library headers
# lies in one of those libraries; a report is listed when neither of its sides is.
found=$(cat "$logs"/report.* 2>/dev/null | awk '
  /^WARNING: ThreadSanitizer:/ { inside = 1; sides = 0; theirs = 0; text = "" }
  inside { text = text $0 "\n" }
  inside && /^  (Read|Write|Atomic|Previous|Mutex M[0-9]+ acquired|Cycle)/ { sides++; open = 1; next }
  inside && open && /^    #[0-9]+ / {
    if ($0 ~ /libsanitizer/ || $0 ~ / \/usr\/include\//) next
    if ($0 ~ /\((libQt6|libdbus|libglib|libgio|libgobject|libpulse|libasound|libgst|libffmpeg|libav|libsw|libxcb|libX|libEGL|libGL|libfontconfig|libfreetype|libstdc\+\+)/) theirs = 1
    open = 0
  }
  inside && /^ *$/ { open = 0 }
  inside && /^SUMMARY:/ { if (sides > 0 && !theirs) printf "%s\n", text; inside = 0 }')
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "tsan-check: reports with both sides in our code (above)" >&2
  exit 1
fi
echo "tsan-check: no report with both sides in our code"
