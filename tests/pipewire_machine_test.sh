#!/usr/bin/env bash
# scripts/deps.sh takes a package as installed whatever is wanted of it (held, even marked for
# removal), and on a machine whose sound server is PipeWire's PulseAudio service (pipewire-pulse)
# it does not install PulseAudio beside it for the tests; the sound test then skips playing, and
# after a ctest run scripts/skip-reasons.sh (which ./test.sh runs) says why, giving each skipped
# test its own reason once. deps.sh runs against the stand-ins of tests/support/standins.sh (id,
# sudo, dpkg-query, apt-get), whoever runs this test, once as root and once from an account that
# is not root, with sudo that needs no password; the test program runs with a PATH that has a
# stand-in pipewire-pulse and no pulseaudio.
#   pipewire_machine_test.sh <scripts folder> <test program> <ctest>
set -euo pipefail
scripts=$1
program=$2
ctest=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/pipewire" "$dir/ctest"
# shellcheck source-path=SCRIPTDIR source=support/standins.sh
. "$(dirname "$0")/support/standins.sh"
write_standins "$dir/bin"
printf '#!/bin/sh\nexit 1\n' >"$dir/pipewire/pipewire-pulse"
chmod +x "$dir/pipewire/pipewire-pulse"

failed=0
# What dpkg-query reports (lines "name want state", split by ";"; "*" for every package not
# named) | a package | whether deps.sh --tests asks apt-get to install it. Every run succeeds.
cases=(
  "* unknown not-installed                                      | pulseaudio | yes"
  "* unknown not-installed; pipewire-pulse install installed    | pulseaudio | no"
  "* unknown not-installed; pipewire-pulse hold installed       | pulseaudio | no"
  "* unknown not-installed; pipewire-pulse deinstall installed  | pulseaudio | no"
  "* unknown not-installed; pipewire-pulse deinstall config-files | pulseaudio | yes"
  "* install installed; cmake hold installed                    | cmake      | no"
  "* install installed; cmake deinstall installed               | cmake      | no"
  "* install installed; cmake install half-installed            | cmake      | yes"
  "* install installed; cmake install unpacked                  | cmake      | yes"
  "* install installed; cmake deinstall config-files            | cmake      | yes"
)
for account in root guest; do
  uid=1000
  if [ $account = root ]; then uid=0; fi
  for case in "${cases[@]}"; do
    IFS='|' read -r status package expected <<<"$case"
    set -f  # the fields lose their padding, and "*" stays as it is
    status=$(echo $status) package=$(echo $package) expected=$(echo $expected)
    set +f
    sed 's/ *; */\n/g' <<<"$status" >"$dir/status"
    : >"$dir/log"
    if ! output=$(STANDIN_UID=$uid STANDIN_SUDO=nopasswd STANDIN_SUDO_KEPT="$dir/kept" STANDIN_STATUS="$dir/status" \
      STANDIN_LOG="$dir/log" PATH="$dir/bin:$PATH" "$scripts/deps.sh" --tests 2>&1); then
      echo "FAIL: as $account, with $status, deps.sh --tests fails:"
      echo "$output"
      sed 's/^/log: /' "$dir/log"
      failed=1
    fi
    asked=no
    grep '^apt-get install ' "$dir/log" | grep -qw -- "$package" && asked=yes
    if [ "$asked" != "$expected" ]; then
      echo "FAIL: as $account, with $status, deps.sh --tests asks for $package: $asked, not $expected"
      failed=1
    fi
  done
done

# The sound test, run by ctest beside a stand-in pipewire-pulse and no pulseaudio, skips, and
# skip-reasons.sh says why. A second test after it skips for a reason of its own, given on two
# lines as GoogleTest writes it: each of the two is named once, with its own reason alone.
test=RealMediaPlayer.PlaysAGeneratedPromptToItsEnd
other=Radio.FindsThePairedConverter
cat >"$dir/skipping" <<'STUB'
#!/bin/sh
echo "[ RUN      ] $1"
echo "$0:12: Skipped"
echo "No converter is paired with this machine:"
echo "pair one to run this test."
echo "[  SKIPPED ] $1 (0 ms)"
STUB
chmod +x "$dir/skipping"
cat >"$dir/ctest/CTestTestfile.cmake" <<CTEST
add_test($test "$program" "--gtest_filter=$test")
set_tests_properties($test PROPERTIES ENVIRONMENT "PATH=$dir/pipewire;QT_QPA_PLATFORM=offscreen"
                     SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test($other "$dir/skipping" "$other")
set_tests_properties($other PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
CTEST
run=$("$ctest" --test-dir "$dir/ctest" 2>&1) || true
reasons=$("$scripts/skip-reasons.sh" "$dir/ctest")
if ! grep -q "Skipped" <<<"$run" || ! grep -q "^Skipped $test: .*pipewire-pulse" <<<"$reasons"; then
  echo "FAIL: without pulseaudio beside pipewire-pulse, the sound test does not skip saying why:"
  echo "$run"
  echo "skip-reasons.sh: $reasons"
  failed=1
fi
expected="Skipped $other: No converter is paired with this machine: pair one to run this test."
if [ "$(wc -l <<<"$reasons")" -ne 2 ] || [ "$(grep -c "^Skipped $other: " <<<"$reasons")" -ne 1 ] ||
  [ "$(grep "^Skipped $other: " <<<"$reasons")" != "$expected" ] || grep -q "^Skipped $test: .*converter" <<<"$reasons"; then
  echo "FAIL: of two skipped tests, skip-reasons.sh does not give each its own reason once:"
  echo "$reasons"
  echo "(expected one line for $test, and: $expected)"
  failed=1
fi
exit $failed
