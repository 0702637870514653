#!/usr/bin/env bash
# The Linux program and the Windows program, compiling the same sources, must write byte-identical
# macro files. Usage: same_output.sh <linux qbx32> <qbx32.exe> <source>...
# The Windows program runs under Wine unless the host runs it directly.
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
shift 2
run_windows=(wine "$windows")
[[ "$(uname -s)" == MINGW* || "$(uname -s)" == MSYS* ]] && run_windows=("$windows")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lin" "$work/win"
failed=0
for source in "$@"; do
  name=$(basename "$source")
  stem=${name%.*}
  cp "$source" "$work/lin/$name"
  cp "$source" "$work/win/$name"
  (cd "$work/lin" && "$linux" -! -q "$name" >/dev/null) || true
  (cd "$work/win" && "${run_windows[@]}" -! -q "$name" >/dev/null) || true
  if [ ! -f "$work/lin/$stem.mac" ] || [ ! -f "$work/win/$stem.mac" ]; then
    echo "$name: a program wrote no macro file" >&2
    failed=1
  elif ! cmp "$work/lin/$stem.mac" "$work/win/$stem.mac"; then
    echo "$name: the macro files differ" >&2
    failed=1
  else
    echo "$name: identical ($(wc -c <"$work/lin/$stem.mac") bytes)"
  fi
done
exit $failed
