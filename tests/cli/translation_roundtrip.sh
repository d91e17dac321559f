#!/usr/bin/env bash
# vantor-cli translation with Qt's own translation tools: the known-answer language file goes to
# XLIFF, through Qt Linguist's format and back (lconvert, as Linguist reads and saves), and is
# imported byte for byte as it was; a translation a translator adds in the .ts file arrives in the
# language file. Usage: translation_roundtrip.sh VANTOR_CLI GOLDEN_DIR LCONVERT
set -euo pipefail
cli=$1 golden=$2 lconvert=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The English reference names the English text of two of the window entries.
python3 - english.uni <<'PY'
import sys
text = "\r\n[frmTmplNew]\r\nLabel1\\1\\0=New Template\r\n\r\n[MainForm]\r\nNS43\\1\\0=OK\r\n"
open(sys.argv[1], "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
PY
"$cli" translation export "$golden/lang-known.olt.uni" --xliff direct.xlf --target-language de --english-texts english.uni
"$cli" translation import direct.xlf -o direct.olt.uni
cmp direct.olt.uni "$golden/lang-known.olt.uni"

"$lconvert" -i direct.xlf -o linguist.ts
# Linguist shows the English texts as sources and every translated unit as finished.
python3 - linguist.ts <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
messages = re.findall(r"<message[^>]*>\s*<source>(.*?)</source>.*?<translation([^>]*)>(.*?)</translation>", text, re.S)
assert len(messages) == 9, messages
pairs = {source: translation for source, _, translation in messages}
assert pairs["New Template"] == "Neue Vorlage", pairs
assert pairs["OK"] in ("Gut", "Einverstanden"), pairs
unfinished = [m for m in messages if "unfinished" in m[1]]
assert not unfinished, unfinished
PY
"$lconvert" -i linguist.ts -o linguist.xlf
"$cli" translation import linguist.xlf -o linguist.olt.uni
cmp linguist.olt.uni "$golden/lang-known.olt.uni"

# A text offered untranslated, translated in the .ts file as Linguist would save it.
printf 'Open\r\n&File\r\n' > texts.txt
"$cli" translation export "$golden/lang-known.olt.uni" --xliff offered.xlf --texts texts.txt
"$lconvert" -i offered.xlf -o offered.ts
grep -q '<source>Open</source>' offered.ts
python3 - offered.ts <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
text, n = re.subn(r'(<source>Open</source>\s*<translation)[^>]*>\s*</translation>', r'\1>Öffnen</translation>', text)
assert n == 1, "the untranslated unit is not in the .ts file"
open(path, "w", encoding="utf-8").write(text)
PY
"$lconvert" -i offered.ts -o translated.xlf
"$cli" translation import translated.xlf -o translated.olt.uni
python3 - translated.olt.uni <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data[:2] == b"\xff\xfe", "no byte-order mark"
lines = data[2:].decode("utf-16-le").split("\r\n")
assert "Open\tÖffnen" in lines, lines
assert lines.index("OK\tEinverstanden") + 1 == lines.index("Open\tÖffnen"), "not at its sorted place"
PY
echo "translation round trip through lconvert: ok"
