#!/usr/bin/env bash
# Screenshots of the board, engine, warning and treemap windows, taken on a
# private X server (Xvfb) and written to docs/ as PNG files.
# Needs Xvfb, xdotool and ImageMagick's import. Usage: scripts/window-shots.sh [program]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/quarn}
OUT=docs
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "window-shots: $tool is missing" >&2; exit 1; }
done
[ -x "$BIN" ] || { echo "window-shots: $BIN is not built (make build)" >&2; exit 1; }
mkdir -p "$OUT"

work=$(mktemp -d)
cleanup() {
    exec 4>&- 2>/dev/null || true
    [ -n "${quarn:-}" ] && kill "$quarn" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QUARN_WINDOWS

mkfifo "$work/in"
"$BIN" <"$work/in" >"$work/out" 2>&1 &
quarn=$!
exec 4>"$work/in"
send() { printf '%s\n' "$@" >&4; sleep 0.5; }

shot() {   # window title, file
    local id
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "window-shots: no window named $1" >&2; cat "$work/out" >&2; exit 1; }
    sleep 0.3
    import -window "$id" "$OUT/$2"
    echo "$OUT/$2"
}

# Windows that follow the engine exist before it moves and thinks.
send "board" "xpos 20" "ypos 20" "x" "enginewin" "xpos 460" "ypos 20" "x" "warning" "xpos 20" "ypos 480" "x"
# The engine thinks once its interface is left, and the windows follow it.
send "engine" "move e2e4" "move e7e5" "move g1f3" "move b8c6" "setgear i" "x"
sleep 3
send "engine" "setgear n" "x"
shot '^Board$' board.png
shot '^Engine$' enginewin.png
shot '^Warning$' warning.png
send "board" "win off" "x" "enginewin" "win off" "x"
send "chesslib" "game" "cursor" "gentree 2" "next" "gentree 2" "reset" "treemap" "x" "x" "p"
shot '^Treemap' treemap.png
send "x"
