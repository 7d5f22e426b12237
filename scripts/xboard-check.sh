#!/usr/bin/env bash
# Plays Quarn under a real xboard (headless, under Xvfb) against a peer engine
# and counts what must never happen: illegal moves, time forfeits and
# protocol errors, read from xboard's debug log and the games.
#
#   scripts/xboard-check.sh [OPPONENT]          (run from the project's root)
#   scripts/xboard-check.sh --count DIR         (only the counts of an earlier, maybe
#                                                unfinished, run)
#
# OPPONENT : a peer of ../shared/tools/peers.tsv (default fairymax; phalanx works too)
# env      : INC_GAMES   games at 1 minute + 0.1 s            (default 20)
#            MPS_GAMES   games at 40 moves in 1 minute        (default 10)
#            P1_GAMES    games at 1 minute + 0.1 s, protocol 1 (default 4)
#            Half of the first two runs ponder (xboard's -ponder), half do not.
#            QUARN       the program (default build/quarn; it is copied first, so
#                        rebuilding during the run changes nothing)
#            OUT         where the runs, logs and games go (default /tmp/xboard-check-DATE)
#            TIMEOUT     seconds allowed for each run (default: match.sh's, from the games)
# Installs nothing: it says what is missing. Exit status 0 only when every
# count is 0.
set -uo pipefail

# Counts over every run under $1. In the debug log, "<first :" lines come from
# Quarn (always the first engine); the games' closing comments say why each ended.
count() {
  local root=$1 illegal=0 forfeits=0 errors=0 unfinished=0 games=0 dir n i f e u
  local engine_errors='^[0-9]+ <first : (Illegal move|Error|Unknown command)|[Ff]ailed to start|[Ee]ngine (crashed|died)|exited unexpectedly'
  local endings='\{[^}]*(illegal|on time|time forfeit|flag)[^}]*\}'
  for dir in "$root"/*/; do
    [ -f "$dir/games.pgn" ] || [ -f "$dir/requested" ] || continue
    [ -f "$dir/games.pgn" ] || : > "$dir/games.pgn"    # a run that finished no game
    n=$(grep -c '^\[Event ' "$dir/games.pgn")
    i=$(grep -ciE '\{[^}]*illegal[^}]*\}' "$dir/games.pgn")
    f=$(grep -ciE '\{[^}]*(on time|time forfeit|flag)[^}]*\}' "$dir/games.pgn")
    e=0
    if [ -f "$dir/xboard.debug" ]; then
      e=$(grep -cE "$engine_errors" "$dir/xboard.debug")
      grep -E "$engine_errors" "$dir/xboard.debug" | head -5 | sed "s|^|   $(basename "$dir"): |"
    fi
    grep -hiE "$endings" "$dir/games.pgn" | head -5 | sed "s|^|   $(basename "$dir"): |"
    echo "   $(basename "$dir"): $n games; $(grep -h '^Score of' "$dir/../$(basename "$dir").txt" 2>/dev/null)"
    # A game that never ended: the match ran out of time waiting for a move.
    u=$(grep -c '^\[Result "\*"\]' "$dir/games.pgn")
    if [ -f "$dir/requested" ] && [ "$(cat "$dir/requested")" -gt "$n" ]; then
      u=$((u + $(cat "$dir/requested") - n))
    fi
    games=$((games + n)) illegal=$((illegal + i)) forfeits=$((forfeits + f)) errors=$((errors + e))
    unfinished=$((unfinished + u))
  done
  echo "== $games games: illegal moves $illegal, time forfeits $forfeits, protocol errors $errors, unfinished games $unfinished"
  echo "   runs, games and debug logs in $root"
  [ $((illegal + forfeits + errors + unfinished)) -eq 0 ]
}

if [ "${1:-}" = --count ]; then
  [ -d "${2:-}" ] || { echo "usage: $0 --count DIR" >&2; exit 2; }
  count "$2"
  exit
fi

OPPONENT=${1:-fairymax}
INC_GAMES=${INC_GAMES:-20}
MPS_GAMES=${MPS_GAMES:-10}
P1_GAMES=${P1_GAMES:-4}
here=$(cd "$(dirname "$0")/.." && pwd)
tools=${QUARN_TOOLS:-$here/../shared/tools}
export PATH="$PATH:/usr/games"

missing=()
for tool in xboard xvfb-run Xvfb; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x "$tools/match.sh" ] || missing+=("$tools/match.sh")
command -v "$OPPONENT" >/dev/null || missing+=("$OPPONENT")
if [ ${#missing[@]} -gt 0 ]; then
  echo "xboard-check: missing: ${missing[*]}" >&2
  echo "(Debian packages xboard, xvfb and the opponent's; ../shared/tools/peers-install.sh installs them)" >&2
  exit 2
fi

QUARN=${QUARN:-$here/build/quarn}
[ -x "$QUARN" ] || { echo "xboard-check: no program at $QUARN (make build first)" >&2; exit 2; }
OUT=${OUT:-/tmp/xboard-check-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$OUT"
cp "$QUARN" "$OUT/quarn"
openings=$tools/openings.pgn

# run NAME GAMES TC [xboard options...]
run() {
  local name=$1 games=$2 tc=$3
  shift 3
  [ "$games" -gt 0 ] || return 0
  echo "== $name: $games games, $tc $*"
  mkdir -p "$OUT/$name"
  echo "$games" > "$OUT/$name/requested"
  OUT="$OUT/$name" DEBUG=1 OPENINGS=$openings \
    "$tools/match.sh" "xboard:$OUT/quarn" "$OPPONENT" "$games" "$tc" "$@" | tee "$OUT/$name.txt" | sed 's/^/   /'
}

half() { echo $(( ($1 + 1) / 2 )); }
run inc-ponder   "$(half "$INC_GAMES")"               1+0.1 -ponder
run inc          "$(( INC_GAMES - $(half "$INC_GAMES") ))" 1+0.1
run mps-ponder   "$(half "$MPS_GAMES")"               40/1 -ponder
run mps          "$(( MPS_GAMES - $(half "$MPS_GAMES") ))" 40/1
run protocol1    "$P1_GAMES"                          1+0.1 -firstProtocolVersion 1

count "$OUT"
