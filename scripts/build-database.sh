#!/usr/bin/env bash
# Builds a pharmacy database FOLDER/Medikon2.gdb on the project's own Firebird server
# (scripts/firebird-server.sh; FIREBIRD or KREDORA_FB_ROOT names the instance).
# Usage: scripts/build-database.sh FOLDER [--demo] [--large SALE_ITEM_ROWS DELIVERY_ITEM_ROWS]
#   --demo   adds the demo data (September to December 2026)
#   --large  adds a generated data set of the given size over the year 2025
# An existing FOLDER/Medikon2.gdb is replaced; a FOLDER whose path is not UTF-8 is refused (2).
# The SYSDBA password comes from FB_SYSDBA_PASSWORD (default quillbone); it is passed to the
# tools through the environment.
set -euo pipefail

usage() { echo "usage: $0 FOLDER [--demo] [--large SALE_ITEM_ROWS DELIVERY_ITEM_ROWS]" >&2; exit 2; }

top="$(cd "$(dirname "$0")/.." && pwd)"
db_dir="$top/db"
[[ $# -ge 1 ]] || usage
folder="$1"; shift
demo=0; sale_rows=0; delivery_rows=0; large=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --demo) demo=1; shift ;;
        --large)
            [[ $# -ge 3 && "$2" =~ ^[0-9]+$ && "$3" =~ ^[0-9]+$ ]] || usage
            large=1; sale_rows="$2"; delivery_rows="$3"; shift 3 ;;
        *) usage ;;
    esac
done

# The server takes the database's path as UTF-8: with other bytes in it (a folder named in
# Windows-1251) it creates the file elsewhere or fails half way. Refused before anything exists.
case "$folder" in
    /*) full_path="$folder" ;;
    *) full_path="$PWD/$folder" ;;
esac
if ! printf '%s' "$full_path" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    printf '%s: the folder %q is not a UTF-8 name: the database server cannot take its path; name the folder in UTF-8\n' \
        "$(basename "$0")" "$full_path" >&2
    exit 2
fi

. "$top/scripts/firebird-instance.sh"
fb_use_instance
export ISC_USER=SYSDBA
export ISC_PASSWORD="${FB_SYSDBA_PASSWORD:-quillbone}"
ISQL="${ISQL:-isql-fb}"

mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
chmod 0777 "$folder" 2>/dev/null || true
database="$folder/Medikon2.gdb"
rm -f "$database"

run_isql() {
    # -b stops at the first error and gives a non-zero exit status.
    local output
    if ! output="$("$ISQL" -q -b -m "$@" 2>&1)"; then
        echo "$output" >&2
        echo "Building $database failed" >&2
        exit 1
    fi
}

run_script() {
    run_isql -ch UTF8 -i "$1" "127.0.0.1:$database"
}

# The path goes into an SQL string literal: double its quotes.
quoted_database="${database//\'/\'\'}"
printf "CREATE DATABASE '127.0.0.1:%s' PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1251;\n" "$quoted_database" |
    run_isql
# A database that is rebuilt at will needs no synchronous writes.
gfix -write async "127.0.0.1:$database"

run_script "$db_dir/schema.sql"
run_script "$db_dir/procedures.sql"
run_script "$db_dir/version.sql"
if [[ $demo == 1 ]]; then
    run_script "$db_dir/demo-data.sql"
fi
if [[ $large == 1 ]]; then
    run_script "$db_dir/generate.sql"
    echo "EXECUTE PROCEDURE SP_GENERATE_DATA($sale_rows, $delivery_rows, 2025); COMMIT;" |
        run_isql -ch UTF8 "127.0.0.1:$database"
fi
echo "$database"
