#!/usr/bin/env bash
# Runs a command beside a D-Bus daemon of its own that allows everything: the BlueZ backend's
# tests put their stand-in bluetoothd on it. The daemon is started here, not by the test process
# (a process that forks while its threads run loses the order of their locks under
# ThreadSanitizer); its address is in TPS_TEST_BUS_ADDRESS, and it ends with the command.
set -euo pipefail
daemon=$(command -v dbus-daemon) || { echo "dbus-daemon was not found on PATH (install the dbus-daemon package)" >&2; exit 1; }
dir=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
# The daemon forks into the background and prints its address and its process id first.
{ read -r address && read -r pid; } < <("$daemon" --config-file="$dir/bus.conf" --fork --print-address=1 --print-pid=1)
if [ -z "${address:-}" ] || [ -z "${pid:-}" ]; then
  echo "dbus-daemon printed no address" >&2
  exit 1
fi
TPS_TEST_BUS_ADDRESS=$address "$@"
