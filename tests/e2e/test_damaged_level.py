#!/usr/bin/env python3
"""Damaged level files. For each way of cutting Levels/Level1.bkl short, the
player picks level 1: the loading screen shows, the loader stops with the
game's "Error in Loading Level" message (on standard error, as message boxes
are under BRAKKA_MESSAGEBOX=stderr), the cause is on standard error before it,
and the game ends by itself with status 1, not through a signal: a level that
cannot be loaded is a failure."""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import os

from brakka_e2e import check, log, main, signal_name
import screens as S

LEVEL = "Levels/Level1.bkl"


def cuts(size):
    """Where to cut the file: (name, bytes kept)."""
    return [
        ("empty", 0),
        ("inside the first count", 2),
        ("inside the first file name", 12),
        ("half", size // 2),
        ("last byte missing", size - 1),
    ]


def run_case(new_session, name, keep):
    s = new_session("-" + name.replace(" ", "-"))
    path = s.content(LEVEL)
    with open(path, "r+b") as f:
        f.truncate(keep)
    s.start()
    sc = S.Screens(s)
    s.wait_for("title screen", sc.is_title, timeout=60)
    s.click(*S.TITLE_PLAY_AREA)
    s.move(*S.SELECT_NOWHERE)
    s.wait_for("level-select screen", sc.is_select)
    s.move(*S.level_button(1))
    s.wait_for("level 1's panel", lambda i: sc.panel(i)[0] == 1, timeout=10)
    s.click(*S.level_button(1))
    s.move(512, 384)
    # The loading screen shows the steps before the level file is read; it
    # may also be gone already when the game ends quickly.
    try:
        s.wait_for("loading screen", sc.is_loading, timeout=20, interval=0.05)
    except Exception as e:  # the game may have ended before a screenshot caught it
        if s.running():
            raise
        log("the game ended before the loading screen was caught:", e)
    status = s.wait_exit(60)
    err = s.stderr()
    log("%s (%d bytes): status %s; standard error:\n%s" % (name, keep, status, err.strip()))
    check(signal_name(status) is None, "%s: no crash (no signal; status %s)" % (name, status))
    check("Error in Loading Level" in err, "%s: the game says \"Error in Loading Level\"" % name)
    cause = err.find('cannot load level "%s"' % LEVEL)
    check(0 <= cause < err.find("Error in Loading Level"),
          "%s: the cause is on standard error before the game's message" % name)
    check(status == 1, "%s: the game ends with status 1 after the message" % name)
    found = [bad for bad in ("AddressSanitizer", "runtime error", "Segmentation", "terminate called",
                             "Aborted") if bad in err]
    check(not found, "%s: no crash report on standard error %s" % (name, found or ""))
    check("not closed" not in err, "%s: no sound device is left open at exit" % name)


def test(new_session):
    size = os.path.getsize(os.path.join(os.environ["BRAKKA_RUN_DIR"], LEVEL))
    check(size > 100, "the demo level file is there (%d bytes)" % size)
    for name, keep in cuts(size):
        run_case(new_session, name, keep)


if __name__ == "__main__":
    main("damaged_level", test)
