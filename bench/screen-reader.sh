#!/usr/bin/env bash
# The results screen as a screen reader's user meets it, against the same screen
# offscreen, in one run:
#
#   bench/screen-reader.sh [CLIENTS [WORK_FOLDER]]     (default 100000, /tmp/qvbench)
#
# First quorvendale-bench-screenreader runs offscreen (no accessibility bridge: the
# reference), then on a virtual display with a session bus, the accessibility bus, the
# bridge always on and bench/screen-reader.py listening and reading as a screen reader
# does. Prints both runs' rows and, per search, the ratios of the second to the first.
# Not part of the test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."
clients=${1:-100000}
work=${2:-/tmp/qvbench}
bench=build/bin/quorvendale-bench-screenreader
ninja -C build quorvendale-bench-screenreader >/dev/null
mkdir -p "$work"
session=$(mktemp -d)

xvfb_pid="" bus_pid=""
stop_all() {
    if [ -n "$bus_pid" ]; then kill -TERM -- "-$bus_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill -TERM "$xvfb_pid" 2>/dev/null || true; fi
    for pid in $bus_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$session"
}
trap stop_all EXIT

# Waits up to 20 s for FILE to hold a whole line while PID lives.
wait_for_line() {
    local file=$1 pid=$2
    for _ in $(seq 200); do
        [ -s "$file" ] && [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The reference first; it also generates the database when it is missing.
QT_QPA_PLATFORM=offscreen "$bench" "$clients" "$work" offscreen | tee "$session/offscreen"

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$session/display" >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for_line "$session/display" "$xvfb_pid" || { echo "screen-reader: no display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$session/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
setsid dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$session/bus" >"$session/bus.log" 2>&1 &
bus_pid=$!
wait_for_line "$session/bus" "$bus_pid" || { echo "screen-reader: no session bus" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$session/bus")"

# On a busy machine the program now and then fails to reach a display that has just come
# up; one more try then.
read_through_bus() {
    rm -f "$session/reader-ready" "$session/presses"
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QV_BENCH_READER_READY="$session/reader-ready" \
        QV_BENCH_READER_LOG="$session/presses" \
        /usr/bin/python3 "$here/screen-reader.py" "$bench" "$clients" "$work" "screen reader" >"$session/reader"
}
read_through_bus || read_through_bus
cat "$session/reader"

# Per search: the screen reader's run over the offscreen one, and the first row the
# client read through the bus over the first rows painted offscreen.
echo
echo "| Search | First rows | Full load | Longest gap | First row read through the bus |"
echo "|---|---:|---:|---:|---:|"
awk -F'|' '
    function seconds(field) { gsub(/[ s]/, "", field); return field + 0 }
    function ratio(a, b) { return b > 0 ? sprintf("%.1fx", a / b) : "-" }
    FNR == NR { first[$3] = seconds($4); full[$3] = seconds($5); gap[$3] = seconds($6); next }
    $2 == " first row read through the bus " { heard[$3] = seconds($4); next }
    $2 == " screen reader " && ($3 in first) {
        searches[++count] = $3
        line[$3] = sprintf("|%s| %s | %s | %s |", $3, ratio(seconds($4), first[$3]), ratio(seconds($5), full[$3]),
            ratio(seconds($6), gap[$3]))
    }
    END {
        for (i = 1; i <= count; ++i) {
            s = searches[i]
            print line[s] " " (s in heard ? sprintf("%.3f s (%s)", heard[s], ratio(heard[s], first[s])) : "-") " |"
        }
    }' "$session/offscreen" "$session/reader"
