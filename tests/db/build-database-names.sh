#!/usr/bin/env bash
# scripts/build-database.sh and the name of the database's folder: a name that is not UTF-8 (a
# folder named in Windows-1251) is refused with status 2 before anything is created, wherever in
# the path it stands; a UTF-8 name with letters of another script and a blank is built.
# Usage: build-database-names.sh SOURCE_DIR (FIREBIRD names the tests' server)
set -uo pipefail
script="$1/scripts/build-database.sh"
work="$(mktemp -d /tmp/kredora-build-names-XXXXXX)"
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

cp1251=$'\xc0\xef\xf2\xe5\xea\xe0'  # "Аптека" in Windows-1251
refused_cases=(
    "relative:$cp1251"
    "absolute:$work/$cp1251"
    "in a parent:$work/$cp1251/db"
)
for entry in "${refused_cases[@]}"; do
    what="${entry%%:*}"; folder="${entry#*:}"
    err="$(cd "$work" && bash "$script" "$folder" 2>&1 >/dev/null)"; status=$?
    [ "$status" = 2 ] || fail "$what: status $status, not 2: $err"
    case "$err" in
        *"is not a UTF-8 name"*) ;;
        *) fail "$what: the message does not say why: $err" ;;
    esac
    left="$(ls -A "$work")"
    [ -z "$left" ] || fail "$what: left behind in $work: $(printf '%q ' $left)"
done

out="$(cd "$work" && bash "$script" 'Аптека 1' 2>&1)"; status=$?
[ "$status" = 0 ] || fail "a UTF-8 name: status $status: $out"
[ "$out" = "$work/Аптека 1/Medikon2.gdb" ] || fail "a UTF-8 name: printed '$out'"
[ -s "$work/Аптека 1/Medikon2.gdb" ] || fail "a UTF-8 name: no database in its folder"
[ "$(ls -A "$work")" = "Аптека 1" ] || fail "a UTF-8 name: other files beside its folder: $(ls -A "$work")"
exit $failed
