#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/package.sh
bash tests/accessibility/at-spi-check.sh build
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure --timeout 600 "$@"
