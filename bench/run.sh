#!/usr/bin/env bash
# Runs the results benchmark at 10,000, 100,000 and 1,000,000 clients and prints the
# table rows. The generated databases stay in the work folder (default /tmp/qvbench)
# and are reused by later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-/tmp/qvbench}
ninja -C build quorvendale-bench-results >/dev/null
for clients in 10000 100000 1000000; do
    QT_QPA_PLATFORM=offscreen build/bin/quorvendale-bench-results "$clients" "$work" 2>/dev/null
done
