#!/usr/bin/env bash
# Installs what is missing, builds, puts the supplied database beside the program
# (only when there is none yet) and starts Quorvendale.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
./build/bin/quorvendale-initdb build/bin/Quorvendale.mdb
exec ./build/bin/quorvendale "$@"
