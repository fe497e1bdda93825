#!/usr/bin/env bash
# Starts Quorvendale on a virtual display with a session bus and the accessibility
# bus, on a database of its own, and checks what a screen reader is told about each
# screen (at-spi-check.py). Leaves the machine's ODBC configuration alone.
#
#   tests/accessibility/at-spi-check.sh [BUILD_DIR]     (QT_SCALE_FACTOR and
#   SCREENSHOT_DIR are passed through, e.g. to look at the screens at 200 %;
#   XVFB_SCREEN sets the virtual screen, 1600x1200x24 unless given)
#
# The display and the bus are started here and waited for, rather than left to
# xvfb-run, whose fixed pause lost races on busy machines and left the program unable to
# reach its display. When the display or the bus does not come up, or the program cannot
# connect to the display, the whole check is tried once more. The program's own output
# goes to a log whose tail is shown on failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d)

xvfb_pid="" bus_pid="" check_pid=""
stop_all() {
    # The bus and the check run in process groups of their own, so the accessibility
    # bus the session bus started and the program the check started go with them.
    if [ -n "$check_pid" ]; then kill -TERM -- "-$check_pid" 2>/dev/null || true; fi
    if [ -n "$bus_pid" ]; then kill -TERM -- "-$bus_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill -TERM "$xvfb_pid" 2>/dev/null || true; fi
    for pid in $check_pid $bus_pid $xvfb_pid; do
        wait "$pid" 2>/dev/null || true
    done
    check_pid="" bus_pid="" xvfb_pid=""
}
trap 'stop_all; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export QUORVENDALE_ADMIN_PASSWORD="a11y-$RANDOM-check"
"$build/bin/quorvendale-initdb" "$work/Quorvendale.mdb" >/dev/null
driver=$(ls /usr/lib/*/odbc/libsqlite3odbc.so | head -n 1)
printf '[SQLite3]\nDriver=%s\nSetup=%s\n' "$driver" "$driver" >"$work/odbcinst.ini"
printf '[Quorvendale]\nDriver=SQLite3\nDatabase=%s\nTimeout=10000\nJournalMode=WAL\nNoCreat=1\n' \
    "$work/Quorvendale.mdb" >"$work/odbc.ini"
export ODBCSYSINI="$work" ODBCINI="$work/odbc.ini"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config"
export QV_A11Y_PROGRAM_LOG="$work/program.log"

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

start_display() {
    : >"$work/display"
    # -displayfd: the server picks a free display and writes its number once it accepts
    # connections.
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1600x1200x24}" -nolisten tcp \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if ! wait_for_line "$work/display" "$xvfb_pid"; then
        echo "at-spi-check: the virtual display did not start" >&2
        tail -n 20 "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$work/display")"
}

start_bus() {
    : >"$work/bus"
    setsid dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
        >"$work/bus.log" 2>&1 &
    bus_pid=$!
    if ! wait_for_line "$work/bus" "$bus_pid"; then
        echo "at-spi-check: the session bus did not start" >&2
        tail -n 20 "$work/bus.log" >&2
        return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")"
    if ! timeout 20 dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetId >/dev/null; then
        echo "at-spi-check: the session bus does not answer" >&2
        return 1
    fi
}

# Status 0: passed; 1: failed; 2: failed for want of a display or a bus (worth a retry).
attempt() {
    start_display || return 2
    start_bus || return 2
    echo "at-spi-check: display $DISPLAY, session bus $DBUS_SESSION_BUS_ADDRESS"
    : >"$QV_A11Y_PROGRAM_LOG"
    setsid /usr/bin/python3 "$here/at-spi-check.py" "$build/bin/quorvendale" &
    check_pid=$!
    local status=0
    wait "$check_pid" || status=$?
    [ "$status" -eq 0 ] && return 0
    echo "at-spi-check: the program's output (last lines):" >&2
    tail -n 40 "$QV_A11Y_PROGRAM_LOG" >&2
    grep -q "could not connect to display" "$QV_A11Y_PROGRAM_LOG" && return 2
    return 1
}

status=0
attempt || status=$?
if [ "$status" -eq 2 ]; then
    echo "at-spi-check: no display or bus for the program; trying once more" >&2
    stop_all
    status=0
    attempt || status=$?
fi
exit "$status"
