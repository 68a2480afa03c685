#!/usr/bin/env bash
# Not a test: the exporter and isql-fb over a shaped link (shaped_link.py: a bandwidth cap per
# direction and a one-way delay), each with Firebird's wire compression off and on. Prints, per
# link, the median time of each and the bytes the server sent, and the ratios the goals name.
#
# Usage: bench/link/link_bench.sh [--rounds N] [--period YYYY-MM] [--links "MBIT:DELAY_MS ..."]
#   --rounds  runs of each kind per link; the median is printed (default 3)
#   --period  the month exported (default 2025-03, inside the generated year)
#   --links   links as Mbit/s per direction and one-way delay in ms (default "10:10 100:1":
#             10 Mbit/s with a 20 ms round trip, 100 Mbit/s with 2 ms)
# Needs build/bin/export-kredora-cli and build/bin/link_statements (cmake --build build --target
# export-kredora-cli link_statements), python3 and isql-fb. Builds a database with a generated
# year (about 30,000 import lines a month) in /tmp/kredora-link-bench on its first run. The
# SYSDBA password is FB_SYSDBA_PASSWORD (default: the shipped test password).
set -euo pipefail

top="$(cd "$(dirname "$0")/../.." && pwd)"
cli="$top/build/bin/export-kredora-cli"
statements="$top/build/bin/link_statements"
proxy="$top/bench/link/shaped_link.py"
rounds=3
period=2025-03
links="10:10 100:1"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --period) period="$2"; shift 2 ;;
        --links) links="$2"; shift 2 ;;
        *) sed -n '2,14p' "$0" >&2; exit 2 ;;
    esac
done
for program in "$cli" "$statements"; do
    [[ -x "$program" ]] || { echo "link_bench: build $program first" >&2; exit 1; }
done

work=/tmp/kredora-link-bench
database="$work/db"
export ISC_USER=SYSDBA
export ISC_PASSWORD="${FB_SYSDBA_PASSWORD:-quillbone}"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home"  # no registry store of the user
mkdir -p "$work/home"
if [[ ! -f "$database/Medikon2.gdb" ]]; then
    echo "building the database with a generated year in $database ..." >&2
    "$top/scripts/build-database.sh" "$database" --large 300000 60000 >/dev/null
fi

proxy_pid=""
cleanup() { [[ -z "$proxy_pid" ]] || kill "$proxy_pid" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# isql-fb takes WireCompression only from firebird.conf: a root folder of its own, the client's
# files linked, with the setting added.
fb_root=""
for candidate in /usr/lib/*/firebird/3.0; do [[ -f "$candidate/firebird.msg" ]] && fb_root="$candidate"; done
[[ -n "$fb_root" ]] || { echo "link_bench: the Firebird client's root folder is not found" >&2; exit 1; }
compressed_root="$work/fbroot-compressed"
rm -rf "$compressed_root"
mkdir -p "$compressed_root"
for entry in "$fb_root"/*; do
    [[ "$(basename "$entry")" == firebird.conf ]] || ln -s "$entry" "$compressed_root/"
done
{ cat "$fb_root/firebird.conf"; echo "WireCompression = true"; } >"$compressed_root/firebird.conf"

year="${period%-*}"
month="${period#*-}"
first="01.$month.$year"
last="$(date -d "$year-$month-01 +1 month -1 day" +%d.%m.%Y)"
"$statements" "$first" "$last" >"$work/statements.sql"

now_ms() { date +%s%3N; }
port=3061

start_link() {
    local mbit="$1" delay="$2"
    rm -f "$work/stats.json"
    python3 "$proxy" --listen "$port" --target 127.0.0.1:3050 --mbit "$mbit" --delay-ms "$delay" \
        --stats "$work/stats.json" >"$work/proxy.out" 2>"$work/proxy.err" &
    proxy_pid=$!
    for _ in $(seq 200); do grep -q ready "$work/proxy.out" 2>/dev/null && return; sleep 0.05; done
    echo "link_bench: the link did not start: $(cat "$work/proxy.err")" >&2
    exit 1
}

stop_link() {
    kill "$proxy_pid"
    wait "$proxy_pid" || true
    proxy_pid=""
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["fromServer"])' "$work/stats.json"
}

# "MILLISECONDS BYTES_FROM_SERVER" of one run of a command over the link, or directly when MBIT is "-".
measure() {
    local mbit="$1" delay="$2"
    shift 2
    local host="127.0.0.1/$port"
    [[ "$mbit" != - ]] || host=localhost
    [[ "$mbit" == - ]] || start_link "$mbit" "$delay"
    local start; start=$(now_ms)
    "$@" "$host" >"$work/run.out" 2>&1 || { echo "link_bench: a run failed: $*" >&2; cat "$work/run.out" >&2; exit 1; }
    local ms=$(($(now_ms) - start))
    local bytes=0
    [[ "$mbit" == - ]] || bytes="$(stop_link)"
    echo "$ms $bytes"
}

exporter() {
    local mode="$1" out="$2" host="$3"
    mkdir -p "$out"
    "$cli" --period "$period" --host "$host" --database-folder "$database" --wire-compression "$mode" \
        --deliveries-file "$out/Import_Deliveries.txt" --sales-file "$out/Import_Sales.txt" --report "$out/report.json"
}

isql() {
    local mode="$1" host="$2"
    if [[ "$mode" == on ]]; then
        FIREBIRD="$compressed_root" isql-fb -q -b -ch WIN1251 -i "$work/statements.sql" "$host:$database/Medikon2.gdb" >/dev/null
    else
        isql-fb -q -b -ch WIN1251 -i "$work/statements.sql" "$host:$database/Medikon2.gdb" >/dev/null
    fi
}

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }
megabytes() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1e6 }'; }

# Warms the server's cache, checks the month's size and that the files do not depend on the link.
measure - - exporter off "$work/out-direct" >/dev/null
lines=$(cat "$work/out-direct/Import_Deliveries.txt" "$work/out-direct/Import_Sales.txt" | wc -l)
bytes=$(cat "$work/out-direct/Import_Deliveries.txt" "$work/out-direct/Import_Sales.txt" | wc -c)
echo "month $period: $lines lines, $(megabytes "$bytes") MB in the two files; medians of $rounds rounds"
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start (other work slows the exporter's own part)"

declare -A ms bytes_from
run_kind() {
    local key="$1" mbit="$2" delay="$3"
    shift 3
    local times=() amounts=()
    for ((r = 1; r <= rounds; r++)); do
        read -r t b < <(measure "$mbit" "$delay" "$@")
        times+=("$t")
        amounts+=("$b")
    done
    ms[$key]=$(median "${times[@]}")
    bytes_from[$key]=$(median "${amounts[@]}")
}

run_kind direct-auto - - exporter auto "$work/out-direct-auto"
run_kind direct-off - - exporter off "$work/out-direct-off"
printf '\n%-30s %10s\n' "direct, 127.0.0.1" "exporter"
printf '%-30s %9ss\n' "  auto (= off here)" "$(seconds "${ms[direct-auto]}")"
printf '%-30s %9ss   auto/off %s\n' "  off" "$(seconds "${ms[direct-off]}")" "$(ratio "${ms[direct-auto]}" "${ms[direct-off]}")"

for link in $links; do
    mbit="${link%%:*}"
    delay="${link#*:}"
    for mode in off on; do
        run_kind "exporter-$mode" "$mbit" "$delay" exporter "$mode" "$work/out-$mbit-$mode"
        cmp -s "$work/out-direct/Import_Sales.txt" "$work/out-$mbit-$mode/Import_Sales.txt" &&
            cmp -s "$work/out-direct/Import_Deliveries.txt" "$work/out-$mbit-$mode/Import_Deliveries.txt" ||
            { echo "link_bench: the files over the link ($mbit Mbit/s, $mode) differ from the direct ones" >&2; exit 1; }
        grep -q "\"wireCompressed\": $([[ $mode == on ]] && echo true || echo false)" "$work/out-$mbit-$mode/report.json" ||
            { echo "link_bench: the server did not compress as asked ($mode)" >&2; exit 1; }
        run_kind "isql-$mode" "$mbit" "$delay" isql "$mode"
    done
    printf '\n%s Mbit/s each way, %s ms round trip\n' "$mbit" "$(awk -v d="$delay" 'BEGIN { print 2 * d }')"
    printf '  %-28s %10s %20s\n' "" "time" "bytes from server"
    for kind in exporter-off exporter-on isql-off isql-on; do
        printf '  %-28s %9ss %17s MB\n' "${kind/-/, compression }" "$(seconds "${ms[$kind]}")" "$(megabytes "${bytes_from[$kind]}")"
    done
    printf '  exporter on/off time %s (goal <= 0.55 on 10 Mbit/s), bytes %s (goal <= 0.3)\n' \
        "$(ratio "${ms[exporter-on]}" "${ms[exporter-off]}")" "$(ratio "${bytes_from[exporter-on]}" "${bytes_from[exporter-off]}")"
    printf '  exporter on / isql-fb on time %s (goal <= 0.8 on 10 Mbit/s)\n' "$(ratio "${ms[exporter-on]}" "${ms[isql-on]}")"
done
