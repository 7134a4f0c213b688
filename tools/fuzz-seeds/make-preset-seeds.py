#!/usr/bin/env python3
"""Writes the preset fuzzer's seed corpus (tests/fuzz/corpus/preset) from the state seeds.

Each seed frames files as the fuzzer reads them: a count byte, then per file a name byte, a
two-byte little-endian length and the content. Rerun after changing the state seeds."""
import os, struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fuzz")
states = {n: open(os.path.join(here, "corpus", "state", n), "rb").read()
          for n in sorted(os.listdir(os.path.join(here, "corpus", "state")))}
out = os.path.join(here, "corpus", "preset")
os.makedirs(out, exist_ok=True)

# Name bytes index the fuzzer's table: 0 Default, 1 default, 3 Vocal, 4 vocal, 5 Bass, 6 Zed,
# 8 .hidden, 9 "Mid Air"; +128 appends the file's position to the name.
def frame(files):
    data = bytes([len(files) - 1])
    for name, content in files:
        data += bytes([name]) + struct.pack("<H", len(content)) + content
    return data

fresh = states["fresh"]
seeds = {
    "default-only": [(0, fresh)],
    "three-presets": [(3, fresh), (5, states["extra"]), (6, fresh)],
    "no-default-and-garbage": [(3, fresh), (9, b"not a preset at all"), (5, b"VC2!\xff\xff\xff\xff")],
    "case-and-dots": [(1, fresh), (4, fresh), (8, fresh), (3, states["nested"])],
    "hang-and-empty": [(0, states["hang"]), (6, b""), (5 + 128, fresh)],
    "six": [(0, fresh), (3, fresh), (4, fresh), (5, states["extra"]), (6, states["nested"]), (9, fresh)],
}
for name, files in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(frame(files))
