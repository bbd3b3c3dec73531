#!/usr/bin/env bash
# Start-up time in a headless run at 1080x1920 with the samples generated, from process start to
# the first frame that shows a screen. Prints every run, then the median and the maximum.
#   bench/startup/startup.sh [KEYRUSH_BINARY] [RUNS] [MODE]
# MODE game (default): the game screen (SHOULD_START_IN_GAME); title: the title screen's first
# frame; home: the home screen, through the title screen with the preload shortcut and a tap on
# its play button once the piano has slid in (a program without the title screen opens home first).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
binary="${1:-$root/build/rel/app/keyrush}"
runs="${2:-10}"
mode="${3:-game}"
if [[ ! -x "$binary" ]]; then
    echo "startup.sh: no program at $binary (build first: cmake --build build/rel)" >&2
    exit 2
fi
if [[ ! -d "$root/instruments" || ! -d "$root/assets/ui-sounds" ]]; then
    echo "startup.sh: samples missing under $root (run ./setup or keyrush-content)" >&2
    exit 2
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The title's play button at 1080x1920: 600 units down, moved up by a 2.5th of the extra height.
printf '85 press 384 463.5\n86 release 384 463.5\n' >"$scratch/tap.script"
case "$mode" in
    game) args=(--frames 40 --switch SHOULD_START_IN_GAME=true); mark=firstGameFrame ;;
    title) args=(--frames 3); mark=titleFrame ;;
    home) args=(--frames 90 --switch SHOULD_SKIP_PRELOAD=true --script "$scratch/tap.script"); mark=homeFrame ;;
    *) echo "startup.sh: MODE is game, title or home" >&2; exit 2 ;;
esac
figures=()
for ((i = 1; i <= runs; ++i)); do
    rm -rf "$scratch/data"
    KEYRUSH_DATE_ENDPOINT_URL= KEYRUSH_CONNECTION_TEST_URL= "$binary" --headless --install-dir "$root" \
        --data-dir "$scratch/data" --size 1080x1920 "${args[@]}" --service-base-url http://127.0.0.1:1 \
        --report "$scratch/report.json" >/dev/null 2>&1 || true
    figure="$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); m=sys.argv[2]; print(d.get(m + "Ms", "none"), d.get(m, "none"))' "$scratch/report.json" "$mark")"
    echo "run $i: ${mark}Ms ${mark} = $figure"
    figures+=("${figure%% *}")
done
python3 - "${figures[@]}" <<'PY'
import statistics, sys
values = [float(v) for v in sys.argv[1:] if v != "none"]
if len(values) != len(sys.argv) - 1:
    sys.exit("startup.sh: a run reported no figure")
print(f"median {statistics.median(values):.1f} ms, max {max(values):.1f} ms over {len(values)} runs")
PY
