#!/usr/bin/env python3
"""Writes the seed sequences of the command fuzz target (fuzz/corpus/commands/): the action byte layout is the
one fuzz/commands_harness.h reads."""
import os

CODES = ["title", "axes", "flat", "logfreq", "bps", "sel_left", "sel_right", "sel_partial", "sel_all",
         "sel_partial_inv", "sel_all_inv", "split", "join", "remove", "extend", "merge", "fade_in", "fade_out",
         "gain", "pitch", "time", "scale", "mirror", "retro", "export_all", "export_sel", "sel_none", "cmix_all",
         "cmix_sel", "envelope", "spear_all", "spear_sel", "play_zone", "harmonics", "replicate", "arbitrary",
         "sdif_all", "sdif_sel", "pick"]
MODS = [0, 1, 2, 4, 3, 5, 6]


def menu(name, text="", mods=0):
    t = text.encode()
    assert len(t) < 256
    return bytes([0, CODES.index(name), MODS.index(mods), len(t)]) + t


def key(ch, mods=0, text=""):
    t = text.encode()
    return bytes([1, ord(ch), MODS.index(mods), len(t)]) + t


def repeat(n, action):
    return bytes([7, n - 1]) + action


def mouse(button, state, mods, x, y):
    return bytes([3, button, state, MODS.index(mods), x // 4, y // 4])


def motion(x, y):
    return bytes([4, x // 4, y // 4])


PULL = bytes([6, 0, 0])
FRAME = bytes([5, 0, 0])
EDIT = menu("flat") + menu("bps") + menu("sel_all")

SEEDS = {
    "gain-twice": EDIT + repeat(2, menu("gain", "3e38\n")),
    "time-twice": EDIT + repeat(2, menu("time", "3e38\n")),
    "scale-stretch": EDIT + menu("scale", "3.4e38 1 1\n"),
    "pitch-sixty": EDIT + repeat(60, menu("pitch", "4\n")),
    "glide-key": EDIT + repeat(120, key(")")),
    "drag-times": EDIT + key("x") + b"".join(
        mouse(1, 0, 1, 100, 300) + motion(900, 300) + mouse(1, 1, 1, 900, 300) for _ in range(120)),
    "pitch-then-arbitrary": EDIT + repeat(59, menu("pitch", "4\n")) + menu("arbitrary", "4\n"),
    "time-then-reverse": EDIT + repeat(2, menu("time", "1e38\n")) + menu("retro", "*\n"),
    "harmonics-thrice": EDIT + repeat(3, menu("harmonics", "511 a 1 c\n")),
    "arbitrary-twenty": EDIT + repeat(5, menu("arbitrary",
                                              " ".join("%.1f" % (1 + k / 10) for k in range(1, 21)) + " c\n")),
    "time-then-scrub": EDIT + menu("time", "1e37\n") + mouse(1, 0, 4, 300, 300) + motion(500, 300) + PULL +
                       motion(700, 300) + PULL + mouse(1, 1, 4, 700, 300) + FRAME,
    "sdif-long-span": EDIT + menu("time", "1e9\n") + menu("sdif_all", "out.sdif\n0\n"),
    "reverse-lone-point": EDIT + menu("retro", "*\n") + FRAME,
    "long-name": EDIT + menu("sdif_all", "n" * 150 + "\n0\n"),
    "export-and-play": EDIT + menu("export_all", "p.txt\n") + menu("spear_all", "s.txt\n") +
                       menu("cmix_all", "c.sco\n1 2 3\n") + key("z") + PULL + FRAME,
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "commands")
os.makedirs(here, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
