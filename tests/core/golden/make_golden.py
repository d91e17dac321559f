#!/usr/bin/env python3
"""Builds the known-answer files beside this script from the file layouts alone, without any of
the program's code: exported data files (.srp) of seven and nine fields and of the older layout,
and the expected streams of one template. The tests read these files with expected values and
write them again byte for byte. Run it only when a format changes on purpose, and say why.

Data file (all integers 32-bit little-endian): -N, panel type, N field lengths, the header text
(six-character pass code, then the fields without separators) scrambled, then the image.
Older layout: five lengths (the first non-negative), the header text stored with the legacy
offset taken off, the panel type, then the image.
"""
import base64
import datetime
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The scrambling values shared with the converter library. Changing any of them breaks every file
# written before: these copies are the known answer the program's values are checked against.
TABLE = bytes([0x5B, 0x13, 0xA7, 0x3C, 0x91, 0x2E, 0xC4, 0x6F, 0x08, 0xD9,
               0x47, 0xB2, 0x1D, 0x86, 0xE5, 0x39, 0x70, 0xCB, 0x24, 0x9E])
ADDEND = 0x6D
LEGACY_OFFSET = 0x35


def scramble(plain):
    out = bytearray(plain)
    i = plain[0] % 20
    out[0] = (plain[0] + ADDEND) % 256
    for k in range(1, len(plain)):
        out[k] = (plain[k] + TABLE[i]) % 256
        i = (i + 1) % 20
    return bytes(out)


def ints(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def data_file(panel_type, passcode, fields, image):
    header = passcode + b"".join(fields)
    return ints(-len(fields), panel_type, *[len(f) for f in fields]) + scramble(header) + image


def legacy_file(panel_type, passcode, fields, image):
    assert len(fields) == 5
    header = bytes((b - LEGACY_OFFSET) % 256 for b in passcode + b"".join(fields))
    return ints(*[len(f) for f in fields]) + header + ints(panel_type) + image


def ms_dos_time(t):
    date = (t.year - 1980) << 9 | t.month << 5 | t.day
    clock = t.hour << 11 | t.minute << 5 | t.second // 2
    return date << 16 | clock


def pattern(length, multiplier, offset):
    return bytes((k * multiplier + offset) % 256 for k in range(length))


def summary_stream(texts):
    """The summary-information property set: code page 1200, then author (4), title (2),
    subject (3), keywords (5), comments (6) as wide strings with their terminating null."""
    ids = [4, 2, 3, 5, 6]
    header_size = 8 + 8 * (len(ids) + 1)
    values = b""
    index = [(1, header_size)]
    values += struct.pack("<HHHH", 0x0002, 0, 1200, 0)  # VT_I2 code page, padded to four bytes
    for pid, text in zip(ids, texts):
        index.append((pid, header_size + len(values)))
        wide = (text + "\0").encode("utf-16-le")
        values += struct.pack("<HHI", 0x001F, 0, len(text) + 1) + wide
        values += b"\0" * (-len(values) % 4)
    section = struct.pack("<II", header_size + len(values), len(index))
    section += b"".join(struct.pack("<II", pid, offset) for pid, offset in index) + values
    fmtid = bytes.fromhex("E0859FF2F94F6810AB9108002B27B3D9")
    head = struct.pack("<HHI", 0xFFFE, 0, 0x00020006) + bytes(16) + struct.pack("<I", 1) + fmtid
    return head + struct.pack("<I", len(head) + 4) + section


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    # Type 10, no log: seven fields.
    write("seven.srp", data_file(10, b"Se7ret", [
        b"Site 42", b"", b"S5.02.06", b"", b"8", pattern(992, 1, 0), b"FALSE"], pattern(4096, 7, 1)))
    # Type 11 with a log of three 8-byte records and its upload time: nine fields.
    uploaded = ms_dos_time(datetime.datetime(2026, 3, 7, 14, 5, 10))
    write("nine.srp", data_file(11, b"Lg9Abc", [
        b"Lobby", b"", b"S0.40.11", b"", b"8", pattern(992, 3, 0x80), b"FALSE",
        pattern(24, 1, 0x40), str(uploaded).encode()], pattern(4096, 13, 5)))
    # The older layout: no scrambling, five fields, the type after the header, a 4090-byte image.
    write("legacy.srp", legacy_file(11, b"Old123", [b"CP 7", b"", b"S0.40.11", b"", b"8"], pattern(4090, 1, 0x21)))

    # One template: type 10, version S5.02.06, comment "Night shift", two value lines, written by
    # user "installer" for model "Brevik".
    write("template-Fields.bin", b"CPType=10\rVersion=S5.02.06\rComments=" + base64.b64encode(b"Night shift"))
    write("template-Data.bin", b"592=AQ==\r674=64,192")
    write("template-SummaryInformation.bin", summary_stream(["installer", "Brevik", "S5.02.06", "", "Night shift"]))


main()
