"""Opens a template with olefile, a compound-file reader independent of ours, and checks its
streams and summary properties; with GOLDEN, also that each stream holds exactly the bytes of the
known-answer file GOLDEN/template-NAME.bin.
Usage: check_template_olefile.py FILE AUTHOR TITLE SUBJECT COMMENTS [GOLDEN]"""
import os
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
    if len(sys.argv) > 6:
        for name in ("Data", "Fields", "\x05SummaryInformation"):
            with open(os.path.join(sys.argv[6], "template-" + name.lstrip("\x05") + ".bin"), "rb") as f:
                expected = f.read()
            assert ole.openstream(name).read() == expected, f"stream {name!r} differs from the known answer"
    print("olefile reads the template:", streams, got)


main()
