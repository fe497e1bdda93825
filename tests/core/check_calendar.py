#!/usr/bin/env python3
"""Reads an iCalendar file with Python's icalendar package, as a second, independent
reader, and checks what every follow-up event must carry.

Usage: check_calendar.py FILE EVENTS  (exits 0 when the file holds EVENTS valid events)
"""
import sys

from icalendar import Calendar


def main():
    path, expected = sys.argv[1], int(sys.argv[2])
    with open(path, 'rb') as handle:
        calendar = Calendar.from_ical(handle.read())
    problems = []
    if str(calendar.get('VERSION')) != '2.0':
        problems.append('VERSION is not 2.0')
    if not calendar.get('PRODID'):
        problems.append('no PRODID')
    events = calendar.walk('VEVENT')
    uids = set()
    for event in events:
        uid = str(event.get('UID'))
        if uid in uids:
            problems.append('UID %s twice' % uid)
        uids.add(uid)
        for name in ('DTSTAMP', 'DTSTART', 'SUMMARY', 'SEQUENCE'):
            if event.get(name) is None:
                problems.append('%s lacks %s' % (uid, name))
        if not event.walk('VALARM'):
            problems.append('%s has no alarm' % uid)
        for alarm in event.walk('VALARM'):
            if alarm.get('ACTION') is None or alarm.get('TRIGGER') is None:
                problems.append('%s has an alarm without ACTION or TRIGGER' % uid)
        # Decoding each value proves it is well formed.
        event.decoded('DTSTART')
        event.decoded('DTEND')
    if len(events) != expected:
        problems.append('%d events, expected %d' % (len(events), expected))
    for problem in problems:
        print(problem)
    if not problems:
        for event in events:
            print('%s|%s|%s' % (event.get('UID'), event.decoded('SUMMARY').decode() if isinstance(
                event.decoded('SUMMARY'), bytes) else event.decoded('SUMMARY'), event.decoded('DTSTART')))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
