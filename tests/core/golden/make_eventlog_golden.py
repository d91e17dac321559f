#!/usr/bin/env python3
"""Builds the known-answer event logs beside this script from the record layouts alone, without
any of the program's code: one raw log per panel family (types 10/15: 64-bit bit fields; types
6/11: byte records with a packed date-time), each ending in a version trailer, and the CSV text
the viewer must write for it. The expected row texts are written here by hand for each event.

The CSV is pinned to the locale the test uses: list separator ";", short date "dd.MM.yyyy" (rows
show "dd.MM HH:MM", the CSV "dd.MM.yyyy HH:MM"), code page 1252, lines ended by CR LF, a heading
row first, cells quoted as Python's csv module quotes them.

Names the test supplies: zones 1 "Front door", 2 "Hall PIR", 3 blank, 4 "Küche", 5 "Garage";
users 1 "Master", 2 "Cleaner", 3 "Renée"; keyfobs 1 "Car fob", 2 "Spare fob"; siren 1 "Garden siren".
Type 10 runs version S5.02.06 (newer firmware), type 6 version S4.00.11.

Run it only when the layouts change on purpose, and say why.
"""
import csv
import io
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
HEADING = ["No.", "Date Time", "Event Description", "Zone / User / Device", "Report"]

# Channel pair values of the wide format.
NONE, REP, CAN, FAIL = 0, 1, 2, 3


def wide_record(code, n, d, when, channels=(), disabled=False):
    """when = (year, month, day, hour, minute); channels = pair values of channels 1..6."""
    year, month, day, hour, minute = when
    bits = 0
    for c, pair in enumerate(channels):
        bits |= pair << (2 * c)
    if disabled:
        bits |= 1 << 13
    bits |= code << 14 | n << 22 | d << 30 | minute << 38 | hour << 44 | day << 49 | month << 54 | (year - 2000) << 58
    return struct.pack("<Q", bits)


def byte_record(code, n, d, when, flags):
    """when = (year, month, day, hour, minute, second); flags = byte 0 (reporting, state, channel)."""
    year, month, day, hour, minute, second = when
    packed = (year - 2000) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | second // 2
    return bytes([flags, code, n, d]) + struct.pack("<I", packed)


def byte_flags(applies, state=0, channel=0, valid=True):
    return (1 if applies else 0) | state << 1 | channel << 3 | (0x80 if valid else 0)


# (record, date-time text, event text, zone/user/device text, report text)
TYPE10 = [
    (wide_record(13, 1, 0, (2026, 11, 2, 7, 55), (REP, NONE, NONE)), "02.11 07:55", "FULL ARM", "User 1 - Master", "Reported"),
    (wide_record(3, 4, 0, (2026, 11, 2, 9, 12), (FAIL, REP)), "02.11 09:12", "ALARM", "Zone 4 - K\u00fcche", "Reported"),
    (wide_record(3, 3, 0, (2026, 11, 2, 9, 13), (FAIL, CAN)), "02.11 09:13", "ALARM", "Zone 3", "Canceled"),
    (wide_record(7, 4, 0, (2026, 11, 2, 9, 20), (FAIL, FAIL)), "02.11 09:20", "ALARM RESTORE", "Zone 4 - K\u00fcche", "Failed"),
    (wide_record(16, 0x40 | 2, 0, (2026, 11, 2, 17, 30)), "02.11 17:30", "DISARMED", "Keyfob 2 - Spare fob", "Not Reported"),
    (wide_record(103, 5, 0x85, (2026, 11, 3, 1, 2), (REP,)), "03.11 01:02", "HEAT ALARM: -5 C", "Zone 5 - Garage", "Reported"),
    (wide_record(105, 2, 63, (2026, 11, 3, 1, 3), disabled=True), "03.11 01:03", "FREEZ ALARM: Out of Range", "Zone 2 - Hall PIR", "Disabled"),
    (wide_record(24, 0x13, 0, (2026, 11, 3, 4, 0)), "03.11 04:00", "BATTERY LOW", "Wired Keypad 3", "Not Reported"),
    (wide_record(49, 1, 0, (2026, 11, 3, 4, 5)), None, None, None, None),  # hidden on type 10
    (wide_record(61, 0xF2, 0, (2026, 11, 3, 4, 6)), "03.11 04:06", "POWER UP RESET", "CM", "Not Reported"),
    (wide_record(36, 1, 20, (2026, 11, 3, 4, 7)), "03.11 04:07", "DEVICE TROUBLE", "Siren 1 - Garden siren", "Not Reported"),
    (wide_record(16, 3, 4, (2026, 11, 4, 12, 45), (NONE, NONE, REP)), "04.11 12:45", "DISARMED", "User 3 - Ren\u00e9e WEB Access", "Reported"),
    (wide_record(13, 0, 0, (2026, 11, 4, 22, 0)), "04.11 22:00", "FULL ARM", "User 0 - One Button Arm", "Not Reported"),
    (wide_record(71, 17, 0, (2026, 11, 5, 6, 30)), "05.11 06:30", "GSM Signal Level", " 17", "Not Reported"),
    (wide_record(122, 9, 9, (2026, 11, 5, 6, 31)), "05.11 06:31", "Unknown", "", "Not Reported"),
    (wide_record(13, 1, 0, (2027, 1, 1, 0, 5)), "01.01 00:05", "FULL ARM", "User 1 - Master", "Not Reported"),
]
# Short trailer (bytes 0 and 3..7 zero, byte 2 at most 1): version word 0x0135 at bytes 1..2.
TYPE10_TRAILER = bytes([0x00, 0x35, 0x01, 0, 0, 0, 0, 0])

TYPE6 = [
    (byte_record(13, 2, 0, (2026, 10, 30, 8, 1, 14), byte_flags(True, 1, 2)), "30.10 08:01", "FULL ARM", "User 2 - Cleaner", "Reported"),
    (byte_record(0, 1, 0, (2026, 10, 30, 8, 40, 0), byte_flags(True, 2, 1)), "30.10 08:40", "FIRE ALARM", "Zone 1 - Front door", "Failed"),
    (byte_record(4, 1, 0, (2026, 10, 30, 8, 45, 0), byte_flags(False)), "30.10 08:45", "FIRE RESTORE", "Zone 1 - Front door", "Disabled"),
    (byte_record(14, 0x40 | 1, 0, (2026, 10, 30, 9, 0, 0), byte_flags(True, 3, 1, valid=False)), "30.10 09:00", "PART ARM", "Keyfob 1 - Car fob", "Not Reported"),
    (byte_record(28, 1, 0, (2026, 10, 31, 3, 3, 0), byte_flags(True, 1)), "31.10 03:03", "AC LOSS", "Control Panel", "Reported"),
    (byte_record(61, 1, 0, (2026, 10, 31, 3, 4, 0), byte_flags(True, 1)), None, None, None, None),  # hidden on type 6
    (byte_record(104, 4, 21, (2026, 10, 31, 5, 0, 0), byte_flags(True, 3, 4)), "31.10 05:00", "HEAT ALARM RESTORE: 21 C", "Zone 4 - K\u00fcche", "Canceled"),
    (byte_record(16, 34, 0, (2026, 10, 31, 18, 59, 58), byte_flags(True)), "31.10 18:59", "DISARMED", "User 34 - Remote Access", "Not Reported"),
    (byte_record(38, 3, 0, (2026, 11, 1, 0, 0, 0), byte_flags(True, 1)), "01.11 00:00", "FM JAMMING", "Carrier", "Reported"),
    (byte_record(60, 7, 2, (2026, 11, 1, 0, 1, 0), byte_flags(True, 1)), None, None, None, None),  # hidden on type 6
]
# Long trailer: control panel version 0x0400 with hardware 0x11, cellular 0x0102, HA 0.
TYPE6_TRAILER = bytes([0x00, 0x04, 0x11, 0x02, 0x01, 0, 0, 0])


def record_year(record, wide):
    if wide:
        return (struct.unpack("<Q", record)[0] >> 58) + 2000
    return (struct.unpack("<I", record[4:])[0] >> 25) + 2000


def write(stem, rows, trailer, wide):
    raw = b"".join(r[0] for r in rows) + trailer
    text = io.StringIO()
    out = csv.writer(text, delimiter=";", lineterminator="\r\n")
    out.writerow(HEADING)
    number = 0
    for record, date, event, subject, report in rows:
        if date is None:
            continue
        number += 1
        # "dd.MM HH:MM" of the viewer, with the year in the date.
        full = date[:5] + "." + str(record_year(record, wide)) + date[5:]
        out.writerow([str(number), full, event, subject, report])
    with open(os.path.join(HERE, stem + ".log"), "wb") as f:
        f.write(raw)
    with open(os.path.join(HERE, stem + ".csv"), "wb") as f:
        f.write(text.getvalue().encode("cp1252"))


write("eventlog-type10", TYPE10, TYPE10_TRAILER, True)
write("eventlog-type6", TYPE6, TYPE6_TRAILER, False)
