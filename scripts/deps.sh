#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
#   scripts/deps.sh           what the build and the program need (./run.sh)
#   scripts/deps.sh --tests   and what only the tests need (./test.sh)
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev qt6-multimedia-dev   # Widgets, Core, DBus, Charts, Multimedia
  libqt6opengl6-dev                                # Qt Charts' CMake package needs Qt6OpenGL
  libqt6gui6                                       # Qt's Gui with the X11 (xcb) window platform plugin
  libgl-dev                                        # Qt's Gui module asks for the OpenGL headers
  fonts-roboto fonts-dejavu-core                   # the toast's Roboto and a fallback
  espeak-ng lame                                   # the build speaks the prompts into mp3 files
  libqt6multimedia6                                # Qt's FFmpeg media backend (decodes mp3)
  libpulse0                                        # reaches the sound server: PulseAudio or PipeWire
)

# Only the tests need these.
TEST_PACKAGES=(
  googletest libgtest-dev                          # the unit and window tests
  dbus-daemon                                      # private bus for the BlueZ backend test
)

# A package is installed when its status ends in "installed", whatever is wanted of it: held
# ("hold ok installed") or even marked for removal ("deinstall ok installed") it is still there;
# "config-files", "half-installed" or "unpacked" are not. One line per architecture installed.
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null) || return 1
  grep -q ' installed$' <<<"$status"
}

# The sound test plays through a PulseAudio of its own with a null output. Where the sound server
# is PipeWire's PulseAudio service, PulseAudio is not installed beside it: both would then be
# started at login, and PipeWire's service declares a conflict with PulseAudio's. The sound test
# skips itself there (README, "Spoken prompts"). ./run.sh installs no sound server either way.
if ! installed pipewire-pulse; then
  TEST_PACKAGES+=(pulseaudio)
fi

case "${1:-}" in
  "") ;;
  --tests) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done

# Says why the missing packages cannot be installed from this account, and what to do instead.
cannot_install() {
  echo "deps.sh: $1" >&2
  echo "deps.sh: $2" >&2
  echo "deps.sh: the missing packages: ${missing[*]}" >&2
  echo "deps.sh: (as root: apt-get install ${missing[*]})" >&2
  exit 1
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      cannot_install "installing packages needs root or sudo, and neither is available here." \
        "Ask whoever administers this machine to install the missing packages."
    fi
    # sudo is asked once, here, before apt-get: it asks for the password at most this once (apt-get's
    # two runs below find it kept), and when it will not run anything, that is said as it is rather
    # than as a failed apt-get. sudo's own message comes first, and tells which it was; its texts
    # follow the account's language, so only whether it ran counts, and whether there was a
    # terminal to ask in. Without one, that is all deps.sh knows: sudo -v refuses an account that
    # may not use sudo at once, terminal or not, as it refuses for want of a terminal.
    if ! sudo -n true 2>/dev/null && ! sudo -v; then
      if (: </dev/tty) 2>/dev/null; then
        cannot_install "sudo refused (see its message above: this account may not use sudo here, or the password was wrong); apt-get did not run." \
          "Without the right to use sudo, ask whoever administers this machine to install the missing packages."
      fi
      cannot_install "sudo did not run (see its message above): it needs a terminal to ask for the password, and deps.sh was started without one, or this account may not use sudo here; apt-get did not run." \
        "Run it again from a terminal, or, without the right to use sudo, ask whoever administers this machine to install the missing packages."
    fi
    SUDO="sudo"
  fi
  if ! $SUDO apt-get update -qq; then
    echo "deps.sh: 'apt-get update' failed; cannot install: ${missing[*]}" >&2
    exit 1
  fi
  # sudo resets the environment, so the variable is set on its far side, through env.
  if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "deps.sh: 'apt-get install' failed for: ${missing[*]}" >&2
    exit 1
  fi
  # apt-get can return 0 and still leave a package out (held, or a name it silently skipped).
  still=()
  for p in "${missing[@]}"; do
    installed "$p" || still+=("$p")
  done
  if [ ${#still[@]} -gt 0 ]; then
    echo "deps.sh: still not installed after apt-get: ${still[*]}" >&2
    exit 1
  fi
fi
