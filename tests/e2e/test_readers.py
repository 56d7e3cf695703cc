"""The readers as a user meets them: real analyses from other tools opened with the real program, their
recognition lines, the ranges it prints and, with option letter d, the whole table it lists; files it refuses;
and the interactive reader's dialogue."""
import math
import os
import re
import shutil
import struct

import pexpect
import pytest

from conftest import confirm_closing, data, finish

READY = "Current working folder is:"


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def db(a):
    return f32(20 * math.log10(a)) if a > 0 else -140.0


# Reference readers, written from the file formats, for the well-formed files under test. Each returns the
# table (a list of partials of (time, freq, amp)) and the ranges the program prints after reading.

def spear_partials(words):
    p = int(words[words.index("partials-count") + 1])
    i = words.index("partials-data") + 1
    table = []
    for _ in range(p):
        n = int(words[i + 1])
        i += 4
        pts = []
        for _ in range(n):
            t, f, a = (f32(float(w)) for w in words[i:i + 3])
            pts.append((t, f, db(a)))
            i += 3
        table.append(pts)
    freqs = [b[1] for part in table for b in part]
    amps = [b[2] for part in table for b in part]
    return table, min(freqs + [24000]), max(freqs + [0]), max(amps + [-120])


def spear_frames(words):
    p = int(words[words.index("partials-count") + 1])
    f = int(words[words.index("frame-count") + 1])
    i = words.index("frame-data") + 1
    table = [[] for _ in range(p)]
    for _ in range(f):
        t, n = f32(float(words[i])), int(words[i + 1])
        i += 2
        for _ in range(n):
            k, fr, a = int(words[i]), f32(float(words[i + 1])), f32(float(words[i + 2]))
            i += 3
            if 0 <= k < p:
                table[k].append((t, fr, db(a)))
    table = [part for part in table if part]
    freqs = [b[1] for part in table for b in part]
    amps = [b[2] for part in table for b in part]
    return table, min(freqs + [22050]), max(freqs + [1]), max(amps + [-200])


def sdif_frames(words, sig):
    """(time, [rows]) of every frame of signature sig, rows being lists of words."""
    i = words.index("SDFC") + 1
    frames = []
    while i < len(words) and words[i] != "ENDC":
        if words[i] != sig:
            i += 1
            continue
        nmat, t = int(words[i + 1]), words[i + 3]
        i += 4
        rows = []
        for _ in range(nmat):
            msig, r, c = words[i], int(words[i + 2]), int(words[i + 3])
            i += 4
            for _ in range(r):
                if msig == sig:
                    rows.append(words[i:i + c])
                i += c
        frames.append((f32(float(t)), rows))
    return frames


def sdif_tracks(words, sig):
    tracks = {}
    for t, rows in sdif_frames(words, sig):
        for row in rows:
            tracks.setdefault(int(row[0]), []).append((t, f32(float(row[1])), db(f32(float(row[2])))))
    maxamp = max([-200] + [b[2] for part in tracks.values() for b in part])
    table = []
    lo, hi = 22050.0, 1.0
    for k in sorted(tracks):
        pts, n = [], len(tracks[k])
        for j, (t, fr, a) in enumerate(tracks[k]):
            fr = min(max(fr, 4.0), 22050.0)
            hi, lo = max(hi, fr), min(lo, fr)
            if j == n - 2 and a > -64:
                a = f32(a - 36)
            elif j == n - 1 and a > -140:
                a = -140.0
            elif j == 0:
                a = f32(a - 6)
            pts.append((t, fr, a))
        table.append(pts)
    return table, lo, hi, maxamp


def sdif_fundamental(words):
    pts = [(t, f32(float(rows[0][0])), 0.0) for t, rows in sdif_frames(words, "1FQ0") if rows]
    freqs = [b[1] for b in pts]
    return [pts], min(freqs + [22050]), max(freqs + [1]), 0.0


FILES = {
    "bell.txt": (spear_partials, ["SPEAR partials file recognized: bell.txt", "Partials: 82", "SPEAR file OK"]),
    "africa-frames.txt": (spear_frames, ["SPEAR frames file recognized: africa-frames.txt", "Partials: 127",
                                         "Frames  : 834", "SPEAR frames file OK"]),
    "test2.sdif.txt": (lambda w: sdif_tracks(w, "1TRC"),
                       ["SinusoidalTracks;", "SDFC", "1TRC", "success!", "Num. Partials: 20",
                        "revisiting SDIF File", "importing SDIF File", "All corrupt partials removed"]),
    "africa.hrm.sdif.txt": (lambda w: sdif_tracks(w, "1HRM"),
                            ["HarmonicTracks;", "1HRM", "success!", "Num. Partials: 8", "importing SDIF File"]),
    # No name table: "SDIF", "SDFC", then the frames, as the SDIF text tools write it.
    "lick5.sdif.txt": (lambda w: sdif_tracks(w, "1TRC"),
                       ["SDIF", "1TRC", "success!", "Num. Partials: 81", "revisiting SDIF File", "importing SDIF File",
                        "All corrupt partials removed"]),
    "lic.sdif.txt": (sdif_fundamental, ["1FQ0", "success!", "Proceeding with f0 SDIF file import",
                                        "revisiting SDIF File", "PARTIAL # 0   179 POINTS"]),
}


def open_until_ready(run_app, workdir, name, *opts):
    shutil.copy(data(name), os.path.join(workdir, name))
    child = run_app(name, *opts)
    child.expect_exact(READY, timeout=60)
    out = child.before
    child.expect_exact("Initializing graphics:", timeout=60)  # never killed inside a JACK call
    child.terminate(force=True)
    return out.replace("\r\n", "\n")


@pytest.mark.parametrize("name", sorted(FILES))
def test_real_analysis_loads_with_its_lines_ranges_and_table(run_app, workdir, name):
    reference, lines = FILES[name]
    with open(data(name)) as f:
        table, lo, hi, maxamp = reference(f.read().split())
    out = open_until_ready(run_app, workdir, name, "-d")
    for line in lines:
        assert "\n" + line + "\n" in out, line
    start = min(p[0][0] for p in table)
    end = max(p[-1][0] for p in table)
    assert "snd. start = %f\tsnd.length = %7.3f\n" % (start, end) in out
    assert "max. freq. = %8.2f\tmin. freq. = %8.2f\n" % (hi, lo) in out
    assert "max. amp.  = %8.3f dB\n" % maxamp in out
    # The listing of option d, after the evaluation, against the reference table.
    listed = re.findall(r"^\[(\d+)\]\[(\d+)\]\t (\S+)\t(\S+)\t(\S+)$", out, re.M)
    expected = [(str(i), str(j), "%f" % t, "%f" % fr, "%f" % a)
                for i, part in enumerate(table) for j, (t, fr, a) in enumerate(part)]
    assert listed == expected


def test_sdif_text_without_a_name_table_is_known_by_its_first_frame(run_app, workdir):
    out = open_until_ready(run_app, workdir, "lick5.sdif.txt")
    assert "Opening: lick5.sdif.txt \nSDIF\nSDIF\n1TRC\nsuccess!\nSDFC\n" in out
    assert "Cannot recognize file type" not in out


def test_unrecognised_text_is_read_interactively(run_app, workdir):
    with open(os.path.join(workdir, "peaks.txt"), "w") as f:
        f.write("peaks: 220, 330 and 440 Hz\n")
    child = run_app("peaks.txt", "-d")  # d: the point count of each partial is said too
    child.expect_exact("Lumentrove> Cannot recognize file type\r\nLumentrove> Try to read interactively?\r\n")
    child.expect_exact("Lumentrove> ")
    child.send("y\n")
    child.expect_exact("Lumentrove> Reading interactively:\r\nLumentrove> Please confirm (y/n): ")
    child.send("y\n")
    child.expect_exact("(no space, in reading order): ")
    child.send("f\n")
    for value in ("220", "330", "440"):
        child.expect_exact('    text:  "%s"  \t(f|a|d/n)?: ' % value)
        child.send("f\n")
    child.expect_exact("End reading.")
    child.expect_exact("Lumentrove> Enter: <duration> <points/s.> <amp(dB)> <decay/s.>")
    child.send("1 10 -20 0\n")
    child.expect_exact(READY, timeout=60)
    out = child.before.replace("\r\n", "\n")
    child.terminate(force=True)
    assert "Num. Partials: 3\n" in out
    assert "npoints[2] = 10\n" in out
    assert "snd. start = 0.000000\tsnd.length =   0.900\n" in out
    assert "max. freq. =   440.00\tmin. freq. =   220.00\n" in out
    assert "max. amp.  =  -20.000 dB\n" in out


def test_interactive_reading_declined_ends_with_the_closing_dialogue(run_app, workdir):
    with open(os.path.join(workdir, "notes.txt"), "w") as f:
        f.write("1 2 3\n")
    child = run_app("notes.txt")
    child.expect_exact("Lumentrove> ")
    child.send("y\n")
    child.expect_exact("Please confirm (y/n): ")
    child.send("n\n")
    child.expect_exact("Lumentrove> Please confirm (enter y): ")
    confirm_closing(child, "notes.txt")


@pytest.mark.parametrize("text,message", [
    ("par-text-partials-format point-type time frequency amplitude partials-data 0 1 0 0 0 100 1",
     "Lumentrove > file sub-type not recognized"),
    ("par-text-partials-format point-type partials-count 2 partials-data 0 1 0 0 0 100 1",
     "Lumentrove > SPEAR file corrupt\r\nExiting"),
    ("par-text-partials-format point-type partials-count 1 partials-data 0 1 0 0 0 loud 1",
     'Lumentrove > not a number: "loud" (word 11)'),
    ("par-text-frame-format point-type partials-count 2 frame-count 5 frame-data 0.1 1 0 100 1",
     "Lumentrove > frame-count 5 does not fit the file\r\nLumentrove > SPEAR frames file corrupt\r\nExiting"),
    ("SDIF\n1NVT\n{\nTableName SinusoidalTracks;\n}\nSDFC\n1TRC 1 0 0\n1TRC 0x0004 9 4\n1 100 0.5 0\nENDC\nENDF\n",
     'File corrupt: count does not fit the file: "9"'),
])
def test_broken_files_are_refused_with_status_255(run_app, workdir, text, message):
    with open(os.path.join(workdir, "broken.txt"), "w") as f:
        f.write(text)
    out, status = finish(run_app("broken.txt"))
    assert status == 255
    assert message in out
    assert READY not in out
