#!/usr/bin/env bash
# Runs the local copy benchmark at 100,000 clients (or the given number) on a
# throw-away PostgreSQL cluster on a free local port, owned by the postgres user in a
# temporary folder and removed again on every way out. The generated database file
# stays in the work folder (default /tmp/qvbench) and is reused; the server database
# is filled from it each run.
set -euo pipefail
cd "$(dirname "$0")/.."
clients=${1:-100000}
work=${2:-/tmp/qvbench}

# Durable writes, as a team server runs (the test run turns them off).
source scripts/throwaway-postgresql.sh -c fsync=on

export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGDATABASE=quorvendale_bench
createdb quorvendale_bench
ninja -C build quorvendale-bench-offline >/dev/null
QT_QPA_PLATFORM=offscreen build/bin/quorvendale-bench-offline "$clients" "$work" 2>/dev/null
