#!/usr/bin/env bash
# scripts/deps.sh from an account that is not root installs through sudo: sudo is asked once
# (the password at most once), then apt-get runs as root, through sudo, with DEBIAN_FRONTEND
# reaching it past sudo's reset of the environment. Where sudo will not run, because the account
# may not use it, the password was wrong, or it needs a terminal to ask for the password and there
# is none, sudo's own message reaches the user, deps.sh says after it why and what to do instead
# (from a terminal, or the packages to ask an administrator for), and apt-get never runs. From
# root, deps.sh installs without sudo. deps.sh runs against the stand-ins of
# tests/support/standins.sh (id, sudo, dpkg-query, apt-get: apt-get refuses any account but
# root, as the real one does), whoever runs this test, on a pseudo-terminal of script(1) or,
# without one, in a session of its own that has no terminal.
#   deps_sudo_test.sh <scripts folder>
set -euo pipefail
scripts=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# shellcheck source-path=SCRIPTDIR source=support/standins.sh
. "$(dirname "$0")/support/standins.sh"
write_standins "$dir/bin"

failed=0
# The account | what sudo does for it ("kept": "password", given already) | a terminal |
# deps.sh succeeds | times the password is asked for | what sudo says (a fixed text) | what
# deps.sh says after it (an extended regular expression). Where deps.sh succeeds, apt-get has
# installed what was missing, as root; where it fails, apt-get never ran.
cases=(
  "guest | refused  | yes | no  | 0 | Sorry, user guest may not run sudo on tps-machine. | sudo refused \(see its message above: this account may not use sudo here, or the password was wrong\); apt-get did not run"
  "guest | wrong    | yes | no  | 1 | sudo: 3 incorrect password attempts | sudo refused \(see its message above: this account may not use sudo here, or the password was wrong\); apt-get did not run"
  "guest | refused  | no  | no  | 0 | Sorry, user guest may not run sudo on tps-machine. | sudo did not run \(see its message above\): it needs a terminal to ask for the password, and deps.sh was started without one, or this account may not use sudo here; apt-get did not run"
  "guest | password | no  | no  | 0 | sudo: a terminal is required to read the password | sudo did not run \(see its message above\): it needs a terminal to ask for the password, and deps.sh was started without one, or this account may not use sudo here; apt-get did not run"
  "guest | password | yes | yes | 1 | |"
  "guest | kept     | no  | yes | 0 | |"
  "guest | kept     | yes | yes | 0 | |"
  "guest | nopasswd | no  | yes | 0 | |"
  "root  | refused  | no  | yes | 0 | |"
)
trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }
for case in "${cases[@]}"; do
  IFS='|' read -r account mode terminal succeeds asked sudo_says says <<<"$case"
  account=$(trim "$account") mode=$(trim "$mode") terminal=$(trim "$terminal") succeeds=$(trim "$succeeds")
  asked=$(trim "$asked") sudo_says=$(trim "$sudo_says") says=$(trim "$says")
  name="$account, sudo $mode, $([ "$terminal" = yes ] && echo "from a terminal" || echo "without a terminal")"
  : >"$dir/log"
  : >"$dir/status"
  rm -f "$dir/kept"
  if [ "$mode" = kept ]; then touch "$dir/kept"; mode=password; fi
  uid=1000
  if [ "$account" = root ]; then uid=0; fi
  export STANDIN_UID=$uid STANDIN_SUDO=$mode STANDIN_SUDO_KEPT=$dir/kept STANDIN_STATUS=$dir/status STANDIN_LOG=$dir/log
  status=0
  if [ "$terminal" = yes ]; then
    output=$(PATH="$dir/bin:$PATH" script -qec "$(printf %q "$scripts/deps.sh")" /dev/null </dev/null 2>&1) || status=$?
    output=$(tr -d '\r' <<<"$output")
  else
    output=$(PATH="$dir/bin:$PATH" setsid -w "$scripts/deps.sh" </dev/null 2>&1) || status=$?
  fi
  problems=()
  fail() { problems+=("$1"); }
  if [ "$succeeds" = yes ] && [ $status -ne 0 ]; then fail "deps.sh fails"; fi
  if [ "$succeeds" = no ] && [ $status -eq 0 ]; then fail "deps.sh succeeds"; fi
  n=$(grep -c '^password asked$' "$dir/log" || true)
  [ "$n" = "$asked" ] || fail "the password is asked for $n times, not $asked"
  if [ "$account" = root ] && grep -q '^sudo ' "$dir/log"; then fail "root runs sudo"; fi
  if grep -q '^refused: apt-get' "$dir/log"; then fail "apt-get runs without root, which it refuses"; fi
  if [ "$succeeds" = yes ]; then
    grep -q '^apt-get update ' "$dir/log" || fail "apt-get update does not run as root"
    grep -q '^apt-get install .*cmake' "$dir/log" || fail "apt-get install does not install cmake as root"
    if grep '^apt-get install ' "$dir/log" | grep -vq '(DEBIAN_FRONTEND=noninteractive)$'; then
      fail "apt-get install runs without DEBIAN_FRONTEND=noninteractive"
    fi
    grep -qx 'cmake install installed' "$dir/status" || fail "cmake is not installed"
  elif grep -q 'apt-get ' "$dir/log"; then
    fail "apt-get runs"
  fi
  if [ -n "$sudo_says" ]; then
    line=$(grep -nF -- "$sudo_says" <<<"$output" | head -1 | cut -d: -f1) || true
    first=$(grep -n '^deps.sh: ' <<<"$output" | head -1 | cut -d: -f1) || true
    if [ -z "$line" ]; then
      fail "sudo's own message does not reach the user: $sudo_says"
    elif [ -n "$first" ] && [ "$line" -gt "$first" ]; then
      fail "sudo's message comes after deps.sh's"
    fi
  fi
  if [ -n "$says" ]; then
    grep -Eq -- "^deps.sh: $says" <<<"$output" || fail "deps.sh does not say: $says"
    grep -q "ask whoever administers this machine to install" <<<"$output" || fail "deps.sh does not say whom to ask"
    grep -q "^deps.sh: the missing packages: cmake ninja-build " <<<"$output" || fail "deps.sh does not list the packages"
    if grep -q "'apt-get .*' failed" <<<"$output"; then fail "deps.sh blames apt-get, which never ran"; fi
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    line="FAIL: $name: ${problems[0]}"
    for problem in "${problems[@]:1}"; do line+="; $problem"; done
    echo "$line"
    sed 's/^/    /' <<<"$output"
    sed 's/^/    log: /' "$dir/log"
    failed=1
  fi
done
exit $failed
