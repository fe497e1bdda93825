#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds with warnings as
# errors, builds and checks the Debian package, asks the accessibility bus about each
# screen, runs the suite under the sanitizers and the fuzz harnesses briefly, runs the
# suite against a throw-away PostgreSQL server, and last runs the whole suite on the
# database file without a display (its summary closes the output). Any failing step
# stops the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/build.sh -DQUORVENDALE_WERROR=ON
bash scripts/package.sh
bash tests/accessibility/at-spi-check.sh build
bash scripts/test-sanitizers.sh
bash scripts/fuzz-smoke.sh
bash scripts/test-postgresql.sh
export QT_QPA_PLATFORM=offscreen QV_TEST_ENGINE=sqlite
(cd build && ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@")
