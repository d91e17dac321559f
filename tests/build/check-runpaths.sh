#!/usr/bin/env bash
# Checks the run paths (RUNPATH and RPATH) of every program and shared library in the build tree.
# An empty entry makes the loader search the current folder, so a library planted there would be
# loaded by a program run from anywhere; an entry outside the build tree makes a build-tree program
# load libraries that this build did not make. $ORIGIN stands for the folder of the file itself.
# Usage: check-runpaths.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
checked=0
faults=()

while IFS= read -r -d '' file; do
  # ELF programs and shared libraries only: relocatable objects have no dynamic section.
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
  type=$(readelf -h "$file" 2>/dev/null | awk -F: '/^ *Type:/ { print $2 }')
  case $type in *EXEC*|*DYN*) ;; *) continue ;; esac
  checked=$((checked + 1))
  folder=$(dirname "$file")
  while IFS= read -r runpath; do
    # Walk the entries one by one so that empty ones (leading, trailing or doubled ":") show.
    rest=$runpath
    empty=0
    while :; do
      entry=${rest%%:*}
      if [ -z "$entry" ]; then
        [ $empty -eq 1 ] || faults+=("${file#"$build"/}: empty entry in run path [$runpath]")
        empty=1
      else
        resolved=${entry//\$\{ORIGIN\}/$folder}
        resolved=$(realpath -m "${resolved//\$ORIGIN/$folder}")
        case $resolved/ in
          "$build"/*) ;;
          *) faults+=("${file#"$build"/}: run path entry $entry is outside the build tree") ;;
        esac
      fi
      [[ $rest == *:* ]] || break
      rest=${rest#*:}
    done
  done < <(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so*' \) -not -path '*/CMakeFiles/*' -print0)

[ "$checked" -gt 0 ] || { echo "FAIL: no program or library found below $build" >&2; exit 1; }
if [ ${#faults[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${faults[@]}" >&2
  exit 1
fi
echo "run paths of $checked programs and libraries are inside the build tree, without empty entries"
