#!/usr/bin/env bash
# Sets up everything on a fresh machine and runs the export tool on the demo database:
# packages, the project's own Firebird server (scripts/firebird-server.sh: 127.0.0.1:3057, root
# /var/tmp/export-kredora-firebird), the demo database, the build. With a display it starts the
# window program; without one it exports October 2026 with the command-line exporter.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
demo="${KREDORA_DEMO_DIR:-/var/tmp/export-kredora-demo}"

"$top/scripts/install-packages.sh"
"$top/scripts/firebird-server.sh" start
. "$top/scripts/firebird-instance.sh"
server_host="127.0.0.1/$("$top/scripts/firebird-server.sh" port)"
"$top/scripts/build.sh"
"$top/scripts/build-database.sh" "$demo/db" --demo >/dev/null
mkdir -p "$demo/out"

# The demo's own registry folder for the command-line exporter.
registry="$demo/registry"
mkdir -p "$registry"
write_options() {
    local file="$1/HKEY_LOCAL_MACHINE.reg"
    cat > "$file" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]
"DatabaseHostName"="$server_host"
"DatabaseFolder"="$demo/db"
"DeliveriesExportFileName"="$demo/out/Import_Deliveries.txt"
"SalesExportFileName"="$demo/out/Import_Sales.txt"
REG
    chmod 600 "$file"
}
write_options "$registry"

bin="${BUILD_DIR:-$top/build}/bin"
if [ -n "${DISPLAY:-}" ] && [ -x "$bin/export-kredora" ]; then
    # The window program reads the user's registry store; point it at the demo database
    # unless the user has settings of his own there.
    user_registry="${XDG_CONFIG_HOME:-$HOME/.config}/Orvanta/registry"
    if [ ! -f "$user_registry/HKEY_LOCAL_MACHINE.reg" ]; then
        mkdir -p "$user_registry"
        chmod 700 "$user_registry"
        write_options "$user_registry"
        echo "Settings written to $user_registry (demo database $demo/db)"
    else
        echo "Using the settings in $user_registry"
    fi
    exec "$bin/export-kredora"
fi

echo "No display: exporting October 2026 from the demo database with the command-line exporter"
"$bin/export-kredora-cli" --from 01.10.2026 --to 31.10.2026 --registry "$registry" --progress
echo "The files are in $demo/out:"
ls -l "$demo/out"
