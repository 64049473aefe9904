#!/usr/bin/env python3
"""Measures the game itself as a player runs it: the built BrakkaVendrisk in a
copy of its run folder, on its own Xvfb server at 1024x768, driven by real key
and mouse events (xdotool), exactly as the end-to-end sessions run it
(tests/e2e/brakka_e2e.py, whose Session this uses).

Scenarios (--only picks some, comma-separated):
  title    the title screen, the pointer resting over the picture
  select   the level-select screen
  level1   level 1 in play, W held and the hero turning a little now and then
  level4   level 4 in play, the same (the save file has levels 1 to 3 done)
Every session starts the game afresh, so each also gives the start-up figures.

For each scenario and game folder, over a measuring window of --window
seconds, repeated --repeats times with the scenarios and the game folders
interleaved, it prints the median and the range of:
  - CPU per drawn frame, all threads: utime + stime of the process
    (/proc/<pid>/stat) over the window, divided by the frames drawn in it;
    the same split into the main thread, the software GL threads (llvmpipe-*)
    and the rest (/proc/<pid>/task/*/stat);
  - the CPU as % of one core, the drawn frames per second, the real time
    per drawn frame and how much of it the game spends inside the buffer
    swap (waiting for the software GL to finish the frame and hand it to the
    X server);
  - the CPU of the X server per drawn frame (not the game's: it takes the
    frames the game hands over);
  - in play, game time / real time: the HUD's time left, read glyph by glyph
    off the screen at a change of its seconds before and after the window,
    against the real time between the two changes;
  - resident memory (VmRSS of /proc/<pid>/status, sampled twice a second):
    the median and the maximum over the window;
  - start-up: the seconds from exec to the first drawn frame (the first
    buffer swap) and until the title picture shows on the screen (grabbed
    as fast as xwd allows from exec on; this trails the swap of the frame
    that shows it by the X server's taking of the frame and half the gap
    between grabs, some 30 ms). Where the two lie further apart, the game
    drew frames without the title picture first.

Drawn frames are counted by bench/swap_counter.cpp, a small library preloaded
into the game (LD_PRELOAD) that wraps SDL_GL_SwapWindow and keeps the count
and the swap times in a file named by BRAKKA_SWAP_COUNTS. It is built with the
benchmarks (BRAKKA_BENCH=ON) into build/bench/libbrakka_swap_counter.so.

Run it from the source tree once the game and the benchmarks are built:

  python3 bench/play_in_game.py                       # build/run, all scenarios
  python3 bench/play_in_game.py --only level4 --window 20 --repeats 5
  python3 bench/play_in_game.py --game-dir before=/other/build/run \\
                                --game-dir after=build/run   # interleaved

Needs Xvfb, xdotool, xwd and ImageMagick, as the end-to-end tests do. The
machine's load average is printed before and after: figures from a busy
machine are not comparable with those from a quiet one, so compare game
folders within one run. This is a measuring tool, not a test.
"""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import argparse
import os
import re
import shutil
import statistics
import struct
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

import brakka_e2e as E  # noqa: E402
import screens as S  # noqa: E402
from test_play_views import write_save  # noqa: E402

SCENARIOS = ("title", "select", "level1", "level4")
CLK_TCK = os.sysconf("SC_CLK_TCK")

# The HUD's time left, "MM:SS", in one of its colours by the medal still on.
HUD_COLOURS = ((0xFF, 0xFF, 0xFF), (0xF0, 0xFF, 0x00), (0xAF, 0xAF, 0xAF), (0xF0, 0x7F, 0x00),
               (0x7F, 0x00, 0x00))
HUD_TIME = re.compile(r"^(\d\d):(\d\d)$")


def log(*parts):
    E.log(*parts)


# --------------------------------------------------------------------------
# The drawn-frame record written by the preloaded swap counter


class SwapRecord:
    """Reads the file the swap counter keeps: 8-byte little-endian fields
    (magic, version, swaps, load time, first swap, latest swap, kept count,
    time inside the swaps) then the times of the first swaps, all
    CLOCK_MONOTONIC nanoseconds."""

    HEAD = struct.Struct("<8s7Q")

    def __init__(self, path):
        self.path = path

    def read(self):
        """(swaps, first swap time, times of the first swaps, time inside the
        swaps) in seconds of time.monotonic(), or None before the first swap."""
        try:
            with open(self.path, "rb") as f:
                data = f.read()
        except OSError:
            return None
        if len(data) < self.HEAD.size:
            return None
        magic, version, swaps, _, first, _, kept, in_swap = self.HEAD.unpack_from(data)
        if magic != b"BKSWAPS1" or version != 2:
            return None
        kept = min(kept, (len(data) - self.HEAD.size) // 8)
        times = struct.unpack_from("<%dQ" % kept, data, self.HEAD.size)
        return swaps, first / 1e9, [t / 1e9 for t in times], in_swap / 1e9

    def swaps(self):
        """(swaps, seconds inside them) so far."""
        r = self.read()
        return (r[0], r[3]) if r else (0, 0.0)


# --------------------------------------------------------------------------
# The process, from /proc


def proc_stat_fields(path):
    """(comm, utime + stime in seconds) of a /proc stat file, or None when
    the task is gone. The name may hold spaces and parentheses: the fields
    are counted after the last ')'."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    comm = text[text.index("(") + 1:text.rindex(")")]
    rest = text[text.rindex(")") + 2:].split()
    # utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    return comm, (int(rest[11]) + int(rest[12])) / CLK_TCK


def process_cpu(pid):
    r = proc_stat_fields("/proc/%d/stat" % pid)
    return r[1] if r else None


def thread_cpu(pid):
    """{tid: (name, cpu seconds)} of every thread of the process."""
    out = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tids:
        r = proc_stat_fields("/proc/%d/task/%s/stat" % (pid, tid))
        if r:
            out[int(tid)] = r
    return out


def thread_group(pid, tid, name):
    if tid == pid:
        return "main"
    if name.startswith("llvmpipe"):
        return "llvmpipe"
    return "other"


def resident_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


# --------------------------------------------------------------------------
# Reading the screen


class TitleProbe:
    """A quick look for the title picture: a sparse grid of its pixels
    against the screen, so that start-up can be watched at a high rate."""

    STEP = 16

    def __init__(self, screens):
        self.refs = [self._grid(img) for img in screens.title]

    def _grid(self, img):
        x0, y0, w, h = S.TITLE_BOX
        out = []
        for y in range(y0 + self.STEP // 2, y0 + h, self.STEP):
            i = (y * img.width + x0) * 3
            row = img.data[i:i + w * 3]
            out.append(row[self.STEP // 2 * 3::self.STEP * 3])  # the red channel of every STEP-th pixel
        return b"".join(out)

    def distance(self, img):
        g = self._grid(img)
        return min((sum((a - b) * (a - b) for a, b in zip(g, ref)) / len(ref)) ** 0.5 / 255.0
                   for ref in self.refs)

    def shows_title(self, img):
        # The threshold of the end-to-end tests' title check.
        return self.distance(img) < 0.06


class HudClock:
    """The time left that the HUD shows in play, read off the screen."""

    def __init__(self):
        self.reader = E.GlyphReader(list("0123456789:"))
        self.last = None

    def read(self, img):
        """The seconds left the HUD shows, or None where it cannot be read;
        the text read stays in self.last for the log."""
        box = S.HUD_TIME_BOX
        colour = max(HUD_COLOURS, key=lambda c: img.count_color(c, box, tol=20))
        self.last = self.reader.read(img, box, colour=colour, tol=20)
        m = HUD_TIME.match(self.last)
        if not m:
            return None
        return int(m.group(1)) * 60 + int(m.group(2))


def timed_grab(session):
    """A screenshot and the time it was taken (the middle of the grab)."""
    t0 = time.monotonic()
    img = session.grab()
    return img, (t0 + time.monotonic()) / 2


def next_hud_change(session, clock, timeout=5.0, max_gap=0.35):
    """Waits for the HUD's seconds to change and returns (time, seconds
    left): the time is the middle between the last grab that showed the old
    value and the first that shows the new one, taken only where the two lie
    within max_gap of each other. None when the time left cannot be read."""
    deadline = time.monotonic() + timeout
    prev = None
    unread = 0
    while time.monotonic() < deadline:
        img, t = timed_grab(session)
        value = clock.read(img)
        if value is None:
            # The gap check below leaves out a change across this grab.
            unread += 1
            continue
        if prev is not None and value != prev[1]:
            if t - prev[0] <= max_gap and prev[1] - value == 1:
                return (prev[0] + t) / 2, value
        prev = (t, value)
    log("   the HUD's time left: %d grab(s) unreadable, the last read %r" % (unread, clock.last))
    session.save(img, "hud-unread")
    return None


# --------------------------------------------------------------------------
# One session: start, go to the scenario, measure


class StartWatch(threading.Thread):
    """Watches the screen from the moment the X server is up until the title
    picture shows, grabbing as fast as xwd allows: the last grab without it
    and the first with it bracket the moment it appeared."""

    def __init__(self, session, probe, timeout=30.0):
        super().__init__(daemon=True)
        self.session = session
        self.probe = probe
        self.timeout = timeout
        self.last_without = None  # time of the last grab without the title
        self.first_with = None    # time of the first grab with it
        self.error = None

    def run(self):
        deadline = time.monotonic() + self.timeout
        try:
            while self.session.display is None or self.session.started_at is None:
                if time.monotonic() > deadline:
                    return
                time.sleep(0.005)
            while time.monotonic() < deadline:
                img, t = timed_grab(self.session)
                if self.probe.shows_title(img):
                    self.first_with = t
                    return
                self.last_without = t
        except E.TestFailure as e:
            self.error = str(e)


def startup_figures(session, watch, record):
    """Seconds from exec to the first swap, and to the title picture on the
    screen: the middle between the last grab without it and the first grab
    with it (never before the first swap). The second is what a player sees:
    it trails the swap by the X server's taking of the frame, and is as exact
    as the grabs are frequent (the gap is logged)."""
    r = record.read()
    if not r:
        return None, None
    _, first, times, _ = r
    exec_at = session.started_at
    to_first = first - exec_at
    if watch.first_with is None:
        return to_first, None
    before = watch.last_without if watch.last_without is not None else exec_at
    seen = max(first, (before + watch.first_with) / 2)
    log("   start-up: swaps at %s s; no title on the screen at %.3f s, the title at %.3f s" % (
        ", ".join("%.3f" % (t - exec_at) for t in times[:4]), before - exec_at, watch.first_with - exec_at))
    return to_first, seen - exec_at


class Turner(threading.Thread):
    """Turns the hero a little now and then while W is held: a short press
    of Left, later one of Right, and so on."""

    def __init__(self, session, period=2.5, press=0.25):
        super().__init__(daemon=True)
        self.session = session
        self.period = period
        self.press = press
        self.stop = threading.Event()

    def run(self):
        keys = ("Left", "Right")
        n = 0
        while not self.stop.wait(self.period):
            key = keys[n % 2]
            n += 1
            try:
                self.session.key_down(key)
                time.sleep(self.press)
                self.session.key_up(key)
            except E.TestFailure:
                return


def measure_window(pid, record, seconds, server_pid=None):
    """CPU, frames and memory of the game over a window of that many seconds,
    and the CPU of the X server that takes its frames."""
    rss = []
    t0 = time.monotonic()
    swaps0 = record.swaps()
    cpu0 = process_cpu(pid)
    threads0 = thread_cpu(pid)
    server0 = process_cpu(server_pid) if server_pid else None
    end = t0 + seconds
    while True:
        m = resident_mb(pid)
        if m is not None:
            rss.append(m)
        now = time.monotonic()
        if now >= end:
            break
        time.sleep(min(0.5, end - now))
    swaps1 = record.swaps()
    cpu1 = process_cpu(pid)
    threads1 = thread_cpu(pid)
    server1 = process_cpu(server_pid) if server_pid else None
    t1 = time.monotonic()
    if cpu0 is None or cpu1 is None:
        raise E.TestFailure("the game ended during the measuring window")
    frames = swaps1[0] - swaps0[0]
    wall = t1 - t0
    cpu = cpu1 - cpu0
    groups = {"main": 0.0, "llvmpipe": 0.0, "other": 0.0}
    names = {}
    per_thread = []
    for tid, (name, c) in threads1.items():
        c0 = threads0.get(tid, (name, 0.0))[1]
        g = thread_group(pid, tid, name)
        groups[g] += c - c0
        names.setdefault(g, set()).add(name)
        per_thread.append((c - c0, name))
    if frames > 0:
        per_thread.sort(reverse=True)
        log("   CPU per frame by thread (ms): " + ", ".join(
            "%s %.1f" % (name, 1000.0 * c / frames) for c, name in per_thread if c > 0))
    out = {
        "frames": frames,
        "wall": wall,
        "fps": frames / wall,
        "cpu_pct": 100.0 * cpu / wall,
        "rss_median": statistics.median(rss) if rss else None,
        "rss_max": max(rss) if rss else None,
        "rss_min": min(rss) if rss else None,
        "names": names,
        "load": float(load_average().split()[0]),
    }
    if frames > 0:
        out["cpu_frame"] = 1000.0 * cpu / frames
        for g, c in groups.items():
            out["cpu_frame_" + g] = 1000.0 * c / frames
        out["in_swap"] = 1000.0 * (swaps1[1] - swaps0[1]) / frames
        out["pass_wall"] = 1000.0 * wall / frames
        if server0 is not None and server1 is not None:
            out["server_frame"] = 1000.0 * (server1 - server0) / frames
    return out


class CountedSession(E.Session):
    """An end-to-end session whose game runs with the swap counter preloaded.
    The helper programs started through env() (xdotool) carry it too; they
    never swap, so they leave the record alone."""

    def __init__(self, name, artifacts, run_dir, preload):
        super().__init__(name, artifacts, run_dir=run_dir)
        self.preload = preload
        self.record = SwapRecord(os.path.join(self.tmp, "swaps.bin"))

    def env(self):
        env = super().env()
        env["LD_PRELOAD"] = self.preload
        env["BRAKKA_SWAP_COUNTS"] = self.record.path
        return env


def run_session(scenario, game_dir, args, art_root, index):
    name = "%s-%d" % (scenario, index)
    art = os.path.join(art_root, name)
    os.makedirs(art, exist_ok=True)
    s = CountedSession(name, art, game_dir, args.preload)
    record = s.record
    result = {}
    ok = False
    turner = None
    try:
        if sc_plays(scenario):
            write_save(s.content("BKVD.sav"), 3)
        sc = S.Screens(s)
        watch = StartWatch(s, TitleProbe(sc))
        watch.start()
        s.start()
        watch.join(35)
        if watch.error:
            raise E.TestFailure(watch.error)
        result["start_first"], result["start_title"] = startup_figures(s, watch, record)
        s.wait_for("title screen", sc.is_title, timeout=60)
        pid = s.game.pid
        clock = None
        if scenario == "title":
            time.sleep(args.settle)
            still = sc.is_title
        else:
            s.click(*S.TITLE_PLAY_AREA)
            s.move(*S.SELECT_NOWHERE)
            s.wait_for("level-select screen", sc.is_select, timeout=30)
            if scenario == "select":
                time.sleep(args.settle)
                still = sc.is_select
            else:
                level = int(scenario[-1])
                s.move(*S.level_button(level))
                s.wait_for("level %d's panel" % level, lambda i: sc.panel(i)[0] == level, timeout=20)
                s.click(*S.level_button(level))
                s.move(512, 384)
                s.wait_for("level %d in play" % level, sc.is_play, timeout=120)
                s.key_down("w")
                turner = Turner(s)
                turner.start()
                time.sleep(args.settle)
                clock = HudClock()
                still = sc.is_play
        if clock:
            a = next_hud_change(s, clock)
            if a is None:
                raise E.TestFailure("the HUD's time left did not change readably before the window")
        w = measure_window(pid, record, args.window, s.xvfb.pid)
        if clock:
            # The time left may be hard to read for a while against a bright
            # view behind it: the hero turns on, and the view changes.
            # When it stays unreadable, the window's other figures still stand:
            # only this session's game time is missing from the table.
            b = next_hud_change(s, clock, timeout=12.0)
            if b is None:
                log("   the HUD's time left did not change readably after the window: no game time from this session")
            else:
                w["game_ratio"] = (a[1] - b[1]) / (b[0] - a[0])
                w["hud"] = (a[1], b[1])
        result.update(w)
        last = s.shot("window-end")
        if not still(last):
            raise E.TestFailure("the screen at the window's end is not the %s scenario (%s)" % (scenario, last.path))
        ok = True
    except E.TestFailure as e:
        if s.running():
            try:
                s.shot("failed")
            except E.TestFailure:
                pass
        log("FAILED:", scenario, game_dir, e)
        result["error"] = str(e)
        sys.stderr.write("---- standard error of the game ----\n%s\n" % s.stderr())
    finally:
        if turner:
            turner.stop.set()
            turner.join(2)
        if s.running():
            try:
                s.key_up("w", "Left", "Right")
            except E.TestFailure:
                pass
        s.close(keep=args.keep or not ok)
    return result


# --------------------------------------------------------------------------
# The table

ROWS = (
    ("cpu_frame", "CPU per drawn frame, all threads (ms)", "%.1f"),
    ("cpu_frame_main", "  main thread (ms)", "%.1f"),
    ("cpu_frame_llvmpipe", "  llvmpipe threads (ms)", "%.1f"),
    ("cpu_frame_other", "  other threads (ms)", "%.1f"),
    ("server_frame", "X server's CPU per drawn frame (ms)", "%.1f"),
    ("cpu_pct", "CPU, % of one core", "%.0f"),
    ("fps", "drawn frames per second", "%.1f"),
    ("pass_wall", "real time per drawn frame (ms)", "%.1f"),
    ("in_swap", "  of it inside the buffer swap (ms)", "%.1f"),
    ("game_ratio", "game time / real time", "%.3f"),
    ("rss_median", "resident memory, median (MB)", "%.0f"),
    ("rss_max", "resident memory, max (MB)", "%.0f"),
    ("load", "machine's load average, 1 min", "%.1f"),
    ("start_first", "start-up: first frame (s)", "%.3f"),
    ("start_title", "start-up: title picture seen (s)", "%.3f"),
)
# Compared between game folders, repeat by repeat.
RATIO_ROWS = ("cpu_frame", "cpu_pct", "rss_median")


def summary(values, fmt):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    med = fmt % statistics.median(values)
    if len(values) == 1:
        return med
    return "%s (%s-%s)" % (med, fmt % min(values), fmt % max(values))


def sc_plays(scenario):
    return scenario in ("level1", "level4")


def print_table(results, scenarios, labels, repeats):
    """results[(scenario, label)] = list of per-repeat dicts."""
    cols = [(sc, lb) for sc in scenarios for lb in labels]
    head = ["%s%s" % (sc, "" if len(labels) == 1 else " [%s]" % lb) for sc, lb in cols]
    body = []
    for key, title, fmt in ROWS:
        body.append([title] + [summary([r.get(key) for r in results[c] if "error" not in r], fmt) for c in cols])
    if len(labels) > 1:
        base = labels[0]
        for key in RATIO_ROWS:
            title = dict((k, t) for k, t, _ in ROWS)[key].split(" (")[0]
            for lb in labels[1:]:
                row = ["%s, %s / %s" % (title, lb, base)]
                for sc, l in cols:
                    if l != lb:
                        row.append("")
                        continue
                    pairs = zip(results[(sc, base)], results[(sc, lb)])
                    row.append(summary([b[key] / a[key] for a, b in pairs
                                        if "error" not in a and "error" not in b
                                        and a.get(key) and b.get(key) is not None], "%.2f"))
                body.append(row)
    unread = [sum(1 for r in results[c] if "error" not in r and sc_plays(c[0]) and r.get("game_ratio") is None)
              for c in cols]
    if any(unread):
        body.append(["sessions without a game time (HUD unread)"] + [str(n) for n in unread])
    failures = [[sum(1 for r in results[c] if "error" in r) for c in cols]]
    if any(failures[0]):
        body.append(["failed sessions (left out)"] + [str(n) for n in failures[0]])
    widths = [max(len(r[i]) for r in [[""] + head] + body) for i in range(len(cols) + 1)]
    line = lambda cells: "  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()
    print(line([""] + head))
    for r in body:
        print(line(r))
    print("Median (range) over %d repeat(s) per column." % repeats)


def main():
    build = os.path.join(REPO, "build")
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--game-dir", action="append", metavar="[LABEL=]DIR",
                   help="a run folder to measure (repeatable; default build/run)")
    p.add_argument("--only", default=",".join(SCENARIOS), help="scenarios, comma-separated: " + ", ".join(SCENARIOS))
    p.add_argument("--window", type=float, default=15.0, help="seconds in each measuring window (15)")
    p.add_argument("--repeats", type=int, default=3, help="repeats of every scenario (3)")
    p.add_argument("--settle", type=float, default=3.0,
                   help="seconds on the scenario before its window opens (3)")
    p.add_argument("--preload", default=os.path.join(build, "bench", "libbrakka_swap_counter.so"),
                   help="the swap counter library (build/bench/libbrakka_swap_counter.so)")
    p.add_argument("--keep", action="store_true", help="keep every session's run folder and screenshots")
    args = p.parse_args()

    scenarios = [x.strip() for x in args.only.split(",") if x.strip()]
    bad = [x for x in scenarios if x not in SCENARIOS]
    if bad or not scenarios:
        p.error("unknown scenario(s): %s (known: %s)" % (", ".join(bad) or "none", ", ".join(SCENARIOS)))
    if args.window <= 0 or args.repeats < 1 or args.settle < 0:
        p.error("--window must be positive, --repeats at least 1 and --settle not negative")
    if not os.path.isfile(args.preload):
        p.error("no swap counter at %s: build the benchmarks (BRAKKA_BENCH=ON)" % args.preload)
    args.preload = os.path.abspath(args.preload)
    dirs = []
    for i, spec in enumerate(args.game_dir or [os.path.join(build, "run")]):
        label, _, path = spec.rpartition("=") if "=" in spec else (chr(ord("A") + i), "", spec)
        path = os.path.abspath(path)
        if not os.path.isfile(os.path.join(path, "BrakkaVendrisk")):
            p.error("%s holds no BrakkaVendrisk" % path)
        if label in [d[0] for d in dirs]:
            p.error("the label %s is given twice" % label)
        dirs.append((label, path))
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            p.error("%s is not installed" % tool)

    art_root = tempfile.mkdtemp(prefix="brakka-in-game-")
    print("load average at start:", load_average(), flush=True)
    for label, path in dirs:
        print("game folder %s: %s" % (label, path))
    results = {(sc, lb): [] for sc in scenarios for lb, _ in dirs}
    index = 0
    for rep in range(args.repeats):
        for sc in scenarios:
            for label, path in dirs:
                index += 1
                log("repeat %d, %s, %s" % (rep + 1, sc, label))
                r = run_session(sc, path, args, art_root, index)
                results[(sc, label)].append(r)
                shown = {k: v for k, v in r.items() if k != "names"}
                log("  ", ", ".join("%s=%s" % (k, ("%.3f" % v) if isinstance(v, float) else v)
                                    for k, v in sorted(shown.items())))
    print()
    print("load average at end:", load_average())
    print_table(results, scenarios, [lb for lb, _ in dirs], args.repeats)
    names = set()
    for rs in results.values():
        for r in rs:
            for ns in r.get("names", {}).values():
                names |= ns
    print("threads seen:", ", ".join(sorted(names)))
    print("screenshots of the windows' ends:", art_root)
    if any("error" in r for rs in results.values() for r in rs):
        sys.exit(1)


if __name__ == "__main__":
    main()
