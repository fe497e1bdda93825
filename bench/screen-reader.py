#!/usr/bin/python3
"""A screen reader's client for the screen-reader benchmark: starts the benchmark
program, finds it on the accessibility bus, asks for the events a screen reader asks
for, and answers them as one does: when the focus moves in a table, or a grid comes up
after a press of "Search", it reads the table's size and the cells of its first row
with their column headers.

    screen-reader.py PROGRAM ARGUMENTS...

It tells the program it is listening by creating the file QV_BENCH_READER_READY. When
the program has ended it prints, per search, how long after the press it had read the
first row and how long its questions about that row took, then how many events it
took and which ones came from the grid.
"""
import os
import subprocess
import sys
import time
from collections import Counter

import pyatspi
from gi.repository import GLib

READY = os.environ["QV_BENCH_READER_READY"]
# The program notes here when it presses "Search" (CLOCK_MONOTONIC, nanoseconds).
PRESSES = os.environ.get("QV_BENCH_READER_LOG")
first_rows_read = {}  # search -> (seconds from its press to the row read, seconds reading it)
# What a screen reader listens to: every object event (children added, states, names,
# the active cell), the focus and the windows.
EVENTS = ["object:", "focus:", "window:", "document:"]

program = None
events = 0
table_events = 0
answered = 0
grid_event_types = Counter()


def application():
    end = time.time() + 120
    while time.time() < end:
        if program.poll() is not None:
            raise SystemExit(f"screen-reader: the program exited (status {program.returncode})")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name.startswith("quorvendale"):
                return app
        time.sleep(0.2)
    raise SystemExit("screen-reader: the program did not appear on the accessibility bus")


def table_of(node):
    for _ in range(3):
        if node is None:
            return None
        if node.getRole() == pyatspi.ROLE_TABLE:
            return node
        node = node.parent
    return None


def read_current_row(table):
    """What a screen reader says when it lands in a table: its size and the current row."""
    global answered
    started = time.monotonic()
    grid = table.queryTable()
    rows, columns = grid.nRows, grid.nColumns
    if rows == 0:
        return
    words = [f"{rows} rows, {columns} columns"]
    for column in range(min(columns, 6)):
        cell = grid.getAccessibleAt(0, column)
        header = grid.getColumnHeader(column)
        if cell is not None:
            words.append(f"{header.name if header is not None else ''} {cell.name}")
    answered += 1
    note_first_row(time.monotonic() - started)


def latest_press():
    if not PRESSES or not os.path.exists(PRESSES):
        return None
    with open(PRESSES) as presses:
        lines = presses.read().splitlines()
    return lines[-1].split(" ", 2)[1:] if lines else None


def awaiting_first_row():
    press = latest_press()
    return press is not None and press[1] not in first_rows_read


def note_first_row(reading):
    """The first row read after the latest press of "Search": what its user hears first."""
    press = latest_press()
    if press is None:
        return
    when, search = press
    if search not in first_rows_read:
        first_rows_read[search] = ((time.monotonic_ns() - int(when)) / 1e9, reading)


def on_event(event):
    global events, table_events
    events += 1
    try:
        table = table_of(event.source)
        if table is None:
            return
        table_events += 1
        grid_event_types[event.type] += 1
        if event.type.startswith(("focus", "object:state-changed:focused", "object:active-descendant-changed")):
            read_current_row(table)
        elif awaiting_first_row():
            read_current_row(table)  # a new grid came up: a screen reader looks at it
    except (GLib.GError, NotImplementedError, AttributeError):
        pass  # objects come and go while the screens change


def watch_program():
    if program.poll() is not None:
        pyatspi.Registry.stop()
        return False
    return True


def main():
    global program
    program = subprocess.Popen(sys.argv[1:])
    try:
        application()
        pyatspi.Registry.registerEventListener(on_event, *EVENTS)
        open(READY, "w").close()
        GLib.timeout_add(100, watch_program)
        pyatspi.Registry.start()
    finally:
        if program.poll() is None:
            program.terminate()
        program.wait()
    print(f"screen-reader: {events} events, {table_events} from the grid, {answered} rows read",
          file=sys.stderr)
    for search, (seconds, reading) in first_rows_read.items():
        # The second figure: how long the client's questions about the row took.
        print(f"| first row read through the bus | {search} | {seconds:.3f} s | {reading:.3f} s |")
    for kind, count in grid_event_types.most_common():
        print(f"screen-reader: {count} x {kind}", file=sys.stderr)
    sys.exit(program.returncode)


main()
