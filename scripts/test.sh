#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure --timeout 600 "$@")
# The PostgreSQL run (scripts/test-postgresql.sh) joins this command once the whole
# suite passes on that engine too.
