# Sourced by build.sh and package.sh: sets release_args to the CMake arguments of a release
# tree with Debian's hardening flags (fortify, stack protector, RELRO and BIND_NOW), so that
# the tree the tests run and the package users install are compiled alike. They are passed
# explicitly, not through the environment, so that an existing tree takes them too.
release_cmake_args() {
    local top="$1"
    mapfile -t release_args < <(
        cd "$top"
        eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
        printf '%s\n' "-DCMAKE_C_FLAGS=$CFLAGS $CPPFLAGS" "-DCMAKE_CXX_FLAGS=$CXXFLAGS $CPPFLAGS" \
            "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS" \
            "-DCMAKE_MODULE_LINKER_FLAGS=$LDFLAGS"
    )
    [ ${#release_args[@]} -eq 5 ] || { echo "dpkg-buildflags gave no flags (dpkg-dev)" >&2; return 1; }
    if command -v ccache >/dev/null 2>&1; then
        release_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
}
