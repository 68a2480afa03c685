# The project's own Firebird instance: where it lives and its SYSDBA password, for the scripts
# that start it (firebird-server.sh) and those that use it (build-database.sh, demo.sh, ...).
# Sourced, not run.

# KREDORA_FB_ROOT names the instance; otherwise FIREBIRD when it already names one of ours
# (a test run or the demo set it), else the demo's default.
fb_instance_root() {
    if [ -n "${KREDORA_FB_ROOT:-}" ]; then
        echo "$KREDORA_FB_ROOT"
    elif [ -n "${FIREBIRD:-}" ] && [ -f "$FIREBIRD/port" ]; then
        echo "$FIREBIRD"
    else
        echo /var/tmp/export-kredora-firebird
    fi
}

fb_instance_password() { echo "${FB_SYSDBA_PASSWORD:-quillbone}"; }

# Points this shell's Firebird clients (isql-fb, gfix, the exporter) at the instance.
fb_use_instance() {
    FIREBIRD="$(fb_instance_root)"
    export FIREBIRD
}
