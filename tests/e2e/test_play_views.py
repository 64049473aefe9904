#!/usr/bin/env python3
"""Level 1 and level 4 in play as a player sees them. With levels 1 to 3
already done in the save file, the player runs on level 1, comes back to the
level select through the pause menu and runs on level 4 in its snow. In both
levels the running frame shows the health, banana and time readouts at the
paused frame's places; the screenshots stay among the test's artifacts for a
person to look at (the snow is there to be seen)."""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import struct
import time

from brakka_e2e import SAVE_SIGNATURE, check, log, main, signal_name
import screens as S

HEALTH_RED = (0xFF, 0x00, 0x00)      # "Health: 100.0" at (5, 5)
BANANA_YELLOW = (0xDC, 0xDC, 0x00)   # "0 of 10" at (W - 140, 5)
HEALTH_BOX = (0, 0, 240, 36)
BANANA_BOX = (870, 0, 154, 36)
# The time left, white while a Platinum finish is still on, at (472, 5).
TIME_BOX = S.HUD_TIME_BOX


def write_save(path, done_levels):
    """A save file with the given levels completed in 100 s for Silver."""
    best = [100.0 if n <= done_levels else -1.0 for n in range(1, 5)]
    medal = [4 if n <= done_levels else 0 for n in range(1, 5)]
    with open(path, "wb") as f:
        f.write(SAVE_SIGNATURE + b"\0\0" + struct.pack("<4f", *best) + struct.pack("<4I", *medal))


def readouts(img):
    return (img.count_color(HEALTH_RED, HEALTH_BOX, tol=30),
            img.count_color(BANANA_YELLOW, BANANA_BOX, tol=30),
            img.count_color(S.WHITE, TIME_BOX, tol=20))


def run_level(s, sc, level):
    s.move(*S.level_button(level))
    s.wait_for("level %d's panel" % level, lambda i: sc.panel(i)[0] == level, timeout=20)
    s.click(*S.level_button(level))
    s.move(512, 384)
    s.wait_for("level %d in play" % level, sc.is_play, timeout=120, label="level%d-start" % level)
    # Running for a while: the hero moves and, on level 4, the snow falls.
    time.sleep(2.0)
    s.hold_keys(["w"], 1.5)
    time.sleep(1.0)
    running = s.shot("level%d-running" % level)
    health, bananas, clock = readouts(running)
    log("level %d readouts: health %d, bananas %d, time %d pixels" % (level, health, bananas, clock))
    check(S.Screens.pause_menu_ink(running) < 20, "level %d: the frame is a running one, no pause menu" % level)
    check(health > 80, "level %d: the running frame shows the health readout in red at the top left" % level)
    check(bananas > 40, "level %d: the running frame shows the banana count at the top right" % level)
    check(clock > 40, "level %d: the running frame shows the time left at the top middle" % level)

    # Paused: the same readouts in the same places.
    s.tap("Escape")
    paused = s.wait_for("level %d paused" % level, lambda i: sc.pause_menu_ink(i) > 150, timeout=20,
                        label="level%d-paused" % level)
    p_health, p_bananas, p_clock = readouts(paused)
    check(p_health > 80 and p_bananas > 40 and p_clock > 40,
          "level %d: the paused frame shows the readouts where the running frame does" % level)
    # Escape again: back to the level select.
    s.tap("Escape")
    s.move(*S.SELECT_NOWHERE)
    s.wait_for("level-select screen after level %d" % level, sc.is_select, timeout=30)


def test(new_session):
    s = new_session()
    write_save(s.content("BKVD.sav"), 3)
    s.start()
    sc = S.Screens(s)
    s.wait_for("title screen", sc.is_title, timeout=60)
    s.click(*S.TITLE_PLAY_AREA)
    s.move(*S.SELECT_NOWHERE)
    s.wait_for("level-select screen", sc.is_select, timeout=30)
    for level in (1, 4):
        run_level(s, sc, level)

    s.tap("Escape")
    s.wait_for("title screen again", sc.is_title, timeout=20)
    s.move(*S.TITLE_EXIT)
    time.sleep(0.5)
    s.button_down()
    status = s.wait_exit(30)
    s.button_up()
    check(signal_name(status) is None and status == 0, "Exit ends the game with status 0 (%s)" % status)


if __name__ == "__main__":
    main("play_views", test)
