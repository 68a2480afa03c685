#!/usr/bin/env bash
# Not a test: how long a chain of pharmacies takes with --jobs 1 and --jobs 4, and what the chain
# itself costs per pharmacy against single runs of the program, on the local Firebird server.
#
# Usage: bench/chain/chain_bench.sh [--cli PROGRAM] [--pharmacies N] [--rounds N] [--period YYYY-MM]
#   --cli         the program (default: build/bin/export-kredora-cli of this tree)
#   --pharmacies  list length (default 40): the same demo database under that many names
#   --rounds      runs of each kind; the median is printed (default 3)
#   --period      the month exported (default 2026-10, inside the demo data)
# Builds the demo database in /tmp/kredora-chain-bench on its first run. The SYSDBA password is
# FB_SYSDBA_PASSWORD (default: the shipped test password).
set -euo pipefail

top="$(cd "$(dirname "$0")/../.." && pwd)"
cli="$top/build/bin/export-kredora-cli"
pharmacies=40
rounds=3
period=2026-10
while [[ $# -gt 0 ]]; do
    case "$1" in
        --cli) cli="$2"; shift 2 ;;
        --pharmacies) pharmacies="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        --period) period="$2"; shift 2 ;;
        *) sed -n '2,12p' "$0" >&2; exit 2 ;;
    esac
done

work=/tmp/kredora-chain-bench
database="$work/db"
export ISC_USER=SYSDBA
export ISC_PASSWORD="${FB_SYSDBA_PASSWORD:-quillbone}"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home"  # no registry store of the user

mkdir -p "$work/home"
if [[ ! -f "$database/Medikon2.gdb" ]]; then
    echo "building the demo database in $database ..." >&2
    "$top/scripts/build-database.sh" "$database" --demo >/dev/null
fi
list="$work/pharmacies.list"
: >"$list"
for ((n = 1; n <= pharmacies; n++)); do
    printf 'pharmacy-%02d localhost %s\n' "$n" "$database" >>"$list"
done

now_ms() { date +%s%3N; }

# Milliseconds of one chain run with the given number of jobs, into a fresh folder.
chain_ms() {
    local jobs="$1" out="$work/out-chain"
    rm -rf "$out"
    local start; start=$(now_ms)
    "$cli" --chain "$list" --output "$out" --period "$period" --jobs "$jobs" >"$work/summary.txt" 2>"$work/stderr.txt" \
        || { echo "the chain failed, see $work/summary.txt and $work/stderr.txt" >&2; exit 1; }
    echo $(($(now_ms) - start))
}

# Milliseconds of the same exports as single runs, one after the other, as a shell loop runs them.
singles_ms() {
    local out="$work/out-single"
    rm -rf "$out"
    local start; start=$(now_ms)
    while read -r name host folder; do
        mkdir -p "$out/$name/reports"
        "$cli" --period "$period" --host "$host" --database-folder "$folder" \
            --deliveries-file "$out/$name/Import_Deliveries.txt" --sales-file "$out/$name/Import_Sales.txt" \
            --report "$out/$name/reports/$period.json" >"$out/$name/reports/$period.log" 2>&1 </dev/null \
            || { echo "a single run of $name failed" >&2; exit 1; }
    done <"$list"
    echo $(($(now_ms) - start))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

chain_ms 4 >/dev/null  # warms the server's cache and the program's pages
single=(); jobs1=(); jobs4=()
for ((r = 1; r <= rounds; r++)); do
    single+=("$(singles_ms)")
    jobs1+=("$(chain_ms 1)")
    jobs4+=("$(chain_ms 4)")
done
s=$(median "${single[@]}"); j1=$(median "${jobs1[@]}"); j4=$(median "${jobs4[@]}")
lines=$(tail -1 "$work/summary.txt")

echo "chain of $pharmacies pharmacies, $period, $(nproc) cores, median of $rounds rounds ($lines)"
awk -v s="$s" -v j1="$j1" -v j4="$j4" -v n="$pharmacies" 'BEGIN {
    printf "  single runs one after another   %8.2f s   %6.1f ms per pharmacy\n", s / 1000, s / n
    printf "  --chain --jobs 1                %8.2f s   %6.1f ms per pharmacy\n", j1 / 1000, j1 / n
    printf "  --chain --jobs 4                %8.2f s   %6.1f ms per pharmacy\n", j4 / 1000, j4 / n
    printf "  jobs 1 / jobs 4                 %8.2f\n", j1 / j4
    printf "  chain overhead per pharmacy     %8.1f ms  (jobs 1 - single runs, divided by %d)\n", (j1 - s) / n, n
}'
echo "  rounds (ms): single ${single[*]}; jobs 1 ${jobs1[*]}; jobs 4 ${jobs4[*]}"
