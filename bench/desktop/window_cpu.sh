#!/bin/sh
# The window's CPU per frame beside a minimal SDL program drawing 100 textured quads, side by
# side on one virtual display (Xvfb) at 60 fps, 768x1024: user + system CPU seconds over wall
# seconds, for an auto-played game and for bench/desktop's minimal_quads.
# Usage: bench/desktop/window_cpu.sh [build dir] [frames]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
frames=${2:-1200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure() { # label, command...
    label=$1
    shift
    /usr/bin/time -f "%U %S %e" -o "$work/time" "$@" > /dev/null 2>&1 || true
    awk -v l="$label" -v f="$frames" '{ cpu = $1 + $2; printf "%-28s %6.1f %% of a core  %6.2f ms CPU a frame  (%.1f s)\n", l, 100 * cpu / $3, 1000 * cpu / f, $3 }' "$work/time"
}
export SDL_VIDEODRIVER=x11
# Each figure counts the program and its virtual display's server alike.
measure "minimal SDL, 100 quads" xvfb-run -a -s '-screen 0 1920x1200x24' \
    "$build/bench/desktop/minimal_quads" --frames "$frames"
measure "KeyRush game (auto-play)" xvfb-run -a -s '-screen 0 1920x1200x24' "$build/app/keyrush" --install-dir "$root" --data-dir "$work/data" \
    --size 768x1024 --frames "$frames" --switch SHOULD_AUTO_PLAY_GAME=true
