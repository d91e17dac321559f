#!/usr/bin/env python3
"""Writes the known-answer language files from their layout, independently of the program:
UTF-16 LE with a byte-order mark, CR LF line ends, the common part (default TAB alternative)
sorted ignoring case, then an empty line and "[window]" with "key=value" lines per window.
lang-known.olt.uni is that layout; lang-old.olt is the same texts as 8-bit ANSI (cp1252) without a
mark, as older files were."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

common = [
    ("&File", "&Datei"),
    ("Cancel", "ביטול"),
    ("Full Armed", "Vollständig scharf"),
    ("OK", "Einverstanden"),
    ("Value Range", "Wertebereich"),
    ("Zone \U0001F512", "Zone gesperrt"),
]
sections = [
    ("frmTmplNew", [("Label1\\1\\0", "Neue Vorlage"), ("FormCap\\1\\0", "Vorlage = neu")]),
    ("MainForm", [("NS43\\1\\0", "Gut")]),
]

def layout(common, sections):
    lines = [d + "\t" + a for d, a in common]
    text = "".join(l + "\r\n" for l in lines)
    for window, entries in sections:
        text += "\r\n[" + window + "]\r\n"
        text += "".join(k + "=" + v + "\r\n" for k, v in entries)
    return text

with open(os.path.join(HERE, "lang-known.olt.uni"), "wb") as f:
    f.write(b"\xff\xfe" + layout(common, sections).encode("utf-16-le"))

ansi_common = [(d, a) for d, a in common if all(ord(c) < 256 for c in d + a)]
with open(os.path.join(HERE, "lang-old.olt"), "wb") as f:
    f.write(layout(ansi_common, sections).encode("cp1252"))
