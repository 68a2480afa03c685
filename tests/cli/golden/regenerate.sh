#!/bin/bash
# Rewrites the golden files of this folder from the program as it is built now:
#   tests/cli/golden/regenerate.sh [BUILD_DIR]      (default: build)
# Each subfolder holds one month of the demo database (built afresh on the local Firebird
# server) as the real export-kredora-cli writes it: both import files byte for byte, the run
# report without its moments and folders, and what the run printed. Review the diff
# (`git diff tests/cli/golden`) before committing it: every changed byte is a changed export.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../../.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
cmake --build "$build_dir" --target cli_tests export-kredora-cli
bash "$source_dir/scripts/firebird-server.sh" start
KREDORA_GOLDEN_UPDATE=1 "$build_dir/bin/cli_tests" --gtest_filter='CliGolden.*'
git -C "$source_dir" status --short -- tests/cli/golden
