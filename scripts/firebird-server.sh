#!/usr/bin/env bash
# Starts, stops or checks a Firebird 3 server of the project's own, for the demo and the tests.
#
# The instance lives in a root folder of its own (KREDORA_FB_ROOT, default
# /var/tmp/export-kredora-firebird): its own firebird.conf, security database, lock and
# temporary folders, log and process id file. It listens on 127.0.0.1 only, on its own port
# (KREDORA_FB_PORT, default 3057; "auto" takes the first free port from 3057 on). It is started
# and stopped by its own process id. A Firebird server of the system (a pharmacy's real one may
# run on this computer, on 3050) is never stopped, reconfigured or given another password.
#
# Clients reach the instance either by naming its port ("127.0.0.1/3057:/path/db.gdb") or by
# FIREBIRD=ROOT in their environment: the client library then takes the root's firebird.conf,
# whose RemoteServicePort makes the instance's port the default. `env` prints that line.
#
# Usage: scripts/firebird-server.sh start|stop [must-run]|status|env|port
# Runs as root (the server itself runs as the user "firebird" of Debian's package).
set -euo pipefail

. "$(dirname "$0")/firebird-instance.sh"

ROOT="$(fb_instance_root)"
PORT_WANTED="${KREDORA_FB_PORT:-3057}"
PASSWORD="$(fb_instance_password)"
FB_USER=firebird
PACKAGE_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
# The security database is made afresh from the package's script: it holds the instance's SYSDBA
# alone, nothing of the system server's users.
SECURITY_SCRIPT=/usr/share/firebird/3.0/security.sql
SERVER=/usr/sbin/firebird
# The package's server writes its log to a fixed path; the instance's own log is bound over it
# in a mount namespace of the instance's own, so the system's log never gets a line of ours.
SYSTEM_LOG=/var/log/firebird/firebird3.0.log

say() { echo "firebird-server.sh: $*"; }
fail() { echo "firebird-server.sh: $*" >&2; exit 1; }

pid_file() { echo "$ROOT/server.pid"; }
port_file() { echo "$ROOT/port"; }

# The process id of the instance when it runs: the recorded process is our server binary and its
# environment names our root (a recycled process id never counts).
running_pid() {
    local pid
    [ -r "$(pid_file)" ] || return 1
    pid="$(cat "$(pid_file)")"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$SERVER" ] || return 1
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "FIREBIRD=$ROOT" || return 1
    echo "$pid"
}

recorded_port() { cat "$(port_file)" 2>/dev/null; }

# The instance's own process listens on its port and answers a login with its password there.
answers() {
    local port="$1" pid="$2"
    ss -Hltnp "sport = :$port" 2>/dev/null | grep -q "pid=$pid," || return 1
    FIREBIRD="$ROOT" fbsvcmgr "127.0.0.1/$port:service_mgr" -user SYSDBA -password "$PASSWORD" \
        -info_server_version >/dev/null 2>&1
}

# A root folder that someone else could change (or a link to one) could lead the writes of this
# script, run as root, anywhere: such a root is refused.
check_root_is_safe() {
    [ ! -L "$ROOT" ] || fail "$ROOT is a symbolic link; remove it or set KREDORA_FB_ROOT to a folder of root's own"
    [ -e "$ROOT" ] || return 0
    [ -d "$ROOT" ] || fail "$ROOT is not a folder"
    local owner mode
    owner="$(stat -c %u "$ROOT")"
    mode="$(stat -c %a "$ROOT")"
    [ "$owner" = 0 ] || fail "$ROOT belongs to user $owner, not root; remove it or set KREDORA_FB_ROOT"
    (( (8#$mode & 8#022) == 0 )) || fail "$ROOT can be written by others (mode $mode); remove it or set KREDORA_FB_ROOT"
}

# Starts and stops of instances take turns: two at once would choose the same free port.
take_turns() {
    [ -z "${TURN_TAKEN:-}" ] || return 0
    TURN_TAKEN=1
    local lock=/run/lock/export-kredora-firebird.lock
    [ -d /run/lock ] || lock=/run/export-kredora-firebird.lock
    exec 9>>"$lock"
    flock 9
}

port_in_use() { ss -Hltn "sport = :$1" 2>/dev/null | grep -q .; }

choose_port() {
    if [ "$PORT_WANTED" != auto ]; then
        [[ "$PORT_WANTED" =~ ^[0-9]+$ ]] || fail "KREDORA_FB_PORT must be a port number or auto, not $PORT_WANTED"
        echo "$PORT_WANTED"
        return
    fi
    local port
    for port in $(seq 3057 3157); do
        port_in_use "$port" || { echo "$port"; return; }
    done
    fail "no free port between 3057 and 3157 on 127.0.0.1"
}

write_config() {
    local port="$1"
    cat >"$ROOT/firebird.conf" <<CONF
# The project's own Firebird instance (scripts/firebird-server.sh); written at every start.
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $ROOT/security/security3.fdb
DatabaseAccess = Full
UdfAccess = None
IpcName = export_kredora_$port
CONF
    : >"$ROOT/databases.conf"
}

prepare_root() {
    local port="$1"
    mkdir -p -m 0755 "$ROOT"
    local entry
    for entry in plugins UDF firebird.msg lib; do
        ln -sfn "$PACKAGE_ROOT/$entry" "$ROOT/$entry"
    done
    # The character sets' module is a copy: loaded through a link, the server finds it once and
    # then no longer knows it by its name, and every character set but the built-in ones is
    # "not installed".
    [ ! -L "$ROOT/intl" ] || rm "$ROOT/intl"
    mkdir -p "$ROOT/intl"
    cp "$PACKAGE_ROOT/intl/libfbintl.so" "$ROOT/intl/libfbintl.so.new"
    mv "$ROOT/intl/libfbintl.so.new" "$ROOT/intl/libfbintl.so"
    cp "$PACKAGE_ROOT/plugins.conf" "$ROOT/plugins.conf"
    [ ! -f "$PACKAGE_ROOT/intl/fbintl.conf" ] || cp "$PACKAGE_ROOT/intl/fbintl.conf" "$ROOT/fbintl.conf"
    write_config "$port"
    mkdir -p "$ROOT/lock" "$ROOT/tmp" "$ROOT/security"
    touch "$ROOT/firebird.log"
    chown "$FB_USER:$FB_USER" "$ROOT/lock" "$ROOT/tmp" "$ROOT/security" "$ROOT/firebird.log"
    chmod 0700 "$ROOT/lock" "$ROOT/tmp" "$ROOT/security"
    echo "$port" >"$(port_file)"
}

# A command as the server's user, with the instance's folders.
INSTANCE_USER=(setpriv --reuid="$FB_USER" --regid="$FB_USER" --init-groups
    env FIREBIRD="$ROOT" FIREBIRD_LOCK="$ROOT/lock" FIREBIRD_TMP="$ROOT/tmp")
as_instance_user() { "${INSTANCE_USER[@]}" "$@"; }

# Embedded access to the instance's security database, while the instance is down: made afresh
# when there is none, then the SYSDBA password set.
set_password() {
    local password_sql="create or alter user SYSDBA password '${PASSWORD//\'/\'\'}' using plugin Srp; commit;"
    if [ ! -f "$ROOT/security/security3.fdb" ]; then
        [ -r "$SECURITY_SCRIPT" ] || fail "$SECURITY_SCRIPT is missing: install firebird3.0-common"
        # Made in place: the users go into the security database that firebird.conf names.
        if ! printf "create database '%s';\ninput '%s';\n%s\n" "$ROOT/security/security3.fdb" "$SECURITY_SCRIPT" \
            "$password_sql" | (cd "$ROOT" && as_instance_user env ISC_USER=SYSDBA isql-fb -q -b) >/dev/null; then
            rm -f "$ROOT/security/security3.fdb"
            fail "the security database could not be made in $ROOT"
        fi
        return
    fi
    echo "$password_sql" | (cd "$ROOT" && as_instance_user isql-fb -q -user SYSDBA "$ROOT/security/security3.fdb") >/dev/null
}

# The process started becomes the server by exec, so its id is the one recorded.
launch() {
    local server=("${INSTANCE_USER[@]}" setsid "$SERVER")
    local namespace=()
    if [ -f "$SYSTEM_LOG" ] && unshare --mount --propagation private true 2>/dev/null; then
        # In its own mount namespace the server's fixed log path is the instance's own log.
        namespace=(unshare --mount --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
            sh "$ROOT/firebird.log" "$SYSTEM_LOG")
    else
        say "no mount namespace here: the server's log goes to $SYSTEM_LOG" >&2
    fi
    (cd / && exec "${namespace[@]}" "${server[@]}" </dev/null >>"$ROOT/server.out" 2>&1) &
    echo $! >"$(pid_file)"
}

start() {
    [ "$(id -u)" = 0 ] || fail "runs as root (the server runs as the user $FB_USER)"
    id "$FB_USER" >/dev/null 2>&1 || fail "no user $FB_USER: install firebird3.0-server (scripts/install-packages.sh)"
    check_root_is_safe
    take_turns
    local pid port
    if pid="$(running_pid)"; then
        port="$(recorded_port)"
        if answers "$port" "$pid"; then
            say "already running on 127.0.0.1:$port (root $ROOT, process $pid)"
            return 0
        fi
        say "process $pid of $ROOT does not answer on port $port; stopping it"
        stop
    fi
    port="$(choose_port)"
    port_in_use "$port" && fail "port $port on 127.0.0.1 is taken by another program; set KREDORA_FB_PORT"
    prepare_root "$port"
    set_password
    launch
    pid="$(cat "$(pid_file)")"
    local _
    for _ in $(seq 1 240); do
        if answers "$port" "$pid"; then
            # The launched process became the server by exec; its id is the recorded one.
            running_pid >/dev/null || fail "the server on port $port is not the process $pid that was started"
            say "started on 127.0.0.1:$port (root $ROOT, process $pid)"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
    done
    echo "firebird-server.sh: the server did not start on 127.0.0.1:$port" >&2
    tail -n 20 "$ROOT/server.out" "$ROOT/firebird.log" >&2 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    rm -f "$(pid_file)"
    return 1
}

# With "must-run": an instance that is no longer running is a failure (it died under its
# clients: the tests' server must live from the first test to the last).
stop() {
    take_turns
    local pid
    if ! pid="$(running_pid)"; then
        rm -f "$(pid_file)"
        if [ "${1:-}" = must-run ]; then
            echo "firebird-server.sh: the server of $ROOT is no longer running: it ended during its clients' work" >&2
            tail -n 20 "$ROOT/server.out" "$ROOT/firebird.log" >&2 2>/dev/null || true
            return 1
        fi
        say "not running (root $ROOT)"
        return 0
    fi
    kill -TERM "$pid"
    local _
    for _ in $(seq 1 80); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$(pid_file)"; say "stopped (process $pid)"; return 0; }
        sleep 0.25
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$(pid_file)"
    say "killed (process $pid did not end within 20 seconds)"
}

status() {
    local pid port
    if pid="$(running_pid)" && port="$(recorded_port)" && answers "$port" "$pid"; then
        echo "running on 127.0.0.1:$port (root $ROOT, process $pid)"
        return 0
    fi
    echo "stopped (root $ROOT)"
    return 1
}

case "${1:-}" in
    start) start ;;
    stop) stop "${2:-}" ;;
    status) status ;;
    env) echo "FIREBIRD=$ROOT" ;;
    port) recorded_port || fail "no port recorded in $ROOT" ;;
    *) echo "usage: $0 start|stop|status|env|port" >&2; exit 2 ;;
esac
