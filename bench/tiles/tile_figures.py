#!/usr/bin/env python3
"""Tile figures of every song for bench/README.md and README.md: with `keyrush-tool tiles` on an
instrument, the number of tiles, the share of single taps (one-row tiles), holds (longer tiles),
the tiles a second at the song's first speed and the song's length in seconds.

usage: bench/tiles/tile_figures.py TOOL CONFIG [INSTRUMENT]"""
import json
import subprocess
import sys


def main():
    tool, config = sys.argv[1:3]
    doc = json.load(open(config))
    instrument = sys.argv[3] if len(sys.argv) > 3 else doc["settings"]["startInstrument"]
    multiplier = next(i for i in doc["settings"]["instruments"] if i["id"] == instrument)["speedMultiplier"]
    print(f"| song ({instrument}) | tiles | single taps | holds | double tiles | tiles a second | seconds |")
    print("|---|---|---|---|---|---|---|")
    for slug, song in doc["songs"].items():
        out = subprocess.run([tool, "tiles", "--config", config, "--song", slug, "--instrument", instrument],
                             check=True, capture_output=True, text=True).stdout
        tiles = json.loads(out)["tiles"]
        # A one-row tile with a note half a row in shows as a pair side by side in a song that allows them.
        doubles = sum(1 for t in tiles if song.get("allowParallelTiles") and t["length"] == 1
                      and any(slot["slot"] == 4 for slot in t["slots"]))
        singles = sum(1 for t in tiles if t["length"] == 1) - doubles
        holds = sum(1 for t in tiles if t["length"] > 1)
        rows = max(t["startsAt"] + t["length"] for t in tiles)
        # One row is one tile tick; the board moves tempo * 4.6 / 120 rows a second (times the
        # instrument's multiplier), whatever the base length.
        rows_per_second = song["tempo"] * 4.6 / 120.0 * multiplier
        seconds = rows / rows_per_second
        n = len(tiles)
        print(f"| {song['name']} | {n} | {100 * singles / n:.0f} % | {100 * holds / n:.0f} % | {doubles} "
              f"| {n / seconds:.2f} | {seconds:.0f} |")


if __name__ == "__main__":
    main()
