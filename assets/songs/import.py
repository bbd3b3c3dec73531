#!/usr/bin/env python3
"""Makes the catalogue's imported songs from their ABC sources.

For every line of songs.txt: abc2midi writes abc/KEY.abc as a MIDI file, `keyrush-tool
import-midi` turns that into a song entry, and the entry goes into assets/config.json under
KEY, replacing the entry of that key if there is one (keeping its id) or else appended at the
end of the songs with the next free id and its song leaderboards. The tool's report of each
song is written to build/songs/KEY.report.

usage: assets/songs/import.py [--tool PATH] [KEY ...]
"""
import argparse
import collections
import json
import pathlib
import re
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent


def field(text, name):
    match = re.search(r"^" + name + r":(.*)$", text, re.MULTILINE)
    return match.group(1).strip() if match else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default=str(ROOT / "build/release/app/keyrush-tool"))
    parser.add_argument("keys", nargs="*")
    args = parser.parse_args()

    config_path = ROOT / "assets/config.json"
    config = json.loads(config_path.read_text(), object_pairs_hook=collections.OrderedDict)
    songs = config["songs"]
    settings = config["settings"]
    work = ROOT / "build/songs"
    work.mkdir(parents=True, exist_ok=True)

    for line in (HERE / "songs.txt").read_text().splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        key, album, currency, value, options = words[0], words[1], words[2], int(words[3]), words[4:]
        if args.keys and key not in args.keys:
            continue
        abc = HERE / "abc" / (key + ".abc")
        text = abc.read_text()
        name = field(text, "T")
        artist = re.split(r"[,(]", field(text, "C"))[0].strip()
        midi = work / (key + ".mid")
        subprocess.run(["abc2midi", str(abc), "-o", str(midi)], check=True, stdout=subprocess.DEVNULL)
        song_id = songs[key]["id"] if key in songs else max(s["id"] for s in songs.values()) + 1
        run = subprocess.run(
            [args.tool, "import-midi", str(midi), "--name", name, "--artist", artist, "--album", album,
             "--id", str(song_id)] + options,
            capture_output=True, text=True)
        (work / (key + ".report")).write_text(run.stderr)
        if run.returncode != 0:
            sys.exit(f"{key}: {run.stderr}")
        entry = next(iter(json.loads(run.stdout, object_pairs_hook=collections.OrderedDict).values()))
        entry["price"] = [collections.OrderedDict([("currency", currency), ("value", value)])]
        songs[key] = entry
        for platform in ("IOS", "Android"):
            board = platform.lower() + ".keyrush." + key
            if board not in settings["leaderboards" + platform]:
                settings["leaderboards" + platform].append(board)
        print(f"{key}: {name} ({artist}), id {song_id}")

    config_path.write_text(json.dumps(config, indent=2, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
