#!/usr/bin/env bash
# Tests the Debian packages the way users get them: builds them from the existing build tree
# (build/ or $BUILD_DIR), checks them with lintian, installs the command-line package alone with
# apt-get (and checks that no GUI library came with it), exports the demo database with it and
# compares the files with the build tree's, then installs the window program's package,
# validates the desktop entry and the metainfo, starts the window program under Xvfb, and
# removes both packages again, checking that nothing of them is left in /usr.
# Runs as root; starts the project's own Firebird server (scripts/firebird-server.sh) when it is
# not running.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$top/build}" && pwd)"
package=export-kredora
cli_package=export-kredora-cli
packages=("$package" "$cli_package")
app_id=org.example.export_kredora
export DEBIAN_FRONTEND=noninteractive

step() { echo "== $*"; }
fail() { echo "package-test: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "run as root (apt-get install and remove)"
# The project's own server; stopped again at the end when this test started it.
own_server=""
"$top/scripts/firebird-server.sh" status >/dev/null || own_server=1
"$top/scripts/firebird-server.sh" start >/dev/null
. "$top/scripts/firebird-instance.sh"
server_host="127.0.0.1/$("$top/scripts/firebird-server.sh" port)"

work="$(mktemp -d /var/tmp/export-kredora-package-test.XXXXXX)"
chmod 755 "$work"
xvfb_pid=""
gui_pid=""
# Set from the first install on until the removal step has run: a failure in between (or a
# signal) purges both packages on the way out, so that no run leaves one installed.
installed=""
cleanup() {
    local status=$?
    [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    if [ -n "$installed" ]; then
        echo "package-test: the test failed with the packages installed; purging ${packages[*]}" >&2
        apt-get remove --purge -y -qq "${packages[@]}" >/dev/null 2>&1 ||
            echo "package-test: could not purge them; remove them with apt-get remove --purge ${packages[*]}" >&2
    fi
    rm -rf "$work"
    [ -z "$own_server" ] || "$top/scripts/firebird-server.sh" stop >/dev/null || true
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# An unprivileged user for the runs that must not write into /usr/bin.
user_id=65534
run_as_user() { setpriv --reuid="$user_id" --regid="$user_id" --clear-groups -- "$@"; }

# A registry store for the demo database; file names only when given.
write_registry() {
    local folder="$1" deliveries="${2:-}" sales="${3:-}"
    mkdir -p "$folder"
    {
        printf 'Windows Registry Editor Version 5.00\n\n'
        printf '[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n'
        printf '"DatabaseHostName"="%s"\n"DatabaseFolder"="%s"\n' "$server_host" "$work/db"
        [ -z "$deliveries" ] || printf '"DeliveriesExportFileName"="%s"\n' "$deliveries"
        [ -z "$sales" ] || printf '"SalesExportFileName"="%s"\n' "$sales"
    } > "$folder/HKEY_LOCAL_MACHINE.reg"
    chmod 600 "$folder/HKEY_LOCAL_MACHINE.reg"
}

# Width x height from a PNG's header.
png_size() {
    local bytes
    read -r -a bytes <<< "$(od -An -tu1 -j16 -N8 "$1")"
    echo "$(( (bytes[2] << 8) | bytes[3] ))x$(( (bytes[6] << 8) | bytes[7] ))"
}

export_october() {
    "$@" --from 01.10.2026 --to 31.10.2026 >/dev/null
}

same_files() {
    local expected="$1" actual="$2" name
    for name in Import_Deliveries.txt Import_Sales.txt; do
        [ -s "$expected/$name" ] || fail "the build tree wrote no $expected/$name"
        cmp "$expected/$name" "$actual/$name" || fail "$actual/$name differs from the build tree's"
    done
}

step "building the packages from $build"
mapfile -t debs < <(cd "$top" && BUILD_DIR="$build" bash scripts/package.sh | tail -n 2)
for i in 0 1; do
    case "${debs[$i]:-}" in /*) ;; *) debs[$i]="$top/${debs[$i]:-}" ;; esac
done
cli_deb="${debs[0]}"
deb="${debs[1]}"
[ "$(dpkg-deb -f "$cli_deb" Package 2>/dev/null)" = "$cli_package" ] || fail "scripts/package.sh made no $cli_package package ($cli_deb)"
[ "$(dpkg-deb -f "$deb" Package 2>/dev/null)" = "$package" ] || fail "scripts/package.sh made no $package package ($deb)"
version="$(dpkg-deb -f "$deb" Version)"
echo "$cli_deb"
echo "$deb"

step "lintian"
lintian --fail-on error --tag-display-limit 0 "$cli_deb" "$deb" 2>&1 ||
    fail "lintian reports errors"

step "installing the command-line package alone with apt-get"
for name in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
        apt-get remove --purge -y -qq "$name" >/dev/null
    fi
done
cp "$cli_deb" "$deb" "$work/"
installed=1
apt-get install -y -qq "$work/$(basename "$cli_deb")" >/dev/null
! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    fail "$package came with $cli_package"

step "no GUI library with the command-line package"
gui_libraries='^(libqt6gui6|libqt6widgets6|libqt6dbus6|libx11-6|libxcb1|libgl1|libegl1|libxkbcommon0)(:|$)'
# Every package that its dependencies pull in, followed down to the end.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $(dpkg-deb -f "$cli_deb" Depends | sed 's/([^)]*)//g; s/|/,/g; s/,/ /g') 2>/dev/null |
    sed -n 's/^\([^ <][^ ]*\)$/\1/p' | sort -u > "$work/cli-closure.list"
[ -s "$work/cli-closure.list" ] || fail "the dependencies of $cli_package cannot be followed"
if grep -E "$gui_libraries" "$work/cli-closure.list"; then fail "$cli_package depends on a GUI library"; fi
if ldd /usr/bin/export-kredora-cli | grep -E 'libQt6(Gui|Widgets)|libX11|libxcb|libGL'; then
    fail "export-kredora-cli links a GUI library"
fi
answer="$(/usr/bin/export-kredora-cli --version)" || fail "export-kredora-cli --version failed"
[ "$answer" = "export-kredora-cli $version" ] || fail "export-kredora-cli --version said '$answer'"

step "the timer's units and example list, as shipped"
examples="/usr/share/doc/$cli_package/examples"
for name in export-kredora-monthly.service export-kredora-monthly.timer pharmacies.list; do
    cmp "$examples/$name" "$top/docs/$( [ "$name" = pharmacies.list ] && echo examples || echo systemd )/$name" ||
        fail "$examples/$name is not the project's $name"
done
# Offline: no systemd needs to run (this one may be in a container without it as PID 1).
systemd-analyze verify "$examples/export-kredora-monthly.service" "$examples/export-kredora-monthly.timer" ||
    fail "systemd-analyze verify finds fault with the shipped units"
systemd-analyze security --offline=true --threshold=30 "$examples/export-kredora-monthly.service" \
    > "$work/security.txt" 2>&1 || fail "the shipped service is exposed above 3.0: $(tail -n 1 "$work/security.txt")"
tail -n 1 "$work/security.txt"

step "demo database"
"$top/scripts/build-database.sh" "$work/db" --demo >/dev/null

step "export of October 2026: installed program against the build tree"
mkdir -p "$work/out-build" "$work/out-installed"
write_registry "$work/registry-build" "$work/out-build/Import_Deliveries.txt" "$work/out-build/Import_Sales.txt"
write_registry "$work/registry-installed" "$work/out-installed/Import_Deliveries.txt" \
    "$work/out-installed/Import_Sales.txt"
export_october "$build/bin/export-kredora-cli" --registry "$work/registry-build"
export_october /usr/bin/export-kredora-cli --registry "$work/registry-installed"
same_files "$work/out-build" "$work/out-installed"

step "default output files of an installed program: the user's documents folder"
home="$work/home"
mkdir -p "$home/Documents"
write_registry "$home/registry"
before="$(cat "$home/registry/HKEY_LOCAL_MACHINE.reg")"
chown -R "$user_id:$user_id" "$home"
export_october run_as_user env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    /usr/bin/export-kredora-cli --registry "$home/registry"
same_files "$work/out-build" "$home/Documents"
[ "$(cat "$home/registry/HKEY_LOCAL_MACHINE.reg")" = "$before" ] || fail "the stored settings changed"
for name in Import_Deliveries.txt Import_Sales.txt; do
    [ ! -e "/usr/bin/$name" ] || fail "/usr/bin/$name was written"
done

step "default output files when root runs the installed program: not beside it in /usr/bin"
root_home="$work/root-home"
mkdir -p "$root_home/Documents"
write_registry "$root_home/registry"
export_october env HOME="$root_home" XDG_CONFIG_HOME="$root_home/.config" \
    /usr/bin/export-kredora-cli --registry "$root_home/registry"
for name in Import_Deliveries.txt Import_Sales.txt; do
    if [ -e "/usr/bin/$name" ]; then rm -f "/usr/bin/$name"; fail "root's run wrote /usr/bin/$name"; fi
done
same_files "$work/out-build" "$root_home/Documents"

step "installing both packages with apt-get"
apt-get install -y -qq "$work/$(basename "$deb")" >/dev/null
for name in "${packages[@]}"; do dpkg-query -L "$name"; done | sort -u > "$work/installed.list"
cat "$work/installed.list"

step "desktop entry, metainfo, icons, manual pages"
desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"
# AppStream takes screenshots as links only, and the program has no public place for one.
! grep -q '<image' "/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo links a screenshot image"
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
    icon="/usr/share/icons/hicolor/$size/apps/$app_id.png"
    [ -f "$icon" ] || fail "no icon $icon"
    [ "$(png_size "$icon")" = "$size" ] || fail "$icon is not a $size PNG"
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
for page in export-kredora export-kredora-cli; do
    [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
    if command -v man >/dev/null; then
        man -w "$page" >/dev/null || fail "man does not find $page(1)"
    fi
done

completion=/usr/share/bash-completion/completions/export-kredora-cli
[ -f "$completion" ] || fail "no bash completion $completion"
dpkg -S "$completion" 2>/dev/null | grep -q "^$cli_package:" || fail "$completion is not in $cli_package"
bash -c "source '$completion' && complete -p export-kredora-cli" >/dev/null ||
    fail "$completion does not complete export-kredora-cli"

step "installed programs"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
private="/usr/lib/$multiarch/$package"
for program in export-kredora export-kredora-cli; do
    answer="$("/usr/bin/$program" --version)" || fail "$program --version failed"
    [ "$answer" = "$program $version" ] || fail "$program --version said '$answer'"
    if "/usr/bin/$program" --version >/dev/full 2>/dev/null; then fail "$program --version >/dev/full ended with 0"; fi
    runpath="$(readelf -d "/usr/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
    [ "$runpath" = "\$ORIGIN/../lib/$multiarch/$package" ] || fail "$program has RUNPATH '$runpath'"
    if ldd "/usr/bin/$program" | grep -q "not found"; then fail "$program misses a library"; fi
done
# The programs load the two libraries by bare name (dlopen); a name the executable looks up is
# searched along its RUNPATH, and a preloaded name goes the same way.
for library in libZelCalc.so libZelKbMon.so; do
    [ -f "$private/$library" ] || fail "no $private/$library"
    for program in export-kredora export-kredora-cli; do
        rm -f "$work"/ld.*
        LD_PRELOAD="$library" LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "/usr/bin/$program" --version >/dev/null 2>&1 || true
        found="$(sed -n "s/.*calling init: \(.*\/$library\)\$/\1/p" "$work"/ld.* | head -n 1)"
        [ "$(realpath -m "$found")" = "$private/$library" ] ||
            fail "$program finds $library at '$found', not in $private"
    done
done

step "window program under Xvfb"
gui_home="$work/gui-home"
write_registry "$gui_home/.config/Orvanta/registry" "$gui_home/Import_Deliveries.txt" "$gui_home/Import_Sales.txt"
chown -R "$user_id:$user_id" "$gui_home"
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
[ -s "$work/xvfb.display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/xvfb.display")"
run_as_user env HOME="$gui_home" XDG_CONFIG_HOME="$gui_home/.config" QT_QPA_PLATFORM=xcb \
    /usr/bin/export-kredora > "$work/gui.log" 2>&1 &
gui_pid=$!
caption="Експорт към Кредора [$server_host:$work/db/Medikon2.gdb]"
window=""
for _ in $(seq 300); do
    for candidate in $(xdotool search --name "Кредора" 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = "$caption" ] && window="$candidate"
    done
    [ -n "$window" ] && break
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || fail "no window captioned '$caption' (program output: $(cat "$work/gui.log"))"
echo "window $window: $(xdotool getwindowname "$window")"
# The window belongs to its menu entry: WM_CLASS holds the entry's StartupWMClass, and the
# window carries the entry's icon.
wm_class="$(xprop -id "$window" WM_CLASS)"
startup_class="$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$app_id.desktop")"
echo "$wm_class"
[ -n "$startup_class" ] || fail "the desktop entry has no StartupWMClass"
case "$wm_class" in *"\"$startup_class\""*) ;; *) fail "WM_CLASS is not '$startup_class': $wm_class" ;; esac
# xprop prints the icon's pixels, far more than a pipe holds: read into a file, not through
# `head`, whose early end would kill xprop by SIGPIPE and fail the pipeline (pipefail).
# Polled: the icon may come a moment after the caption.
has_icon=""
for _ in $(seq 100); do
    xprop -id "$window" _NET_WM_ICON > "$work/icon.txt" 2>&1 || true
    if head -n 1 "$work/icon.txt" | grep -q '^_NET_WM_ICON(CARDINAL) = '; then has_icon=1; break; fi
    sleep 0.1
done
[ -n "$has_icon" ] || fail "the window has no icon (_NET_WM_ICON): $(head -c 200 "$work/icon.txt")"
kill -TERM "$gui_pid"
status=0
wait "$gui_pid" || status=$?
gui_pid=""
# A termination signal ends the program in order: closed normally or reporting the signal.
[ "$status" -eq 0 ] || [ "$status" -eq 143 ] || fail "the window program ended with status $status"

step "removing the packages"
apt-get remove --purge -y -qq "${packages[@]}" >/dev/null
installed=""
left=()
while IFS= read -r path; do
    case "$path" in /usr/*) ;; *) continue ;; esac
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A shared folder that another package owns stays.
    if [ -d "$path" ] && ! [ -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
    left+=("$path")
done < "$work/installed.list"
[ ${#left[@]} -eq 0 ] || fail "left in /usr after removal: ${left[*]}"
for name in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -Eq "ok installed|config-files"; then
        fail "$name is still known to dpkg"
    fi
done
echo "Package test passed: $(basename "$cli_deb") $(basename "$deb")"
