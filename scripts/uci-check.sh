#!/usr/bin/env bash
# Quarn's UCI front end under real clients: polyglot (UCI to xboard) under a
# headless xboard, against a Debian peer engine, from varied openings. Not
# part of `make test`: it takes about three minutes a game at 1+0.1.
#
#   scripts/uci-check.sh [BLITZ_GAMES] [CLASSIC_GAMES]    (defaults 20 and 10)
#
# BLITZ_GAMES are played at 1 minute + 0.1 s, CLASSIC_GAMES at 40 moves in
# 1 minute (repeating); 0 skips a series. Environment: PEER (default
# fairymax, a name from the tools' peers.tsv), OUT (default
# /tmp/quarn-uci-check-DATE), TOOLS (default ../shared/tools beside the
# project), QUARN (default build/quarn; a copy keeps a long run safe from
# rebuilds). Installs nothing: it says what is missing and stops.
#
# For each series it prints the score and counts, from polyglot's log (all
# UCI traffic), xboard's debug log and the PGN: illegal moves, time
# forfeits, and protocol errors (error lines from Quarn, lines that are no
# UCI answer, go commands without exactly one bestmove). All should be 0.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
TOOLS=${TOOLS:-$root/../shared/tools}
PEER=${PEER:-fairymax}
BLITZ=${1:-20}
CLASSIC=${2:-10}
QUARN=${QUARN:-$root/build/quarn}
OUT=${OUT:-${TMPDIR:-/tmp}/quarn-uci-check-$(date +%Y%m%d-%H%M%S)}
export PATH="$PATH:/usr/games"

missing=0
need() {   # need WHAT HOW-TO-GET-IT
  echo "missing: $1 ($2)" >&2
  missing=1
}
for tool in python3 xboard xvfb-run polyglot; do
  command -v "$tool" >/dev/null || need "$tool" "install it, e.g. with $TOOLS/peers-install.sh"
done
[ -x "$TOOLS/match.sh" ] || need "$TOOLS/match.sh" "the shared tools; set TOOLS=dir"
[ -f "$TOOLS/openings.pgn" ] || need "$TOOLS/openings.pgn" "the shared tools; set TOOLS=dir"
[ -x "$QUARN" ] || need "$QUARN" "run make build"
if [ -f "$TOOLS/peers.tsv" ]; then
  peercmd=$(awk -F'\t' -v n="$PEER" '!/^#/ && $1==n {print $3}' "$TOOLS/peers.tsv")
  if [ -z "$peercmd" ]; then
    need "peer $PEER" "not in $TOOLS/peers.tsv"
  else
    command -v "${peercmd%% *}" >/dev/null || need "${peercmd%% *}" "the peer engine; $TOOLS/peers-install.sh"
  fi
fi
[ $missing -eq 0 ] || exit 1

mkdir -p "$OUT"
echo "# Quarn UCI check against $PEER; logs in $OUT"

# series NAME GAMES TC
series() {
  local name=$1 games=$2 tc=$3 dir=$OUT/$1
  [ "$games" -gt 0 ] || return 0
  mkdir -p "$dir"
  echo "## $name: $games games at $tc"
  OUT=$dir DEBUG=1 OPENINGS=$TOOLS/openings.pgn "$TOOLS/match.sh" "uci:$QUARN" "$PEER" \
    "$games" "$tc" -firstOptions "Polyglot Log=1,Polyglot LogFile=$dir/polyglot.log" \
    | tee "$dir/match.txt"
  python3 - "$dir" <<'EOF'
import re, sys
d = sys.argv[1]
def read(name):
    try:
        return open(f"{d}/{name}", errors="replace").read()
    except OSError:
        return ""
pgn, poly, xb = read("games.pgn"), read("polyglot.log"), read("xboard.debug")

# Result comments of the games: how each one ended.
endings = re.findall(r"\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*(?=\n|$)", pgn)
illegal = sum(1 for e in endings if "illegal" in e.lower())
forfeits = sum(1 for e in endings if re.search(r"on time|time forfeit|flag", e, re.I))

# Everything Quarn wrote after its first uciok (the log may open after the
# handshake, with the banner already past), and what polyglot asked.
lines = re.findall(r"Engine->Adapter: (.*)", poly)
first = next((i for i, s in enumerate(lines) if s == "uciok"), -1)
after = lines[first + 1:]
answers = ("id ", "uciok", "readyok", "bestmove ", "info ", "option ")
junk = [s for s in after if not s.startswith(answers) and s != "EOF"]   # EOF: the program ended
errors = [s for s in after if s.startswith(("info string error", "info string engine bug"))]
gos = len(re.findall(r"Adapter->Engine: go\b", poly))
bestmoves = len(re.findall(r"Engine->Adapter: bestmove\b", poly))
illegal += len(re.findall(r"illegal", "\n".join(
    s for s in poly.splitlines() if "accepted" not in s and "Adapter->Engine" not in s), re.I))
illegal += len(re.findall(r"^\d+ <first : Illegal move", xb, re.M))
xberrors = len(re.findall(r"^\d+ <first : (?:Error|tellusererror|telluser)", xb, re.M))

print(f"games with a result: {len(endings)}")
print(f"illegal moves: {illegal}")
print(f"time forfeits: {forfeits}")
print(f"protocol errors: {len(errors) + len(junk) + xberrors + abs(gos - bestmoves)}"
      f" (error lines {len(errors)}, other lines {len(junk)}, xboard errors {xberrors},"
      f" go {gos} / bestmove {bestmoves})")
for s in (errors + junk)[:10]:
    print("   ", s)
EOF
}

series blitz "$BLITZ" 1+0.1
series classic "$CLASSIC" 40/1
