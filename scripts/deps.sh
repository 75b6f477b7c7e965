#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev qt6-multimedia-dev   # Widgets, Core, DBus, Charts, Multimedia
  qt6-qpa-plugins                                  # the xcb window platform
  libgl-dev                                        # Qt's Gui module asks for the OpenGL headers
  googletest libgtest-dev                          # the unit and window tests
  dbus-daemon                                      # private bus for the BlueZ backend test
  fonts-roboto fonts-dejavu-core                   # the toast's Roboto and a fallback
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
