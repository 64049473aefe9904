#!/usr/bin/env python3
"""The game left on the title screen and ended by SIGTERM (a log-out, a
shell's kill) or SIGINT (Ctrl+C): it goes through its own shut-down and ends
with status 0, not through a signal, within a few seconds, and says nothing of
a crash on standard error.

With no argument the game shows a real window on its own X server (Xvfb);
with --offscreen it runs under SDL's offscreen driver as the other tests do,
without an X server, so that the sanitizer build runs it too."""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import os
import signal
import subprocess
import time

from brakka_e2e import Session, TestFailure, check, log, main, signal_name

CRASH_WORDS = ("AddressSanitizer", "LeakSanitizer", "runtime error", "Segmentation", "terminate called",
               "Aborted")


def check_end(name, status, err):
    log("%s: status %s; standard error:\n%s" % (name, status, err.strip()))
    check(signal_name(status) is None, "%s: the game did not die of a signal (status %s)" % (name, status))
    check(status == 0, "%s: the game ends with status 0" % name)
    found = [w for w in CRASH_WORDS if w in err]
    check(not found, "%s: no crash report on standard error %s" % (name, found or ""))


def run_offscreen(s, sig):
    """Starts the game under SDL's offscreen driver in the session's folder,
    waits until its renderer has started and a few seconds of frames have
    run, then sends the signal."""
    env = dict(os.environ)
    env.update(SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null", BRAKKA_MESSAGEBOX="stderr")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    with open(s.stderr_path, "w") as err, open(s.stdout_path, "w") as out:
        s.game = subprocess.Popen([os.path.join(s.run, "BrakkaVendrisk")], cwd=s.run, env=env,
                                  stdout=out, stderr=err, stdin=subprocess.DEVNULL)
    # The renderer opens its log file as it starts; the title follows.
    log_file = os.path.join(s.run, "log_QuorvelRender.txt")
    deadline = time.monotonic() + 120
    while not os.path.exists(log_file):
        if s.game.poll() is not None:
            raise TestFailure("the game ended at start with status %s:\n%s" % (s.game.returncode, s.stderr()))
        if time.monotonic() > deadline:
            raise TestFailure("the renderer did not start within 120 s")
        time.sleep(0.1)
    time.sleep(4)
    check(s.running(), "the game runs on the title screen off screen")
    s.game.send_signal(sig)


def run_xvfb(s, sig):
    import screens as S
    s.start()
    sc = S.Screens(s)
    s.wait_for("title screen", sc.is_title, timeout=60)
    time.sleep(2)
    s.game.send_signal(sig)


def test_mode(offscreen):
    def test(new_session):
        for sig in (signal.SIGTERM, signal.SIGINT):
            name = "%s %s" % (sig.name, "off screen" if offscreen else "under Xvfb")
            s = new_session("-" + sig.name.lower())
            if offscreen:
                run_offscreen(s, sig)
            else:
                run_xvfb(s, sig)
            sent = time.monotonic()
            status = s.wait_exit(60)
            log("%s: ended %.2f s after the signal" % (name, time.monotonic() - sent))
            check_end(name, status, s.stderr())
    return test


if __name__ == "__main__":
    offscreen = "--offscreen" in sys.argv[1:]
    main("signal_exit_offscreen" if offscreen else "signal_exit", test_mode(offscreen))
