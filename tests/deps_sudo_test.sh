#!/usr/bin/env bash
# scripts/deps.sh from an account that is not root installs through sudo. Where sudo will not run
# apt-get, because the account may not use it or because it needs a terminal to ask for the
# password and there is none, deps.sh says so and what to do instead (from a terminal, or the
# packages to ask an administrator for), and apt-get never runs. Where sudo works, the password
# is asked for once and apt-get installs. deps.sh runs against stand-ins for id (an account that
# is not root), sudo, dpkg-query and apt-get, on a pseudo-terminal of script(1) or, without one,
# in a session of its own that has no terminal.
#   deps_sudo_test.sh <scripts folder>
set -euo pipefail
scripts=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"

printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000\n' >"$dir/bin/id"
# dpkg-query -W -f=... NAME: installed when the stand-in apt-get has installed it.
cat >"$dir/bin/dpkg-query" <<'STUB'
#!/bin/sh
for name; do :; done
if grep -qx -- "$name" "$STUB_INSTALLED"; then echo "install ok installed"; else echo "unknown ok not-installed"; fi
STUB
cat >"$dir/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_LOG"
[ "$1" = update ] && exit 0
for arg; do
  case $arg in -*|install) ;; *) echo "$arg" >>"$STUB_INSTALLED" ;; esac
done
STUB
# sudo as $STUB_SUDO has it: "nopasswd" runs anything at once; "password" asks for the password
# (on the terminal, which it needs) and keeps it, then runs; "refused" asks for it too, then
# refuses the account, as sudo does with an account missing from the sudoers file. Its messages
# are sudo's own.
cat >"$dir/bin/sudo" <<'STUB'
#!/bin/bash
noninteractive=0
[ "$1" = -n ] && { noninteractive=1; shift; }
if [ "$STUB_SUDO" != nopasswd ] && [ ! -e "$STUB_KEPT" ]; then
  if [ $noninteractive = 1 ]; then echo "sudo: a password is required" >&2; exit 1; fi
  if ! (: </dev/tty) 2>/dev/null; then
    echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2
    exit 1
  fi
  echo "password asked" >>"$STUB_LOG"
  if [ "$STUB_SUDO" = refused ]; then echo "guest is not in the sudoers file.  This incident will be reported." >&2; exit 1; fi
  touch "$STUB_KEPT"
fi
[ "$1" = -v ] && exit 0
exec "$@"
STUB
chmod +x "$dir/bin/"*

failed=0
# sudo's stand-in | a terminal | deps.sh succeeds | the password asked for | apt-get runs | what deps.sh
# says after sudo's message (an extended regular expression; nothing where it succeeds).
cases=(
  "refused  | yes | no  | 1 | no  | sudo refused .*this account may not use sudo.*apt-get did not run"
  "refused  | no  | no  | 0 | no  | sudo needs a terminal to ask for the password.*apt-get did not run"
  "password | no  | no  | 0 | no  | sudo needs a terminal to ask for the password.*apt-get did not run"
  "password | yes | yes | 1 | yes |"
  "nopasswd | no  | yes | 0 | yes |"
)
for case in "${cases[@]}"; do
  IFS='|' read -r mode terminal succeeds asked runs says <<<"$case"
  mode=$(echo $mode) terminal=$(echo $terminal) succeeds=$(echo $succeeds) asked=$(echo $asked) runs=$(echo $runs)
  says=$(sed 's/^ *//; s/ *$//' <<<"$says")
  name="sudo $mode, $([ "$terminal" = yes ] && echo "from a terminal" || echo "without a terminal")"
  : >"$dir/log"
  : >"$dir/installed"
  rm -f "$dir/kept"
  export STUB_SUDO=$mode STUB_LOG=$dir/log STUB_INSTALLED=$dir/installed STUB_KEPT=$dir/kept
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
  ran=no
  grep -q '^apt-get ' "$dir/log" && ran=yes
  [ "$ran" = "$runs" ] || fail "apt-get runs: $ran, not $runs"
  if [ "$runs" = yes ] && ! grep -q '^apt-get install .*cmake' "$dir/log"; then fail "apt-get installs no cmake"; fi
  if [ -n "$says" ]; then
    grep -Eq -- "^deps.sh: $says" <<<"$output" || fail "deps.sh does not say: $says"
    grep -q "ask whoever administers this machine to install" <<<"$output" || fail "deps.sh does not say whom to ask"
    grep -q "^deps.sh: the missing packages: cmake ninja-build " <<<"$output" || fail "deps.sh does not list the packages"
    if grep -q "'apt-get update' failed" <<<"$output"; then fail "deps.sh blames apt-get, which never ran"; fi
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    printf 'FAIL: %s: %s\n' "$name" "$(IFS=';'; echo "${problems[*]}" | sed 's/;/; /g')"
    sed 's/^/    /' <<<"$output"
    failed=1
  fi
done
exit $failed
