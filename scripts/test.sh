#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds with warnings as
# errors, makes and checks the Debian package from that build, asks the accessibility
# bus about each screen, runs the suite under the sanitizers and the fuzz harnesses
# briefly, runs the suite against a throw-away PostgreSQL server, and last runs the whole
# suite on the database file without a display (its summary closes the output, followed
# by the time of each step). Any failing step stops the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each step's wall time, printed as it ends and once more at the end, so a slow CI run
# shows where its time went.
timings=()
step() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    timings+=("$name: $((SECONDS - start)) s")
    echo "step ${timings[-1]}"
}
started=$SECONDS

step install-deps bash scripts/install-deps.sh
step format bash scripts/check-format.sh
# Configured for /usr from the start, so the package is made from this same tree. The
# package strips its programs, and a failing test's backtrace needs only function names
# and lines, so the tree keeps minimal debug information: a fifth less compile time, and
# much less to link. CI builds from scratch, so each target compiles its files in batches
# (cmake/UnityBuild.cmake).
step build bash scripts/build.sh -DQUORVENDALE_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DQUORVENDALE_UNITY=ON
step package bash scripts/package.sh
step accessibility bash tests/accessibility/at-spi-check.sh build
step sanitizers bash scripts/test-sanitizers.sh
step fuzz bash scripts/fuzz-smoke.sh
step postgresql bash scripts/test-postgresql.sh
export QT_QPA_PLATFORM=offscreen QV_TEST_ENGINE=sqlite
suite() { (cd build && ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"); }
step sqlite suite "$@"
printf 'step %s\n' "${timings[@]}"
echo "step total: $((SECONDS - started)) s"
