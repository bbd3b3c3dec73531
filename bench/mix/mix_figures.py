#!/usr/bin/env python3
"""Figures of the mix for bench/README.md: for every song of a configuration on every instrument,
the samples of a keyrush-tool render at the limiter's ceiling and their longest run, and per song
the level of the melody against the accompaniment (each rendered alone on the start instrument).

usage: bench/mix/mix_figures.py TOOL CONFIG INSTALL_DIR [WAV ...]
Extra WAV files (a game's --audio-out, say) are counted the same way."""
import json
import math
import subprocess
import sys
import tempfile
import wave
from array import array

CEILING = round(0.97 * 32767)  # the mixer's limiter threshold in 16-bit samples


def samples(path):
    with wave.open(path) as w:
        data = array("h")
        data.frombytes(w.readframes(w.getnframes()))
    return data


def ceiling_figures(path):
    at, run, longest, peak = 0, 0, 0, 0
    for s in samples(path):
        peak = max(peak, abs(s))
        if abs(s) >= CEILING:
            at += 1
            run += 1
            longest = max(longest, run)
        else:
            run = 0
    return at, longest, peak / 32768.0


def rms_db(path):
    data = samples(path)
    power = sum(s * s for s in data) / max(1, len(data))
    return 10 * math.log10(power / 32768.0**2) if power > 0 else float("-inf")


def render(tool, config, install, song, instrument, out, voices="all"):
    subprocess.run([tool, "render", "--config", config, "--song", song, "--instrument", instrument,
                    "--out", out, "--install-dir", install, "--voices", voices],
                   check=True, stdout=subprocess.DEVNULL)


def main():
    tool, config, install = sys.argv[1:4]
    doc = json.load(open(config))
    songs = list(doc["songs"].keys())
    instruments = [i["id"] for i in doc["settings"]["instruments"]]
    start = doc["settings"]["startInstrument"]
    with tempfile.TemporaryDirectory() as tmp:
        wav = tmp + "/r.wav"
        print("| song | instrument | samples at ceiling | longest run | peak |")
        print("|---|---|---|---|---|")
        for song in songs:
            for instrument in instruments:
                render(tool, config, install, song, instrument, wav)
                at, longest, peak = ceiling_figures(wav)
                print(f"| {song} | {instrument} | {at} | {longest} | {peak:.2f} |")
        print()
        print(f"| song | backTrackVolumeAdjust | melody dB | accompaniment dB | melody above accompaniment |")
        print("|---|---|---|---|---|")
        for song in songs:
            render(tool, config, install, song, start, wav, "melody")
            melody = rms_db(wav)
            render(tool, config, install, song, start, wav, "accompaniment")
            accompaniment = rms_db(wav)
            adjust = doc["songs"][song]["backTrackVolumeAdjust"]
            print(f"| {song} | {adjust} | {melody:.1f} | {accompaniment:.1f} | {melody - accompaniment:.1f} dB |")
    for path in sys.argv[4:]:
        at, longest, peak = ceiling_figures(path)
        print(f"\n{path}: {at} samples at the ceiling, longest run {longest}, peak {peak:.2f}")


if __name__ == "__main__":
    main()
