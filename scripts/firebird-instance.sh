# The project's own Firebird instance: where it lives and its SYSDBA password, for the scripts
# that start it (firebird-server.sh) and those that use it (build-database.sh, demo.sh, ...).
# Sourced, not run.

# KREDORA_FB_ROOT names the instance; otherwise FIREBIRD when it already names one of ours
# (a test run or the demo set it), else the demo's default.
# The name is made absolute and plain (no "..", no trailing "/"), so that one instance has one
# name whichever way it was spelt.
fb_instance_root() {
    local root
    if [ -n "${KREDORA_FB_ROOT:-}" ]; then
        root="$KREDORA_FB_ROOT"
    elif [ -n "${FIREBIRD:-}" ] && [ -f "$FIREBIRD/port" ]; then
        root="$FIREBIRD"
    else
        root=/var/tmp/export-kredora-firebird
    fi
    realpath -m -s -- "$root"
}

fb_instance_password() { echo "${FB_SYSDBA_PASSWORD:-quillbone}"; }

# Points this shell's Firebird clients (isql-fb, gfix, the exporter) at the instance.
fb_use_instance() {
    FIREBIRD="$(fb_instance_root)"
    export FIREBIRD
}
