#!/usr/bin/env python3
"""Without a display (no DISPLAY, no WAYLAND_DISPLAY) and no video driver
asked for, the game says on standard error that no window can be shown,
naming SDL's video driver, and ends with a non-zero status within a few
seconds instead of running unseen. Asking for the offscreen driver still runs
the game."""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import os
import subprocess
import time

from brakka_e2e import TestFailure, check, log, main, signal_name


def test(new_session):
    s = new_session("-no-display")
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    env.update(ALSOFT_DRIVERS="null", BRAKKA_MESSAGEBOX="stderr")
    started = time.monotonic()
    try:
        proc = subprocess.run([os.path.join(s.run, "BrakkaVendrisk")], cwd=s.run, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=30)
    except subprocess.TimeoutExpired:
        raise TestFailure("the game was still running 30 s after it started without a display")
    took = time.monotonic() - started
    err = proc.stderr.decode(errors="replace")
    log("status %s after %.2f s; standard error:\n%s" % (proc.returncode, took, err.strip()))
    check(signal_name(proc.returncode) is None, "no signal ended the game")
    check(proc.returncode != 0, "the game ends with an error status (%s)" % proc.returncode)
    check(took < 10, "it ends within a few seconds (%.2f s)" % took)
    check("No window can be shown" in err, "standard error says that no window can be shown")
    check('video driver "offscreen"' in err or 'video driver "dummy"' in err or "video driver (" in err,
          "standard error names SDL's video driver")

    # Asked for, the offscreen driver runs the game as the tests run it.
    env["SDL_VIDEODRIVER"] = "offscreen"
    game = subprocess.Popen([os.path.join(s.run, "BrakkaVendrisk")], cwd=s.run, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)
        check(game.poll() is None, "with SDL_VIDEODRIVER=offscreen the game runs")
    finally:
        game.terminate()
        game.wait(60)


if __name__ == "__main__":
    main("no_display", test)
