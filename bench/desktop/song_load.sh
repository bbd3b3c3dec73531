#!/bin/sh
# Time from Store.selectSong to the first game frame, per shipped song, in a real window
# (Xvfb, software renderer) at 60 fps: the start song is set to each song in turn in a copy of
# the catalogue, and the run report's selectSongMs and firstGameFrameMs are compared.
# Usage: bench/desktop/song_load.sh [build/release/app/keyrush] [runs per song]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/release/app/keyrush}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/install/assets"
ln -s "$(readlink -f "$root/instruments")" "$work/install/instruments"
ln -s "$root/assets/library" "$work/install/assets/library"
ln -s "$(readlink -f "$root/assets/ui-sounds")" "$work/install/assets/ui-sounds"
python3 - "$root/assets/config.json" > "$work/songs.txt" <<'PY'
import json, sys
for song in json.load(open(sys.argv[1]))["songs"].values():
    print(song["name"])
PY
printf '%-30s %s\n' song "selectSong -> first game frame (ms), each run"
while IFS= read -r song; do
    python3 - "$root/assets/config.json" "$song" > "$work/install/assets/config.json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
doc["settings"]["startSong"] = sys.argv[2]
json.dump(doc, sys.stdout)
PY
    line=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        rm -rf "$work/data"
        SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software xvfb-run -a -s '-screen 0 1920x1200x24' \
            "$exe" --install-dir "$work/install" --data-dir "$work/data" --size 768x1024 \
            --frames 120 --report "$work/report.json" > /dev/null 2>&1 || true
        ms=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print("%.0f" % (d["firstGameFrameMs"] - d["selectSongMs"]))' "$work/report.json" 2>/dev/null || echo "?")
        line="$line $ms"
    done
    printf '%-30s%s\n' "$song" "$line"
done < "$work/songs.txt"
