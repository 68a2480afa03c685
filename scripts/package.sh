#!/usr/bin/env bash
# Builds the Debian package of the two programs and prints its path as the last line.
#
#   bash scripts/package.sh                  configures and builds a release tree of its own
#                                            (build-package/release, through ccache when there is one)
#   BUILD_DIR=build bash scripts/package.sh  installs from an existing, built tree instead
#
# The package lands in build-package/ (or $PACKAGE_DIR).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${PACKAGE_DIR:-$top/build-package}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
package=export-kredora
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

# The installed tree.
staging="$out/staging"
rm -rf "$staging"
DESTDIR="$staging" cmake --install "$build" --prefix /usr >/dev/null
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
private_libs=("$staging/usr/lib/$multiarch/$package"/*.so)
binaries=("${programs[@]/#/$staging/usr/bin/}")
strip --remove-section=.comment --remove-section=.note "${binaries[@]}"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${private_libs[@]}"
gzip -9n "$staging/usr/share/man/man1/"*.1
doc="$staging/usr/share/doc/$package"
install -d "$doc"
install -m 644 "$top/packaging/debian/copyright" "$doc/copyright"
gzip -9nc "$top/packaging/debian/changelog" > "$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

# Control data: dependencies from the binaries and the private libraries.
work="$out/debian-work"
rm -rf "$work"
install -d "$work/debian" "$staging/DEBIAN"
cp "$top/packaging/debian/control" "$top/packaging/debian/changelog" "$work/debian/"
(
    cd "$work"
    dpkg-shlibdeps -Tdebian/substvars -l"$staging/usr/lib/$multiarch/$package" \
        "${binaries[@]}" "${private_libs[@]}" 2>&1 | grep -v 'not linked against' >&2 || true
    test -s debian/substvars
    echo "misc:Depends=" >> debian/substvars
    dpkg-gencontrol -p"$package" -P"$staging" -Tdebian/substvars -fdebian/files
)
(cd "$staging" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 644 "$staging/DEBIAN/control" "$staging/DEBIAN/md5sums"
find "$staging" -type d -exec chmod 755 {} +

arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
deb="$out/${package}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$staging" "$deb" >/dev/null
# Relative to the project when run from there, as the README shows it.
if [ "$PWD" = "$top" ]; then echo "${deb#"$top"/}"; else echo "$deb"; fi
