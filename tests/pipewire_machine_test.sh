#!/usr/bin/env bash
# On a machine whose sound server is PipeWire's PulseAudio service (pipewire-pulse), scripts/deps.sh
# does not install PulseAudio beside it for the tests, and the sound test then skips playing and
# says why; on any other machine deps.sh installs PulseAudio. deps.sh runs against stand-ins for
# dpkg-query and apt-get that install nothing; the test program runs with a PATH that has a
# stand-in pipewire-pulse and no pulseaudio.
#   pipewire_machine_test.sh <scripts/deps.sh> <test program>
set -euo pipefail
deps=$1
program=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin" "$dir/pipewire"

# dpkg-query -W -f=... NAME: installed when NAME is listed in $STUB_INSTALLED.
cat >"$dir/bin/dpkg-query" <<'EOF'
#!/bin/sh
for name; do :; done
grep -qx "$name" "$STUB_INSTALLED" || exit 1
printf 'install ok installed'
EOF
# apt-get: logs what it is asked, and an install lists the packages as installed.
cat >"$dir/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$STUB_LOG"
[ "$1" = update ] && exit 0
for arg; do
  case $arg in -*|install) ;; *) echo "$arg" >>"$STUB_INSTALLED" ;; esac
done
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$dir/bin/sudo"
printf '#!/bin/sh\nexit 1\n' >"$dir/pipewire/pipewire-pulse"
chmod +x "$dir/bin/"* "$dir/pipewire/pipewire-pulse"

failed=0
# Runs deps.sh --tests with what is installed in $1; prints what it asked apt-get to install.
asked() {
  printf '%s' "$1" >"$dir/installed"
  : >"$dir/log"
  STUB_INSTALLED="$dir/installed" STUB_LOG="$dir/log" PATH="$dir/bin:$PATH" "$deps" --tests >/dev/null
  grep '^install ' "$dir/log" || true
}

if asked $'pipewire-pulse\n' | grep -qw pulseaudio; then
  echo "FAIL: deps.sh --tests installs pulseaudio beside pipewire-pulse"
  failed=1
fi
if ! asked '' | grep -qw pulseaudio; then
  echo "FAIL: deps.sh --tests does not install pulseaudio where pipewire-pulse is not installed"
  failed=1
fi

output=$(PATH="$dir/pipewire" QT_QPA_PLATFORM=offscreen "$program" \
  --gtest_filter=RealMediaPlayer.PlaysAGeneratedPromptToItsEnd 2>&1) || true
if ! grep -q '^\[  SKIPPED \] RealMediaPlayer.PlaysAGeneratedPromptToItsEnd' <<<"$output" ||
   ! grep -q 'pipewire-pulse' <<<"$output"; then
  echo "FAIL: without pulseaudio beside pipewire-pulse, the sound test does not skip saying why:"
  echo "$output"
  failed=1
fi
exit $failed
