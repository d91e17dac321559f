#!/usr/bin/env bash
# Installs the build into a temporary folder (DESTDIR, prefix /usr), runs the installed programs
# from there and checks the installed desktop files and manual pages with their validators.
# Usage: test-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
# Pipelines end in "grep >/dev/null", never "grep -q": a grep that quits at its first match can
# kill its writer with SIGPIPE, which pipefail then reports as a failed check.
build=$(realpath "$1")
source=$(realpath "$2")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/root/usr
app=com.halvern.Vantor
export APPDATA=$stage/home  # the user's folder of this run: $APPDATA/Halvern
export QT_QPA_PLATFORM=offscreen

echo "-- installed files"
for f in bin/vantor bin/vantor-cli bin/orva-sim share/vantor/Vantor.ini share/vantor/UserGuide.html \
         share/vantor/EnglishTexts.uni share/applications/$app.desktop share/metainfo/$app.metainfo.xml share/mime/packages/$app.xml \
         share/icons/hicolor/scalable/apps/$app.svg share/bash-completion/completions/vantor-cli \
         share/man/man1/vantor.1.gz share/man/man1/vantor-cli.1.gz share/man/man1/orva-sim.1.gz \
         lib/vantor/libkelvix.so lib/vantor/libzubrin.so share/vantor/ConvInfoGPRS/Kelvix.ini \
         share/vantor/ConvInfoGPRS/30107to30201.ini share/vantor/ConvInfoGPRS/30107Def.srp \
         share/vantor/ConvInfoGPRS/30201Def.srp share/vantor/ConvInfoGPRS/NewPars.txt; do
  [ -e "$usr/$f" ] || fail "$f is not installed"
done
for size in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$app.png
  file "$png" | grep "PNG image data, $size x $size" >/dev/null || fail "icon $png is not a $size x $size PNG"
done
# The installed programs must not look into the build folder for libraries.
for program in vantor vantor-cli orva-sim; do
  if readelf -d "$usr/bin/$program" | grep -E 'R(UN)?PATH' | grep -F "$build" >/dev/null; then
    fail "$program has a run path into the build folder"
  fi
done

echo "-- vantor-cli and orva-sim from the installed folder"
cli=$usr/bin/vantor-cli
printf 'Inst42\n' > "$stage/passcode"
"$cli" new "$stage/site.srp" --type 10 --version S5.02.06 --panel-id "Installed" --passcode-file "$stage/passcode"
"$cli" show "$stage/site.srp" --passcode-file "$stage/passcode" > "$stage/show.txt"
grep -q "S5.02.06" "$stage/show.txt" || fail "vantor-cli show: $(cat "$stage/show.txt")"
grep -q "Installed" "$stage/show.txt" || fail "vantor-cli show lacks the panel ID: $(cat "$stage/show.txt")"
"$usr/bin/orva-sim" --help | grep -- "--port" >/dev/null || fail "orva-sim --help"
# The installed English reference gives a window's own translation its English source.
python3 -c 'import sys; open(sys.argv[1], "wb").write(b"\xff\xfe" + "\r\n[frmEnter]\r\nLabel2\\1\\0=Benutzer\r\n".encode("utf-16-le"))' \
  "$stage/Lang.olt.uni"
"$cli" translation export "$stage/Lang.olt.uni" --xliff "$stage/lang.xlf" 2>/dev/null
grep -q "<source>User Name</source>" "$stage/lang.xlf" || fail "translation export without English sources: $(cat "$stage/lang.xlf")"
# The converter and its plug-in from lib/vantor, the conversion folder from share/vantor.
"$cli" new "$stage/s3.srp" --type 10 --version S3.01.07 --passcode-file "$stage/passcode"
"$cli" convert "$stage/s3.srp" --to S3.02.01 -o "$stage/s3new.srp" --passcode-file "$stage/passcode" \
  || fail "vantor-cli convert from the installed folder"
"$cli" show "$stage/s3new.srp" --passcode-file "$stage/passcode" | grep "S3.02.01" >/dev/null || fail "the converted file's version"
readelf -d "$usr/lib/vantor/libkelvix.so" | grep -E 'R(UN)?PATH' | grep -F "$build" >/dev/null && fail "libkelvix.so has a run path into the build folder"

echo "-- vantor from the installed folder, until its first paint"
cp "$usr/share/vantor/Vantor.ini" "$stage/template-before"
VANTOR_EXIT_WHEN_SHOWN=1 timeout 120 "$usr/bin/vantor" || fail "the installed vantor did not start and end cleanly"
user_ini=$APPDATA/Halvern/Vantor.ini
[ -f "$user_ini" ] || fail "no per-user configuration was made"
grep -q "^DataModuleCreate=" "$user_ini" || fail "the per-user configuration was not used"
cmp -s "$source/Vantor.ini" "$usr/share/vantor/Vantor.ini" || fail "the shipped configuration template was changed"
grep -qF "$(head -1 "$source/Vantor.ini")" "$user_ini" || fail "the per-user configuration is not a copy of the template"
[ ! -e "$usr/bin/Vantor.ini" ] || fail "a configuration file was written beside the installed program"
"$usr/bin/vantor" --version | grep -F "$(sed -n 's/^.TH VANTOR 1 "[^"]*" "Vantor \([^"]*\)".*/\1/p' "$build/packaging/man/vantor.1")" >/dev/null \
  || fail "vantor --version differs from the manual page's version"

echo "-- validators"
desktop-file-validate "$usr/share/applications/$app.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml" || fail "AppStream metadata"
# The MIME database built from the installed type maps *.srp to the type the desktop entry opens.
cp -r "$usr/share/mime" "$stage/mime"
XDG_DATA_HOME=$stage update-mime-database "$stage/mime"
type=$(awk -F: '$2 == "*.srp" { print $1 }' "$stage/mime/globs")
[ -n "$type" ] || fail "no MIME type for *.srp"
grep -qx "MimeType=$type;" "$usr/share/applications/$app.desktop" || fail "the desktop entry does not open $type"
grep -q "<mediatype>$type</mediatype>" "$usr/share/metainfo/$app.metainfo.xml" || fail "AppStream lacks $type"
for page in vantor vantor-cli orva-sim; do
  warnings=$(MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >"$stage/$page.txt") || fail "man $page"
  [ -z "$warnings" ] || fail "man $page: $warnings"
  grep -q "^NAME" "$stage/$page.txt" || fail "man $page has no NAME section"
  ! grep -qF "$build" "$stage/$page.txt" || fail "man $page shows the build folder"
done
grep -q "VANTOR_EXIT_WHEN_SHOWN" "$stage/vantor.txt" || fail "vantor(1) does not document VANTOR_EXIT_WHEN_SHOWN"
grep -q "new" "$stage/vantor-cli.txt" || fail "vantor-cli(1) does not show the commands"

echo "-- bash completion of vantor-cli"
complete_words() { # words typed so far; prints the completions of the last one
  PATH="$usr/bin:$PATH" bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vantor_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$usr/share/bash-completion/completions/vantor-cli" "$@"
}
[ "$(complete_words vantor-cli sh)" = "show" ] || fail "completion of 'sh': $(complete_words vantor-cli sh)"
complete_words vantor-cli "" | grep -x "template" >/dev/null || fail "the command list lacks template"
complete_words vantor-cli new x.srp --pa | grep -x -- "--passcode-file" >/dev/null || fail "completion of new's --passcode-file"
echo "install test passed"
