#!/usr/bin/env bash
# Runs a command beside a D-Bus daemon of its own that allows everything: the BlueZ backend's
# tests put their stand-in bluetoothd on it. The daemon is started here, not by the test process
# (a process that forks while its threads run loses the order of their locks under
# ThreadSanitizer); its address is in TPS_TEST_BUS_ADDRESS. The command takes this shell's place,
# and the daemon is killed as soon as it ends, however it ends (even killed by a test's timeout):
# nothing is left behind, the bus's socket being an abstract one.
set -euo pipefail
daemon=$(command -v dbus-daemon) || { echo "dbus-daemon was not found on PATH (install the dbus-daemon package)" >&2; exit 1; }
command -v setpriv >/dev/null || { echo "setpriv was not found on PATH (install the util-linux package)" >&2; exit 1; }
dir=$(mktemp -d)
cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:abstract=tps-test-bus-$$-$RANDOM</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
mkfifo "$dir/address"
# The daemon's parent is this process, which becomes the command: when it ends, the daemon gets a
# SIGKILL. The daemon prints its address once it listens (and has read its configuration).
setpriv --pdeathsig KILL "$daemon" --config-file="$dir/bus.conf" --nofork --print-address=3 3>"$dir/address" &
address=
read -r address <"$dir/address" || true
rm -rf "$dir"
if [ -z "$address" ]; then
  echo "dbus-daemon printed no address" >&2
  exit 1
fi
export TPS_TEST_BUS_ADDRESS=$address
exec "$@"
