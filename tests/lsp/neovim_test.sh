#!/bin/sh
# Neovim's built-in client, headless, with build/qbxls: a source with an error gets its diagnostic,
# a hover on a builtin shows its signature, and go-to-definition leads into an include file.
# Usage: neovim_test.sh NVIM QBXLS
set -eu
nvim=$1
qbxls=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/lib.s" <<'QUIB'
// the include
proc Greet(string who)
    Message(who)
end
QUIB
cat > "$work/main.s" <<'QUIB'
#include "lib.s"
proc Main()
    integer at
    at = Pos("b", "abc")
    Greet("you")
    Greeet("me")
end
QUIB
# Neovim's own state and logs stay in the work folder.
XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data" \
QBXLS="$qbxls" WORK="$work" "$nvim" --headless -u NONE -i NONE -n \
  -c "luafile $(dirname "$0")/neovim_test.lua" > "$work/nvim.out" 2>&1 || {
  cat "$work/nvim.out"
  cat "$work/result.txt" 2>/dev/null || true
  exit 1
}
cat "$work/result.txt"
grep -q '^ok$' "$work/result.txt"
