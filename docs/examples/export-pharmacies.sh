#!/usr/bin/env bash
# Exports the databases of several pharmacies, each into a folder of its own, and keeps the
# report of every run.
#
# Usage: export-pharmacies.sh LIST OUTPUT_FOLDER [PERIOD]
#   LIST           one pharmacy a line: NAME HOST DATABASE_FOLDER (the folder may hold blanks);
#                  blank lines and lines starting with # are skipped
#   OUTPUT_FOLDER  gets OUTPUT_FOLDER/NAME/Import_Deliveries.txt, .../Import_Sales.txt and
#                  .../reports/PERIOD-STARTED.json for every run
#   PERIOD         YYYY-MM, last-month (default) or this-month
#
# The database user and password come from ISC_USER and ISC_PASSWORD when they are set, else
# from the registry store. EXPORT_KREDORA_CLI names the program (default: export-kredora-cli
# on the PATH). Exit status: 0 when every pharmacy was exported, 1 when any failed (each
# failure is named on standard error and told in its report), 2 for wrong arguments.
set -uo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: $0 LIST OUTPUT_FOLDER [YYYY-MM|last-month|this-month]" >&2
    exit 2
fi
list="$1"
output="$2"
period="${3:-last-month}"
cli="${EXPORT_KREDORA_CLI:-export-kredora-cli}"
if [[ ! -r "$list" ]]; then
    echo "$0: cannot read the list $list" >&2
    exit 2
fi

failed=0
while read -r name host folder || [[ -n "${name:-}" ]]; do
    [[ -z "${name:-}" || "$name" == \#* ]] && continue
    if [[ -z "${host:-}" || -z "${folder:-}" ]]; then
        echo "$0: $name: the line needs NAME HOST DATABASE_FOLDER" >&2
        failed=1
        continue
    fi
    target="$output/$name"
    mkdir -p "$target/reports"
    report="$target/reports/$period-$(date -u +%Y%m%dT%H%M%SZ).json"
    "$cli" --period "$period" --host "$host" --database-folder "$folder" \
        --deliveries-file "$target/Import_Deliveries.txt" --sales-file "$target/Import_Sales.txt" \
        --report "$report" >"$target/last-run.txt" 2>&1 </dev/null
    status=$?
    if [[ $status -ne 0 ]]; then
        echo "$0: $name: the export ended with status $status (see $report)" >&2
        failed=1
    fi
done <"$list"
exit "$failed"
