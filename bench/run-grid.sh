#!/usr/bin/env bash
# Runs the windowed grid benchmark at 1,000,000 clients (or the given number) on a
# throw-away PostgreSQL cluster, as run-server.sh does; the generated database file
# stays in the work folder (default /tmp/qvbench) and is reused.
set -euo pipefail
cd "$(dirname "$0")/.."
clients=${1:-1000000}
work=${2:-/tmp/qvbench}

source scripts/throwaway-postgresql.sh -c fsync=on

export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGDATABASE=quorvendale_bench
createdb quorvendale_bench
ninja -C build quorvendale-bench-grid >/dev/null
uptime
QT_QPA_PLATFORM=offscreen build/bin/quorvendale-bench-grid "$clients" "$work" 2>/dev/null
uptime
