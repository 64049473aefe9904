#!/usr/bin/env python3
"""A level failed on its time limit. The run folder's Levels/Level1.ini gets
a World TimeLimit of a few seconds; the player starts level 1 and waits. The
failure banner shows over the frozen world, then the results screen says
"Level FAILED!" with no time and no medal, the save file is left as it was,
level 2 stays locked, and Exit still ends the game with status 0."""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import time

from brakka_e2e import check, log, main, read_save, set_world_key, signal_name
import screens as S

# Minutes, as the parameter file gives them: 3 s of play, the last second
# with the warning beep.
TIME_LIMIT = "0.05"
TIME_BARELY = "0.0166"


def test(new_session):
    s = new_session()
    set_world_key(s.content("Levels/Level1.ini"), "TimeLimit", TIME_LIMIT)
    set_world_key(s.content("Levels/Level1.ini"), "TimeBarely", TIME_BARELY)
    s.start()
    sc = S.Screens(s)
    s.wait_for("title screen", sc.is_title, timeout=60)
    fresh = read_save(s.content("BKVD.sav"))

    s.click(*S.TITLE_PLAY_AREA)
    s.move(*S.SELECT_NOWHERE)
    s.wait_for("level-select screen", sc.is_select)
    s.move(*S.level_button(1))
    s.wait_for("level 1's panel", lambda i: sc.panel(i)[0] == 1, timeout=10)
    s.click(*S.level_button(1))
    # The pointer rests over the middle of the window during play; no input.
    s.move(512, 384)
    s.wait_for("play", sc.is_play, timeout=90)
    t_play = time.monotonic()

    def banner(img):
        return img.count_color(S.RED, S.FAILED_BANNER_BOX, tol=40) > 200

    first = s.wait_for("failure banner", banner, timeout=120)
    t_banner = time.monotonic()
    log("the time ran out %.1f s after play began" % (t_banner - t_play))
    # Play time grows by at most the real time, so the 3 s limit cannot run out
    # sooner (less the moment it took to see that play had begun).
    check(t_banner - t_play > 2.5, "the time runs out no sooner than the level's 3 s limit allows")
    time.sleep(0.8)
    later = s.grab()
    if not S.Screens.results_title(later, S.RED) and banner(later):
        s.save(later, "failure-banner-later")
        frozen = first.changed_fraction(later)
        check(frozen < 0.005, "the world stands still once the time is up (%.3f %% changed)"
              % (frozen * 100))

    results = s.wait_for("results screen", lambda i: sc.results_title(i, S.RED) > 150, timeout=60)
    t_results = time.monotonic()
    log("the results opened %.1f s after the banner" % (t_results - t_banner))
    check(sc.results_title(results, S.YELLOW) < 20, "the results do not say Level Complete!")
    done = s.wait_for("Click to Continue", lambda i: sc.continue_ink(i) > 150, timeout=20)
    check(done.count_bright(S.RESULTS_TIME_BOX) == 0, "a failed run shows no time")
    check(done.count_bright(S.RESULTS_RANK_BOX) == 0 and done.count_bright(S.RESULTS_MEDAL_BOX) == 0,
          "a failed run shows no rank and no medal")

    after = read_save(s.content("BKVD.sav"))
    check(after["raw"] == fresh["raw"], "a failed level changes nothing in the save file")

    s.click(512, 600)
    s.move(*S.SELECT_NOWHERE)
    select = s.wait_for("level-select screen again", sc.is_select, timeout=20)
    check(sc.button(select, 1)[0] == 0, "level 1 is still open, not completed")
    check(sc.button(select, 2)[0] == 4, "level 2 stays locked")

    s.tap("Escape")
    s.wait_for("title screen again", sc.is_title, timeout=20)
    s.move(*S.TITLE_EXIT)
    time.sleep(0.5)
    s.button_down()
    status = s.wait_exit(30)
    s.button_up()
    check(signal_name(status) is None and status == 0, "Exit ends the game with status 0 (%s)" % status)
    check(read_save(s.content("BKVD.sav"))["raw"] == fresh["raw"], "the save file is intact after Exit")


if __name__ == "__main__":
    main("time_limit", test)
