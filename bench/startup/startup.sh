#!/usr/bin/env bash
# Start-up time: from process start to the first frame that shows the game screen, in a headless
# run at 1080x1920 with the samples generated. Prints every run, then the median and the maximum.
#   bench/startup/startup.sh [KEYRUSH_BINARY] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
binary="${1:-$root/build/rel/app/keyrush}"
runs="${2:-10}"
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
figures=()
for ((i = 1; i <= runs; ++i)); do
    rm -rf "$scratch/data"
    KEYRUSH_DATE_ENDPOINT_URL= KEYRUSH_CONNECTION_TEST_URL= "$binary" --headless --install-dir "$root" --data-dir "$scratch/data" --size 1080x1920 --frames 40 --switch SHOULD_START_IN_GAME=true \
        --report "$scratch/report.json" >/dev/null 2>&1 || true
    figure="$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d.get("firstGameFrameMs", "none"), d.get("firstGameFrame", "none"))' "$scratch/report.json")"
    echo "run $i: firstGameFrameMs firstGameFrame = $figure"
    figures+=("${figure%% *}")
done
python3 - "${figures[@]}" <<'PY'
import statistics, sys
values = [float(v) for v in sys.argv[1:] if v != "none"]
if len(values) != len(sys.argv) - 1:
    sys.exit("startup.sh: a run reported no first game frame")
print(f"median {statistics.median(values):.1f} ms, max {max(values):.1f} ms over {len(values)} runs")
PY
