#!/usr/bin/env python3
"""What a player hears, recorded through OpenAL's wave device (an ALSOFT_CONF
file with drivers=wave). The session points at the title's Credits and Exit
buttons (the menu sound each time), plays level 1 for a few seconds (its
music), completes it with the testers' combination (the completion sound)
and waits on the results screen, where the music has stopped.

The recording is measured in windows placed by the events: the wave writer
appends as it mixes, so the file's size when an event happens is its place
in the recording. Each sound is recognised by correlating the recording's
loudness envelope with the envelope of the content's own file."""

import sys

sys.dont_write_bytecode = True  # nothing written beside the sources

import os
import time

from brakka_e2e import (COMBO_KEYS, Recording, check, correlate, decode_sound, log, main)
import screens as S

FRAME = 0.01          # seconds per envelope frame
SILENT = 0.002        # RMS below this is silence
AUDIBLE = 0.01        # RMS above this is sound


def test(new_session):
    s = new_session()
    wav = os.path.join(s.tmp, "output.wav")
    s.start(wave_file=wav)
    sc = S.Screens(s)
    # The wave writer appends the mix as it plays: the file's size when an
    # event happens places the event in the recording.
    events = {}

    def mark(name):
        events[name] = os.path.getsize(wav) if os.path.exists(wav) else 0

    s.wait_for("title screen", sc.is_title, timeout=60)
    time.sleep(2.0)
    mark("quiet title")
    time.sleep(1.0)
    s.move(*S.TITLE_CREDITS)
    mark("credits hovered")
    time.sleep(1.5)
    s.move(*S.TITLE_EXIT)
    mark("exit hovered")
    time.sleep(1.5)
    s.move(512, 100)
    time.sleep(0.5)

    s.click(*S.TITLE_PLAY_AREA)
    s.move(*S.SELECT_NOWHERE)
    s.wait_for("level-select screen", sc.is_select)
    s.click(*S.level_button(1))
    mark("level chosen")
    s.move(512, 384)
    s.wait_for("play", sc.is_play, timeout=90, interval=0.5)
    mark("play")
    time.sleep(6.0)
    mark("combination")
    s.hold_keys(COMBO_KEYS, 0.5)
    s.wait_for("results screen", lambda i: sc.results_title(i, S.YELLOW) > 150, timeout=30)
    mark("results")
    time.sleep(7.0)
    mark("results end")

    s.click(512, 600)
    s.move(*S.SELECT_NOWHERE)
    s.wait_for("level-select screen again", sc.is_select, timeout=30)
    s.tap("Escape")
    s.wait_for("title screen again", sc.is_title, timeout=30)
    s.move(*S.TITLE_EXIT)
    time.sleep(0.4)
    s.button_down()
    status = s.wait_exit(30)
    s.button_up()
    check(status == 0, "the game ended with status 0")

    with open(os.path.join(s.tmp, "events.txt"), "w") as f:
        f.write(repr(events))
    # -- the recording ---------------------------------------------------------
    rec = Recording(wav)
    log("recorded %.1f s of %d-channel sound at %d Hz" % (rec.duration, rec.channels, rec.rate))
    wall = time.monotonic() - s.started_at
    check(rec.duration > 0.6 * wall, "the wave device recorded the whole session (%.1f s of %.1f s)"
          % (rec.duration, wall))
    env = rec.envelope(FRAME)

    def frames(t):
        return int(t / FRAME)

    def at(name, delta=0.0):
        """Recording time of an event."""
        return rec.time_at(events[name]) + delta

    onset = next((i for i in range(frames(at("quiet title")), len(env)) if env[i] > AUDIBLE), None)
    check(onset is not None, "a sound follows pointing at Credits")
    log("first sound at %.2f s of the recording, %.2f s after the pointer reached Credits"
        % (onset * FRAME, onset * FRAME - at("credits hovered")))
    # The game sees the pointer on its next logic tick, later on a busy machine.
    check(-0.2 < onset * FRAME - at("credits hovered") < 1.2,
          "the first sound comes when the pointer reaches Credits")

    quiet = rec.rms(at("quiet title", -1.5), at("credits hovered", -0.3))
    log("title before any button: RMS %.5f" % quiet)
    check(quiet < SILENT, "the title is silent before a button is pointed at (RMS %.5f)" % quiet)

    menu = decode_sound(s.content("Sounds/menu.wav"), os.path.join(s.tmp, "menu.wav"), rec.rate)
    menu_env = menu.envelope(FRAME)
    for name in ("credits hovered", "exit hovered"):
        score, off = correlate(env, menu_env, frames(at(name, -0.2)), frames(at(name, 1.2)), AUDIBLE)
        level = rec.rms(off * FRAME, off * FRAME + menu.duration)
        log("%s: menu sound matched with %.3f at %.2f s, RMS %.4f" % (name, score, off * FRAME, level))
        check(score > 0.7 and level > AUDIBLE, "the menu sound plays when the %s" % name.replace(
            " hovered", " button is pointed at"))

    # Music: the level's track, from the loading steps on through play.
    music = decode_sound(s.content("Music/Level1.mp3"), os.path.join(s.tmp, "music.wav"), rec.rate)
    # Its first 6 s, in coarser frames: the notes, not the waveform's ripple.
    coarse = 0.02
    music_env = music.envelope(coarse)[:int(6.0 / coarse)]
    score, off = correlate(rec.envelope(coarse), music_env, int(at("level chosen") / coarse),
                           int(at("play", 1.0) / coarse), AUDIBLE)
    log("music: Music/Level1.mp3 matched with %.3f from %.2f s (play began at %.2f s)"
        % (score, off * coarse, at("play")))
    check(score > 0.85, "the level's music plays (envelope correlation %.3f)" % score)
    windows = []
    t = at("play", 0.5)
    while t + 0.5 <= at("combination", -0.2):
        windows.append(rec.rms(t, t + 0.5))
        t += 0.5
    log("music during play, RMS per half second: %s" % " ".join("%.3f" % w for w in windows))
    check(len(windows) >= 6 and min(windows) > AUDIBLE, "the music sounds all through play")

    # The completion sound on the results screen, then silence: the music stopped.
    complete = decode_sound(s.content("Sounds/complete.wav"), os.path.join(s.tmp, "complete.wav"), rec.rate)
    score, off = correlate(env, complete.envelope(FRAME), frames(at("combination")),
                           frames(at("results", 1.5)), AUDIBLE)
    start = off * FRAME
    level = rec.rms(start, start + complete.duration)
    log("results: Sounds/complete.wav matched with %.3f at %.2f s, RMS %.4f" % (score, start, level))
    check(score > 0.8 and level > AUDIBLE, "the completion sound plays at the results")
    control, _ = correlate(env, complete.envelope(FRAME), frames(at("play", 0.3)),
                           frames(at("combination", -0.3)) - len(complete.envelope(FRAME)), AUDIBLE)
    log("the completion sound's envelope against the music of play: %.3f" % control)
    check(control < score - 0.2, "the envelope match tells the completion sound from the music")
    after = rec.rms(start + complete.duration + 0.3, at("results end"))
    log("results after the completion sound: RMS %.5f" % after)
    check(at("results end") - (start + complete.duration + 0.3) > 1.0 and after < SILENT,
          "the results are silent after the completion sound: the music has stopped")


if __name__ == "__main__":
    main("sound", test)
