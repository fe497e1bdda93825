#!/usr/bin/env bash
# Starts Quorvendale on a virtual display with a session bus and the accessibility
# bus, on a database of its own, and checks what a screen reader is told about each
# screen (at-spi-check.py). Leaves the machine's ODBC configuration alone.
#
#   tests/accessibility/at-spi-check.sh [BUILD_DIR]     (QT_SCALE_FACTOR and
#   SCREENSHOT_DIR are passed through, e.g. to look at the screens at 200 %;
#   XVFB_SCREEN sets the virtual screen, 1600x1200x24 unless given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QUORVENDALE_ADMIN_PASSWORD="a11y-$RANDOM-check"
"$build/bin/quorvendale-initdb" "$work/Quorvendale.mdb" >/dev/null
driver=$(ls /usr/lib/*/odbc/libsqlite3odbc.so | head -n 1)
printf '[SQLite3]\nDriver=%s\nSetup=%s\n' "$driver" "$driver" >"$work/odbcinst.ini"
printf '[Quorvendale]\nDriver=SQLite3\nDatabase=%s\nTimeout=10000\nJournalMode=WAL\nNoCreat=1\n' \
    "$work/Quorvendale.mdb" >"$work/odbc.ini"
export ODBCSYSINI="$work" ODBCINI="$work/odbc.ini"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config"

xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1600x1200x24}" dbus-run-session -- /usr/bin/python3 "$here/at-spi-check.py" "$build/bin/quorvendale"
