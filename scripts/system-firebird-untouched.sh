#!/usr/bin/env bash
# Checks that a run of the project's scripts left the system's own Firebird server as it was: its
# configuration files byte for byte, and every server process that ran before still running.
# A pharmacy's real server may run on the computer where the demo or the tests are tried.
# Usage: scripts/system-firebird-untouched.sh snapshot FILE | verify FILE
set -euo pipefail

CONFIG_FOLDER=/etc/firebird

# Server processes of the system: the package's binaries, started without one of our roots.
system_server_pids() {
    local pid exe
    for pid in $(pgrep -x firebird || true) $(pgrep -x fbguard || true); do
        exe="$(readlink "/proc/$pid/exe" 2>/dev/null || true)"
        case "$exe" in /usr/sbin/firebird | /usr/sbin/fbguard) ;; *) continue ;; esac
        # An instance of the project's scripts: its root names it in its process id file.
        local root
        root="$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^FIREBIRD=//p')"
        if [ -n "$root" ] && [ "$(cat "$root/server.pid" 2>/dev/null)" = "$pid" ]; then
            continue
        fi
        echo "process $pid $exe"
    done
}

snapshot() {
    {
        if [ -d "$CONFIG_FOLDER" ]; then
            find "$CONFIG_FOLDER" -type f -print0 | sort -z | xargs -0 -r sha256sum
        fi
        system_server_pids
    } >"$1"
}

verify() {
    local before="$1" now
    now="$(mktemp)"
    snapshot "$now"
    local missing
    # Every configuration checksum and every earlier server process must still be there.
    missing="$(grep -vxF -f "$now" "$before" || true)"
    rm -f "$now"
    if [ -n "$missing" ]; then
        echo "system-firebird-untouched.sh: the system's Firebird server was changed during the run:" >&2
        echo "$missing" >&2
        return 1
    fi
    echo "The system's Firebird server and its configuration are as they were"
}

case "${1:-}" in
    snapshot) snapshot "$2" ;;
    verify) verify "$2" ;;
    *) echo "usage: $0 snapshot FILE | verify FILE" >&2; exit 2 ;;
esac
