#!/usr/bin/env bash
# Runs the whole test suite once more against PostgreSQL: a throw-away cluster on a
# free local port, owned by the postgres user in a temporary folder, removed again on
# every way out. Expects the build in ./build (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."

# Without durable writes or query compilation: the suite makes and drops hundreds of
# small databases and runs only small queries.
source scripts/throwaway-postgresql.sh -c fsync=off -c jit=off
# The replica tests need a standby; CI must have one, so its absence fails the run.
source scripts/throwaway-standby.sh -c fsync=off
if [ -z "$standby_port" ]; then
    echo "Could not make a standby server for the replica tests." >&2
    exit 1
fi

echo "Running the suite on PostgreSQL (port $port, standby on $standby_port)"
export QT_QPA_PLATFORM=offscreen
export QV_TEST_ENGINE=postgresql QV_TEST_PGHOST=127.0.0.1 QV_TEST_PGPORT=$port QV_TEST_PGUSER=postgres
export QV_TEST_PGSTANDBYPORT=$standby_port
cd build
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
