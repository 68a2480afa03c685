#!/usr/bin/env bash
# Starts, stops or checks the local Firebird 3 server used by the tests and the demo.
# The server runs directly under fbguard (no service manager) and listens on 127.0.0.1:3050.
# Usage: scripts/firebird-server.sh start|stop|status
set -euo pipefail

FB_USER=firebird
FB_SYSDBA_PASSWORD="${FB_SYSDBA_PASSWORD:-quillbone}"
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
CONF=/etc/firebird/3.0/firebird.conf
ISQL=/usr/bin/isql-fb
SVCMGR=/usr/bin/fbsvcmgr

as_firebird() { runuser -u "$FB_USER" -- "$@"; }

server_answers() {
    "$SVCMGR" 127.0.0.1:service_mgr -user SYSDBA -password "$FB_SYSDBA_PASSWORD" \
        -info_server_version >/dev/null 2>&1
}

server_running() { pgrep -x firebird >/dev/null 2>&1 || pgrep -x fbguard >/dev/null 2>&1; }

prepare_folders() {
    for d in /var/run/firebird3.0 /run/firebird3.0 /tmp/firebird /var/log/firebird; do
        mkdir -p "$d"
        chown "$FB_USER:$FB_USER" "$d"
        chmod 0770 "$d"
    done
    touch /var/log/firebird/firebird3.0.log
    chown "$FB_USER:$FB_USER" /var/log/firebird/firebird3.0.log
}

configure() {
    # Loopback only, full database access (tests create databases in their own folders).
    sed -i -E '/^\s*RemoteBindAddress\s*=/d; /^\s*DatabaseAccess\s*=/d' "$CONF"
    printf 'RemoteBindAddress = 127.0.0.1\nDatabaseAccess = Full\n' >> "$CONF"
}

set_sysdba_password() {
    # Embedded access to the security database; only while the server is down.
    echo "create or alter user SYSDBA password '$FB_SYSDBA_PASSWORD' using plugin Srp; commit;" |
        as_firebird "$ISQL" -q -user SYSDBA "$SECURITY_DB" >/dev/null
}

start() {
    if server_answers; then
        echo "Firebird server already running on 127.0.0.1:3050"
        return 0
    fi
    if server_running; then
        stop
    fi
    prepare_folders
    configure
    set_sysdba_password
    as_firebird setsid /usr/sbin/fbguard -forever </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 120); do
        if server_answers; then
            echo "Firebird server started on 127.0.0.1:3050"
            return 0
        fi
        sleep 0.5
    done
    echo "Firebird server did not answer within 60 seconds" >&2
    tail -n 20 /var/log/firebird/firebird3.0.log >&2 || true
    return 1
}

stop() {
    pkill -x fbguard 2>/dev/null || true
    pkill -x firebird 2>/dev/null || true
    for _ in $(seq 1 40); do
        server_running || { echo "Firebird server stopped"; return 0; }
        sleep 0.25
    done
    pkill -9 -x fbguard 2>/dev/null || true
    pkill -9 -x firebird 2>/dev/null || true
    echo "Firebird server killed"
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    status) if server_answers; then echo running; else echo stopped; exit 1; fi ;;
    *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
