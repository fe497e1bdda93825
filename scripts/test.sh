#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds with warnings as
# errors, runs the suite under the sanitizers and the fuzz harnesses briefly, and last
# runs the whole test suite without a display (its summary closes the output).
# Any failing step stops the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/build.sh -DQUORVENDALE_WERROR=ON
bash scripts/test-sanitizers.sh
bash scripts/fuzz-smoke.sh
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure --timeout 600 "$@")
# The PostgreSQL run (scripts/test-postgresql.sh) joins this command once the whole
# suite passes on that engine too.
