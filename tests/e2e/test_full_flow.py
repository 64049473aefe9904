#!/usr/bin/env python3
"""A player's first session, end to end: title, level select, level 1 loads
and plays, W moves the view, the pause menu opens on Escape and closes on
Enter, the testers' combination completes the level, the results screen
shows a time and a medal, level 2 opens on the level select, the save file
holds level 1's best time, and the title's Exit button ends the game with
status 0, leaving the save file as it was and no sound device open."""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import os
import time

from brakka_e2e import (COMBO_KEYS, MEDAL_COLOURS, MEDAL_WORDS, SAVE_SIGNATURE, GlyphReader,
                        check, log, main, match_word, medal_for, read_save, read_world_times,
                        signal_name)
import screens as S


def test(new_session):
    s = new_session()
    s.start()
    sc = S.Screens(s)
    times = read_world_times(s.content("Levels/Level1.ini"))

    # -- title ------------------------------------------------------------
    title = s.wait_for("title screen", sc.is_title, timeout=60)
    log("title: distance to the title picture %.4f" % sc.title_distance(title))
    check(os.path.getsize(s.content("BKVD.sav")) == 44, "a new 44-byte save file was made at start")
    fresh = read_save(s.content("BKVD.sav"))
    check(fresh["best"] == (-1.0, -1.0, -1.0, -1.0) and fresh["medal"] == (0, 0, 0, 0),
          "the new save file holds no times and no medals")

    # -- level select -----------------------------------------------------
    # The button pressed on the title stays down while the level select
    # comes up and the pointer moves onto level 1: a new screen ignores a
    # button held from before it, so nothing is chosen until it is let go.
    s.move(*S.TITLE_PLAY_AREA)
    time.sleep(0.2)
    s.button_down()
    select = s.wait_for("level-select screen", sc.is_select)
    log("level select: distance to its picture %.4f" % sc.select_distance(select))
    s.move(*S.level_button(1))
    time.sleep(1.0)
    held = s.shot("button-held-over-level-1")
    s.button_up()
    check(sc.is_select(held) and sc.panel(held)[0] == 1,
          "the button held since the title does not choose level 1 (its panel shows, no loading)")
    s.move(*S.SELECT_NOWHERE)
    time.sleep(0.5)
    select = s.shot("level-select-idle")
    check(sc.button(select, 1)[0] == 0, "level 1's button shows open")
    locked = [sc.button(select, n)[0] for n in (2, 3, 4)]
    check(locked == [4, 4, 4], "levels 2 to 4 show locked (buttons %s)" % locked)
    # Pointing at the locked level 2 selects nothing: the panel of no level stays.
    s.move(*S.level_button(2))
    time.sleep(0.6)
    img = s.shot("level-2-locked")
    panel, d = sc.panel(img)
    check(panel == 0, "pointing at locked level 2 shows no level's panel (distances %s)"
          % ["%.3f" % v for v in d])
    s.move(*S.level_button(1))
    img = s.wait_for("level 1's panel", lambda i: sc.panel(i)[0] == 1, timeout=10)

    # -- loading and play ---------------------------------------------------
    s.click(*S.level_button(1))
    s.wait_for("loading screen", sc.is_loading, timeout=20, interval=0.1)
    t_load = time.monotonic()
    first_play = s.wait_for("play", sc.is_play, timeout=90)
    t_play = time.monotonic()
    log("the level loaded in %.1f s" % (t_play - t_load))
    # The camera settles behind the hero first.
    time.sleep(1.5)

    # -- W moves the view -----------------------------------------------------
    a = s.shot("play-still-1")
    time.sleep(1.5)
    b = s.shot("play-still-2")
    s.hold_keys(["w"], 2.0)
    time.sleep(0.2)
    c = s.shot("play-after-W")
    # The upper half holds the level's trees, rocks and bananas; the snow
    # below is even and shows little of a move.
    upper = (0, 0, 1024, 384)
    idle = a.changed_fraction(b, upper)
    moved = b.changed_fraction(c, upper)
    log("changed pixels in the upper half: %.1f %% standing still for 1.5 s, %.1f %% after 2 s of W"
        % (idle * 100, moved * 100))
    check(moved > 0.08 and moved > 5 * idle,
          "holding W moves the view (%.1f %% of the pixels change, %.1f %% without W)"
          % (moved * 100, idle * 100))

    # -- pause and resume -------------------------------------------------------
    check(sc.pause_menu_ink(c) == 0, "no pause menu during play")
    s.key_down("Escape")
    time.sleep(0.5)
    held = s.shot("escape-held")
    check(sc.pause_menu_ink(held) == 0, "holding Escape does not pause yet")
    s.key_up("Escape")
    t_pause = time.monotonic()
    paused = s.wait_for("pause menu", lambda i: sc.pause_menu_ink(i) > 300, timeout=10)
    log("pause menu: %d magenta pixels" % sc.pause_menu_ink(paused))
    time.sleep(1.0)
    paused2 = s.shot("paused-later")
    # The world stands still while paused; only the blinking "Paused" may change.
    still = paused.changed_fraction(paused2, (0, 0, 1024, 370)) + \
        paused.changed_fraction(paused2, (0, 440, 1024, 328))
    check(still < 0.002, "the paused world stands still (%.3f %% changed)" % (still * 100))
    s.tap("Return")
    t_resume = time.monotonic()
    s.wait_for("play resumed", lambda i: sc.pause_menu_ink(i) == 0 and sc.is_play(i), timeout=10)

    # -- the testers' combination ---------------------------------------------
    t_combo = time.monotonic()
    s.hold_keys(COMBO_KEYS, 0.5)
    s.wait_for("results screen", lambda i: sc.results_title(i, S.YELLOW) > 150, timeout=20)
    done = s.wait_for("results counted up", lambda i: sc.continue_ink(i) > 150, timeout=20)
    check(sc.results_title(done, S.RED) < 20, "the results say the level is complete, not failed")

    save = read_save(s.content("BKVD.sav"))
    best = save["best"][0]
    log("save file after the level: best times %s, medals %s" % (save["best"], save["medal"]))
    check(save["signature"] == SAVE_SIGNATURE, "the save file keeps its signature")
    check(0.5 < best <= (t_combo - t_play) + 2.0,
          "the save file holds level 1's best time, %.2f s (played about %.1f s)"
          % (best, t_combo - t_play))
    check(save["best"][1:] == (-1.0, -1.0, -1.0), "no other level has a time")
    unpaused = (t_pause - t_play) + (t_combo - t_resume)
    log("play time %.2f s over about %.1f s of unpaused play: the game ran at %.0f %% of real time"
        % (best, unpaused, 100 * best / unpaused))
    medal = medal_for(best, times)
    check(save["medal"] == (medal, 0, 0, 0),
          "the save file holds level 1's medal, %s" % MEDAL_WORDS[medal])

    # The screen shows that time and that medal.
    reader = GlyphReader("0123456789:TIME")
    shown = reader.read(done, S.RESULTS_TIME_BOX, colour=S.WHITE)
    expected = "TIME: %02d:%02d" % (int(best) // 60, int(best) % 60)
    log("results screen reads %r" % shown)
    check(shown == expected, "the results screen shows the time %s" % expected)
    check(done.count_color(S.RANK_BLUE, S.RESULTS_RANK_BOX, tol=40) > 50, "the results show RANK:")
    word, scores = match_word(done, S.RESULTS_MEDAL_BOX, list(MEDAL_WORDS.values()),
                              colour=MEDAL_COLOURS[medal])
    log("medal word scores: %s" % {k: round(v, 4) for k, v in scores.items()})
    check(word == MEDAL_WORDS[medal], "the results screen shows the medal %s" % MEDAL_WORDS[medal])

    # -- back to level select: level 2 is open --------------------------------
    s.move(512, 600)
    s.click(512, 600)
    s.move(*S.SELECT_NOWHERE)
    select2 = s.wait_for("level-select screen again", sc.is_select, timeout=20)
    check(sc.button(select2, 1)[0] == 2, "level 1's button shows completed")
    check(sc.button(select2, 2)[0] == 0, "level 2's button shows open")
    check([sc.button(select2, n)[0] for n in (3, 4)] == [4, 4], "levels 3 and 4 stay locked")
    s.move(*S.level_button(2))
    img = s.wait_for("level 2's panel", lambda i: sc.panel(i)[0] == 2, timeout=10)
    check(sc.button(img, 2)[0] == 1, "level 2's button lights up under the pointer")

    # -- back to the title, and Exit ----------------------------------------------
    # The Back button lies over the title's Exit button: the press that leaves
    # the level select must not end the game on the title it opens.
    s.move(*S.SELECT_BACK)
    time.sleep(0.2)
    s.button_down()
    s.wait_for("title screen again", sc.is_title, timeout=20)
    time.sleep(1.0)
    check(s.running(), "the button held from the Back button does not press the title's Exit")
    s.button_up()
    before_exit = read_save(s.content("BKVD.sav"))["raw"]
    s.move(*S.TITLE_EXIT)
    time.sleep(0.5)
    s.shot("exit-hovered")
    s.button_down()
    status = s.wait_exit(30)
    s.button_up()
    log("the game ended with status", status)
    check(signal_name(status) is None, "the game was not ended by a signal (%s)" % signal_name(status))
    check(status == 0, "Exit ends the game with status 0")
    after = read_save(s.content("BKVD.sav"))
    check(after["raw"] == before_exit == save["raw"], "the save file is intact after Exit")
    # OpenAL says so on standard error when the process ends with a sound
    # device still open.
    left_open = [line for line in s.stderr().splitlines() if "device not closed" in line
                 or "devices not closed" in line]
    check(not left_open, "no sound device is left open at exit (%s)" % "; ".join(left_open))


if __name__ == "__main__":
    main("full_flow", test)
