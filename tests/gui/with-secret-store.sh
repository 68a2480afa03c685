#!/bin/sh
# Runs a command on a session bus of its own with an unlocked gnome-keyring (the Secret
# Service) whose keyrings live in a scratch home: the user's own keyring is never touched.
# The keyring daemon ends with the bus when the command has ended.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home"
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- sh -c 'printf scratch | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
