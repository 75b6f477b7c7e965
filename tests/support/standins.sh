# Stand-ins for the system commands that scripts/deps.sh runs: id, sudo, apt-get and dpkg-query.
# The tests of deps.sh source this file and call `write_standins <folder>`, then run deps.sh with
# that folder first on PATH. Each stand-in does, for every form that deps.sh uses, what the real
# command does (Debian 12's: sudo 1.9, apt 2.6), messages included, whoever runs the test: an
# account that is not root gets from them what it gets from the real commands, and so does root.
# A form they do not know fails, naming the stand-in, so that a new one in deps.sh is seen.
# They take what a case wants from these variables (sudo keeps them across its reset of the
# environment, as the real one keeps the machine's own state):
#   STANDIN_UID        the account that deps.sh runs as: 0 (root) or 1000 (guest)
#   STANDIN_SUDO       what sudo does for that account: "nopasswd" runs anything at once;
#                      "password" asks for the password (on the terminal, which it needs) and
#                      keeps it; "wrong" asks for it three times and is given a wrong one;
#                      "refused" is sudo for an account missing from the sudoers file
#   STANDIN_SUDO_KEPT  a file that is there while sudo keeps the password it was given
#   STANDIN_STATUS     dpkg's status: lines "name want state" (the last line of a name counts,
#                      "*" stands for every name not listed); apt-get adds what it installs
#   STANDIN_LOG        where each of sudo's runs ("sudo ARGS"), each password asked for
#                      ("password asked") and each of apt-get's runs are written: "apt-get ARGS
#                      (DEBIAN_FRONTEND=...)" where apt-get ran as root, "refused: apt-get ARGS"
#                      where it refused an account that is not root

write_standins() {
  local bin=$1
  mkdir -p "$bin"
  unset STANDIN_EUID  # only sudo's stand-in sets it, for what it runs as root

  # id -u (and -un): the account of the case, or root for a command that sudo runs.
  cat >"$bin/id" <<'STANDIN'
#!/bin/sh
uid=${STANDIN_EUID:-$STANDIN_UID}
case "$*" in
  -u) echo "$uid" ;;
  -un | -nu | "-u -n" | "-n -u") if [ "$uid" = 0 ]; then echo root; else echo guest; fi ;;
  *) echo "stand-in id: a form it does not know: id $*" >&2; exit 2 ;;
esac
STANDIN

  # sudo [-n] -v, sudo [-n] COMMAND ARGS. The command runs as root, in an environment reset as
  # sudo resets it: a variable given in front of sudo does not reach the command (PATH is kept,
  # where sudo would set its own, so that the stand-ins stay first on it). With -v, an
  # account missing from the sudoers file is refused at once, without a password asked for and
  # without a terminal; a command is refused to it only after the password.
  cat >"$bin/sudo" <<'STANDIN'
#!/bin/bash
echo "sudo $*" >>"$STANDIN_LOG"
noninteractive=0 validate=0
while [ $# -gt 0 ]; do
  case $1 in
    -n) noninteractive=1 ;;
    -v) validate=1 ;;
    -nv | -vn) noninteractive=1 validate=1 ;;
    -*) echo "stand-in sudo: an option it does not know: $1" >&2; exit 1 ;;
    *) break ;;
  esac
  shift
done
if [ $validate = 0 ] && [ $# -eq 0 ]; then echo "usage: sudo -v | sudo command" >&2; exit 1; fi
if [ $validate = 1 ] && [ $# -gt 0 ]; then echo "stand-in sudo: -v with a command" >&2; exit 1; fi
user=guest
if [ "$STANDIN_UID" = 0 ]; then user=root; fi
# The password: needed unless the account needs none or sudo keeps the one it was given.
ask() {
  if [ $noninteractive = 1 ]; then echo "sudo: a password is required" >&2; exit 1; fi
  if ! (: </dev/tty) 2>/dev/null; then
    echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2
    echo "sudo: a password is required" >&2
    exit 1
  fi
  echo "password asked" >>"$STANDIN_LOG"
}
if [ "$STANDIN_UID" != 0 ]; then
  case $STANDIN_SUDO in
    nopasswd) ;;
    refused)
      if [ $validate = 1 ]; then echo "Sorry, user $user may not run sudo on tps-machine." >&2; exit 1; fi
      ask
      echo "$user is not in the sudoers file." >&2
      exit 1 ;;
    password | wrong)
      if [ ! -e "$STANDIN_SUDO_KEPT" ]; then
        ask
        if [ "$STANDIN_SUDO" = wrong ]; then
          printf 'Sorry, try again.\nSorry, try again.\nsudo: 3 incorrect password attempts\n' >&2
          exit 1
        fi
        touch "$STANDIN_SUDO_KEPT"
      fi ;;
    *) echo "stand-in sudo: STANDIN_SUDO is '$STANDIN_SUDO'" >&2; exit 1 ;;
  esac
fi
if [ $validate = 1 ]; then exit 0; fi
kept=()
while IFS= read -r -d '' var; do
  case $var in PATH=* | TERM=* | LANG=* | LANGUAGE=* | LC_*=* | STANDIN_*=*) kept+=("$var") ;; esac
done < <(env -0)
exec env -i "${kept[@]}" HOME=/root USER=root LOGNAME=root SUDO_USER=$user STANDIN_EUID=0 "$@"
STANDIN

  # dpkg-query -W -f='${Status}\n' NAME: the status of NAME in $STANDIN_STATUS; a name it has no
  # line for (nor "*") is one dpkg never knew.
  cat >"$bin/dpkg-query" <<'STANDIN'
#!/bin/sh
if [ $# -ne 3 ] || [ "$1" != -W ] || [ "$2" != '-f=${Status}\n' ]; then
  echo "stand-in dpkg-query: a form it does not know: dpkg-query $*" >&2
  exit 2
fi
exec awk -v n="$3" '$1 == n { named = $0 } $1 == "*" { other = $0 }
  END { line = named != "" ? named : other
        if (line == "") { print "dpkg-query: no packages found matching " n > "/dev/stderr"; exit 1 }
        split(line, field, " "); printf "%s ok %s\n", field[2], field[3] }' "$STANDIN_STATUS"
STANDIN

  # apt-get [OPTIONS] update | install NAMES: as root it installs the names that are not
  # installed (a held package that is installed stays as it is); for any other account it
  # refuses, as apt-get does, with its messages and its exit code 100.
  cat >"$bin/apt-get" <<'STANDIN'
#!/bin/sh
operation=
names=
skip=0
for arg; do
  if [ $skip = 1 ]; then skip=0; continue; fi
  case $arg in
    -o | -c | -t) skip=1 ;;
    -*) ;;
    *) if [ -z "$operation" ]; then operation=$arg; else names="$names $arg"; fi ;;
  esac
done
case $operation in
  update | install) ;;
  *) echo "E: Invalid operation $operation" >&2; exit 100 ;;
esac
if [ "$(id -u)" != 0 ]; then
  echo "refused: apt-get $*" >>"$STANDIN_LOG"
  if [ "$operation" = update ]; then
    echo "E: Could not open lock file /var/lib/apt/lists/lock - open (13: Permission denied)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  else
    echo "E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), are you root?" >&2
  fi
  exit 100
fi
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND-})" >>"$STANDIN_LOG"
for name in $names; do
  dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q ' installed$' ||
    echo "$name install installed" >>"$STANDIN_STATUS"
done
STANDIN

  chmod +x "$bin/id" "$bin/sudo" "$bin/dpkg-query" "$bin/apt-get"
}
