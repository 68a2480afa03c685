#!/usr/bin/env bash
# Builds the Debian packages of the two programs and prints their paths as the last two lines:
# export-kredora-cli (the command-line exporter, without Qt's GUI libraries), then
# export-kredora (the window program, which depends on it).
#
#   bash scripts/package.sh                  configures and builds a release tree of its own
#                                            (build-package/release, through ccache when there is one)
#   BUILD_DIR=build bash scripts/package.sh  installs from an existing, built tree instead
#
# The packages land in build-package/ (or $PACKAGE_DIR).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${PACKAGE_DIR:-$top/build-package}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
package=export-kredora
cli_package=export-kredora-cli
programs=(export-kredora export-kredora-cli)

version="$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
changelog_version="$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$top/packaging/debian/changelog")"
if [ -z "$version" ] || [ "$version" != "$changelog_version" ]; then
    echo "package.sh: the project's version ($version) and packaging/debian/changelog ($changelog_version) differ" >&2
    exit 1
fi

# Release build with Debian's hardening flags.
. "$top/scripts/release-flags.sh"
configure_release_tree() {
    local build="$1"
    release_cmake_args "$top"
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release "${release_args[@]}" >/dev/null
    cmake --build "$build" -j"$(nproc)" --target "${programs[@]}" ZelCalc ZelKbMon \
        $(grep -q '^RSVG_CONVERT:FILEPATH=/' "$build/CMakeCache.txt" && echo kredora_icons) >&2
}

if [ -n "${BUILD_DIR:-}" ]; then
    build="$(cd "$BUILD_DIR" && pwd)"
    for program in "${programs[@]}"; do
        if [ ! -x "$build/bin/$program" ]; then
            echo "package.sh: $build holds no built $program; build it first" >&2
            exit 1
        fi
    done
else
    build="$out/release"
    configure_release_tree "$build"
fi
if ! grep -q '^RSVG_CONVERT:FILEPATH=/' "$build/CMakeCache.txt"; then
    echo "package.sh: the tree was configured without rsvg-convert (librsvg2-bin): no menu icons" >&2
    exit 1
fi

# The installed tree, split into the two packages' trees.
installed="$out/staging"
rm -rf "$installed"
DESTDIR="$installed" cmake --install "$build" --prefix /usr >/dev/null
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
gui_staging="$out/staging-$package"
cli_staging="$out/staging-$cli_package"
rm -rf "$gui_staging" "$cli_staging"
mv "$installed" "$gui_staging"
install -d "$cli_staging/usr/bin" "$cli_staging/usr/share/man/man1"
mv "$gui_staging/usr/bin/export-kredora-cli" "$cli_staging/usr/bin/"
mv "$gui_staging/usr/share/man/man1/export-kredora-cli.1" "$cli_staging/usr/share/man/man1/"
install -d "$cli_staging/usr/share/bash-completion/completions"
mv "$gui_staging/usr/share/bash-completion/completions/export-kredora-cli" \
    "$cli_staging/usr/share/bash-completion/completions/"
rmdir "$gui_staging/usr/share/bash-completion/completions" "$gui_staging/usr/share/bash-completion"

private_libs=("$gui_staging/usr/lib/$multiarch/$package"/*.so)
strip --remove-section=.comment --remove-section=.note "$gui_staging/usr/bin/export-kredora" \
    "$cli_staging/usr/bin/export-kredora-cli"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${private_libs[@]}"

# Manual pages, copyright and changelog of one package's tree.
add_docs() {
    local staging="$1" name="$2" doc
    gzip -9n "$staging/usr/share/man/man1/"*.1
    doc="$staging/usr/share/doc/$name"
    install -d "$doc"
    install -m 644 "$top/packaging/debian/copyright" "$doc/copyright"
    gzip -9nc "$top/packaging/debian/changelog" > "$doc/changelog.gz"
    chmod 644 "$doc/changelog.gz"
}
add_docs "$gui_staging" "$package"
add_docs "$cli_staging" "$cli_package"
# What the timer's install steps copy: the units and an example list, so that a server with the
# package alone has them.
examples="$cli_staging/usr/share/doc/$cli_package/examples"
install -d "$examples"
install -m 644 "$top/docs/systemd/export-kredora-monthly.service" "$top/docs/systemd/export-kredora-monthly.timer" \
    "$top/docs/examples/pharmacies.list" "$examples/"

# Control data of one package: dependencies from its binaries (and the private libraries).
work="$out/debian-work"
rm -rf "$work"
install -d "$work/debian"
cp "$top/packaging/debian/control" "$top/packaging/debian/changelog" "$work/debian/"
control_data() {
    local name="$1" staging="$2"
    shift 2
    install -d "$staging/DEBIAN"
    (
        cd "$work"
        rm -f debian/substvars
        dpkg-shlibdeps -Tdebian/substvars -l"$gui_staging/usr/lib/$multiarch/$package" "$@" 2>&1 |
            grep -v 'not linked against' >&2 || true
        test -s debian/substvars
        echo "misc:Depends=" >> debian/substvars
        dpkg-gencontrol -p"$name" -P"$staging" -Tdebian/substvars -fdebian/files
    )
    (cd "$staging" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
    chmod 644 "$staging/DEBIAN/control" "$staging/DEBIAN/md5sums"
    find "$staging" -type d -exec chmod 755 {} +
}
control_data "$cli_package" "$cli_staging" "$cli_staging/usr/bin/export-kredora-cli"
control_data "$package" "$gui_staging" "$gui_staging/usr/bin/export-kredora" "${private_libs[@]}"

arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
for name in "$cli_package" "$package"; do
    deb="$out/${name}_${version}_${arch}.deb"
    dpkg-deb --root-owner-group -Zxz --build "$out/staging-$name" "$deb" >/dev/null
    # Relative to the project when run from there, as the README shows it.
    if [ "$PWD" = "$top" ]; then echo "${deb#"$top"/}"; else echo "$deb"; fi
done
