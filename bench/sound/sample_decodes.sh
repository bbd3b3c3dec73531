#!/usr/bin/env bash
# How many sound files a headless run decodes: the title screen's piano, five menu taps (each plays
# the next note of the menu melody), then PLAY on the song list's first song (Ode to Joy on the
# piano), auto-played. Each decode opens its file once, so the MP3 files opened (strace) are the
# decodes. With MELODY set, the run uses a copy of the install folder whose menu melody is that
# notation (the shipped melody lies in octave 5, above every note of Ode to Joy).
#   bench/sound/sample_decodes.sh [KEYRUSH_BINARY] [MELODY]      e.g. MELODY="o4 l8 e f g d c"
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
binary="${1:-$root/build/rel/app/keyrush}"
melody="${2:-}"
command -v strace >/dev/null || { echo "sample_decodes.sh: needs strace" >&2; exit 2; }
[[ -x "$binary" ]] || { echo "sample_decodes.sh: no program at $binary" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
install="$root"
if [[ -n "$melody" ]]; then
    install="$work/install"
    mkdir -p "$install/assets"
    for entry in "$root"/* "$root"/assets/*; do
        case "$entry" in "$root/assets" | "$root/assets/config.json") continue ;; esac
        ln -s "$entry" "$install/${entry#"$root"/}"
    done
    python3 - "$root/assets/config.json" "$install/assets/config.json" "$melody" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
found = False
def patch(node):
    global found
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "uiTrack":
                node[key] = sys.argv[3]
                found = True
            else:
                patch(value)
    elif isinstance(node, list):
        for value in node:
            patch(value)
patch(doc)
if not found:
    sys.exit("sample_decodes.sh: no uiTrack in the configuration")
json.dump(doc, open(sys.argv[2], "w"), indent=2)
PY
fi
# 768x1024: the title's play button, the music and home tabs in turn, the first row's PLAY.
python3 - >"$work/run.script" <<'PY'
taps = [(85, 384, 600), (200, 293, 953), (260, 113, 953), (320, 293, 953), (380, 113, 953),
        (440, 293, 953), (520, 628, 212)]
print("".join(f"{f} press {x} {y}\n{f + 1} release {x} {y}\n" for f, x, y in taps), end="")
PY
KEYRUSH_DATE_ENDPOINT_URL= KEYRUSH_CONNECTION_TEST_URL= strace -f -e trace=openat -o "$work/trace" \
    "$binary" --headless --size 768x1024 --frames 800 --install-dir "$install" --data-dir "$work/data" \
    --service-base-url http://127.0.0.1:1 --switch SHOULD_SKIP_PRELOAD=true --switch SHOULD_AUTO_PLAY_GAME=true \
    --script "$work/run.script" --report "$work/report.json" >/dev/null 2>&1 || true
python3 - "$work/trace" "$work/report.json" <<'PY'
import collections, json, re, sys
opened = re.findall(r'openat\([^"]*"([^"]*\.mp3)"', open(sys.argv[1]).read())
files = collections.Counter(path.split("/instruments/")[-1] if "/instruments/" in path else path.split("/")[-1]
                            for path in opened)
samples = {name: n for name, n in files.items() if "/" in name}
report = json.load(open(sys.argv[2]))
if "PlayablePianoScreen" not in report.get("screens", []):
    sys.exit("sample_decodes.sh: the run never reached the game: " + str(report.get("screens")))
print(f"decodes {len(opened)}: interface sounds {len(opened) - sum(samples.values())}, "
      f"instrument samples {sum(samples.values())} of {len(samples)} files")
for times in sorted(set(samples.values())):
    names = sorted(name for name, n in samples.items() if n == times)
    print(f"  decoded {times}x: {len(names)} files ({' '.join(names)})")
PY
