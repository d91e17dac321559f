"""Opens a template with olefile, a compound-file reader independent of ours, and checks its
streams and summary properties. Usage: check_template_olefile.py FILE AUTHOR TITLE SUBJECT COMMENTS"""
import sys

import olefile


def text(value):
    if value is None:
        return ""
    value = value.decode("cp1252") if isinstance(value, bytes) else value
    return value.rstrip("\x00")  # wide strings carry their terminating null


def main():
    path, author, title, subject, comments = sys.argv[1:6]
    ole = olefile.OleFileIO(path)
    streams = sorted("/".join(entry) for entry in ole.listdir())
    for name in ("Data", "Fields", "\x05SummaryInformation"):
        assert name in streams, f"missing stream {name!r} in {streams}"
    assert ole.openstream("Fields").read().startswith(b"CPType=10\rVersion="), "Fields stream"
    meta = ole.get_metadata()
    got = (text(meta.author), text(meta.title), text(meta.subject), text(meta.comments))
    assert got == (author, title, subject, comments), f"summary {got}"
    print("olefile reads the template:", streams, got)


main()
