"""Binary SDIF as a user meets it: analyses written by other tools opened as they are, kinds of file the program
refuses, and the table saved with Ctrl+S and the Export menu, read back by the program and by an independent
reader of the format written here."""
import os
import re
import shutil
import struct

import pytest

from conftest import data, finish
from test_menu import QUIT_ENV, listed_table, listing, quit_with_status_0, say, start
from test_readers import READY, f32
from test_window import xdo


def sdif_file(path):
    """An independent reading of a binary SDIF file: checks the header, every chunk's size against its matrices
    (data padded to 8 bytes) and returns (name-value entries, [(signature, time, stream, [matrices])]), each
    matrix (signature, data type, rows, columns, values row by row)."""
    raw = open(path, "rb").read()
    assert raw[:4] == b"SDIF"
    head, = struct.unpack(">I", raw[4:8])
    assert head == 8 and struct.unpack(">II", raw[8:16]) == (3, 1)
    pos, names, frames = 8 + head, {}, []
    while pos < len(raw):
        sig, size = struct.unpack(">4sI", raw[pos:pos + 8])
        assert size % 8 == 0 and pos + 8 + size <= len(raw), (sig, size)
        if sig == b"1TYP":  # type declarations: text, given as (signature, None, None, text)
            frames.append((sig, None, None, raw[pos + 8:pos + 8 + size].decode()))
            pos += 8 + size
            continue
        t, stream, count = struct.unpack(">dII", raw[pos + 8:pos + 24])
        at, end, mats = pos + 24, pos + 8 + size, []
        for _ in range(count):
            msig, dtype, rows, cols = struct.unpack(">4sIII", raw[at:at + 16])
            width = dtype & 0xFF
            n = rows * cols * width
            body = raw[at + 16:at + 16 + n]
            assert set(raw[at + 16 + n:at + 16 + (n + 7) // 8 * 8]) <= {0}, "padding is zeros"
            if dtype == 0x0301:
                for line in body.decode().split("\n"):
                    if line:
                        k, v = line.split("\t")
                        names[k] = v
                values = []
            else:
                fmt = {4: "f", 8: "d"}[width]
                flat = struct.unpack(">" + fmt * (rows * cols), body)
                values = [flat[r * cols:(r + 1) * cols] for r in range(rows)]
            mats.append((msig, dtype, rows, cols, values))
            at += 16 + (n + 7) // 8 * 8
        assert at == end, "the matrices fill their frame"
        frames.append((sig, t, stream, mats))
        pos = end
    return names, frames


def close(a, b, rel):
    return abs(a - b) <= max(2e-6, rel * abs(b))  # the listing prints six decimals


# Binary files from the corpus beside their text twins, with the lines the binary reading prints.
TWINS = {
    "test2.sdif": ["SinusoidalTracks;", "Reading the 1TRC frames of stream 0", "Num. Partials: 20",
                   "revisiting SDIF File", "importing SDIF File", "All corrupt partials removed"],
    "africa.hrm.sdif": ["HarmonicTracks;", "Reading the 1HRM frames of stream 0", "Num. Partials: 8"],
    "lic.sdif": ["Reading the 1FQ0 frames of stream 1", "Proceeding with f0 SDIF file import",
                 "PARTIAL # 0   179 POINTS"],
    "bass.sdif": ["Reading the 1TRC frames of stream 0", "Track numbers start at 0: each is read as number + 1",
                  "Num. Partials: 1987"],
}


@pytest.mark.parametrize("name", sorted(TWINS))
def test_binary_analysis_opens_as_its_text_twin(run_app, workdir, name):
    for f in (name, name + ".txt"):
        shutil.copy(data(f), os.path.join(workdir, f))
    binary, text = listing(run_app, workdir, name), listing(run_app, workdir, name + ".txt")
    for line in TWINS[name]:
        assert "\n" + line + "\n" in binary, line
    got, want = listed_table(binary), listed_table(text)
    assert [len(p) for p in got] == [len(p) for p in want]
    for p, q in zip(got, want):
        for (t, f, a), (t2, f2, a2) in zip(p, q):
            assert close(t, t2, 1e-5) and close(f, f2, 1e-5) and abs(a - a2) < 2e-3, ((t, f, a), (t2, f2, a2))


@pytest.mark.parametrize("name,line", [
    ("Cbass.res.sdif", "Lumentrove> This SDIF file holds no 1TRC, 1HRM, 1FQ0 or RBEP frames (its frames: 1RES)"),
    ("mrk.sdif", "Lumentrove> This SDIF file holds no 1TRC, 1HRM, 1FQ0 or RBEP frames (its frames: 1MRK)"),
])
def test_files_without_partials_are_refused_with_status_1(run_app, workdir, name, line):
    shutil.copy(data(name), os.path.join(workdir, name))
    out, status = finish(run_app(name))
    assert status == 1
    assert line in out
    assert READY not in out


def test_blandcello_bandwidth_enhanced_partials_open_one_per_track(run_app, workdir):
    shutil.copy(data("blandcello.sdif"), os.path.join(workdir, "blandcello.sdif"))
    out = listing(run_app, workdir, "blandcello.sdif")
    assert "\nReading the RBEP frames of stream 1\n" in out
    assert "\nNum. Partials: 75\n" in out
    assert len(listed_table(out)) == 75


def ctrl_s(win):
    xdo(win.display, "mousemove", "--window", win.wid, "300", "300")
    xdo(win.display, "key", "ctrl+s")


def test_save_reopens_as_the_same_table_and_reads_as_sdif(run_app, display, workdir):
    child, win, pop, text = start(run_app, display, workdir, "bell.pt")
    count = int(re.search(r"Importing (\d+) partials", text).group(1))
    ctrl_s(win)
    say(child, "Export: Save\t Save\n", "Enter file name (Enter for bell.sdif): \n" + " " * 17)
    child.send("bell.sdif\n")
    say(child, "Saving %d partials to: bell.sdif\n\tdone\n" % count)
    # Again: the same name, without a question, since this run wrote that file.
    ctrl_s(win)
    say(child, "Export: Save\t Save\nSaving %d partials to: bell.sdif\n\tdone\n" % count)
    # Save As onto a file this run did not write asks first; "n" leaves it alone.
    with open(os.path.join(workdir, "notes.txt"), "w") as f:
        f.write("mine\n")
    pop.choose("Export", "Save As...")
    say(child, "Export: Save As...\t Save As\n", "Enter file name: \n" + " " * 17)
    child.send("notes.txt\n")
    say(child, "File notes.txt exists\n", "Replace existing file? (y/n)")
    child.send("n\n")
    say(child, "Command cancelled\n")
    pop.choose("Export", "SDIF", "Binary All...")
    say(child, "Export: SDIF -binary all partials\t ", "Lumentrove > Export all partials to binary SDIF file\n",
        "Enter file name: \n" + " " * 17)
    child.send("all.sdif\n")
    say(child, "Exporting %d partials to: all.sdif\n" % count, "Lumentrove > done\n")
    quit_with_status_0(pop, child)
    assert open(os.path.join(workdir, "notes.txt")).read() == "mine\n"

    names, frames = sdif_file(os.path.join(workdir, "bell.sdif"))
    assert names["EndsTreated"] == "yes" and names["TableName"] == "SinusoidalTracks"
    assert names["Analysis"] == "bell.pt" and names["creator"] == "Lumentrove"
    assert frames[0][0] == b"1NVT"
    tracks = frames[1:]
    times = [t for _, t, _, _ in tracks]
    assert times == sorted(set(times)), "one frame per time, ascending"
    rows = 0
    for sig, _, stream, mats in tracks:
        assert sig == b"1TRC" and stream == 0 and len(mats) == 1
        msig, dtype, n, cols, values = mats[0]
        assert (msig, dtype, cols) == (b"1TRC", 0x0008, 4) and n == len(values) > 0
        assert all(1 <= v[0] <= count and v[0] == int(v[0]) for v in values)
        rows += n
    assert open(os.path.join(workdir, "all.sdif"), "rb").read() == open(os.path.join(workdir, "bell.sdif"), "rb").read()

    # Opened again, it is the table that was saved: every breakpoint, no end treatment added.
    before = listed_table(listing(run_app, workdir, "bell.pt"))
    reopened = listing(run_app, workdir, "bell.sdif")
    assert "\nWritten by this program: levels and phases are read as saved\n" in reopened
    assert listed_table(reopened) == before
    assert rows == sum(len(p) for p in before)


def test_save_keeps_the_points_of_a_partial_whose_times_go_back(run_app, display, workdir):
    # A SPEAR partials text whose first partial goes back in time twice: the reader keeps it as written.
    with open(os.path.join(workdir, "back.txt"), "w") as f:
        f.write("par-text-partials-format\npoint-type time frequency amplitude\npartials-count 2\npartials-data\n"
                "0 5 0.000000 0.400000\n0.0 440.0 0.1 0.3 450.0 0.2 0.2 460.0 0.3 0.4 470.0 0.2 0.1 480.0 0.1\n"
                "1 3 0.100000 0.300000\n0.1 880.0 0.05 0.2 890.0 0.05 0.3 900.0 0.05\n")
    before = listing(run_app, workdir, "back.txt")
    assert [t for t, _, _ in listed_table(before)[0]] == [0.0, 0.3, 0.2, 0.4, 0.1]
    child, win, pop, _ = start(run_app, display, workdir, "back.txt")
    ctrl_s(win)
    say(child, "Export: Save\t Save\n", "Enter file name (Enter for back.sdif): \n" + " " * 17)
    child.send("back.sdif\n")
    say(child, "Saving 2 partials to: back.sdif\n\tdone\n")
    quit_with_status_0(pop, child)

    # Other tools see frames in ascending time, each track's 1TRC rows never going back, and the points those
    # rows leave out in a matrix the file declares.
    _, frames = sdif_file(os.path.join(workdir, "back.sdif"))
    declared = [text for sig, _, _, text in frames if sig == b"1TYP"]
    assert len(declared) == 1 and "1MTD XBPT" in declared[0] and "1FTD 1TRC" in declared[0]
    tracks = [fr for fr in frames if fr[0] == b"1TRC"]
    times = [t for _, t, _, _ in tracks]
    assert times == sorted(set(times)), "one frame per time, ascending"
    latest, first_track, aside = {}, [], []
    for _, t, _, mats in tracks:
        for msig, _, _, _, values in mats:
            if msig == b"1TRC":
                for row in values:
                    assert latest.get(row[0], t) <= t, ("track goes back", row[0], t)
                    latest[row[0]] = t
                    first_track += [t] if row[0] == 1 else []
            elif msig == b"XBPT":
                aside += [(int(row[0]), int(row[1]), row[2]) for row in values]
    # The left-out points, each put at its position among the track's rows, give the partial back.
    assert aside and all(index == 1 for index, _, _ in aside)
    for _, at, t in sorted(aside):
        first_track.insert(at, t)
    assert first_track == [f32(t) for t in (0.0, 0.3, 0.2, 0.4, 0.1)]

    # Opened again, it is the table that was saved, every point in its place and nothing left out.
    reopened = listing(run_app, workdir, "back.sdif")
    assert "Left out" not in reopened
    assert listed_table(reopened) == listed_table(before)
