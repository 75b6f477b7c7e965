#!/usr/bin/env bash
# Says why each test skipped in the last ctest run of a build folder: ctest itself shows only
# "Skipped". Prints one line a skipped test, with the reason the test gave (GoogleTest's GTEST_SKIP
# message), and nothing when no test skipped.
#   scripts/skip-reasons.sh <build folder>
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
# Each test's record in the log: "n/m Test: <name>", its output (where GoogleTest writes
# "<file>:<line>: Skipped", the reason, then "[  SKIPPED ] <name>"), and for a test that skipped,
# "Skip regular expression found in output".
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); why = ""; reading = 0; next }
  reading && /^\[  SKIPPED \] / { reading = 0; next }
  reading { why = why (why == "" ? "" : " ") $0; next }
  /^[^ ].*:[0-9]+: Skipped$/ { reading = 1; next }
  /^Skip regular expression found in output/ { print "Skipped " name ": " (why == "" ? "(it gave no reason)" : why) }
' "$log"
