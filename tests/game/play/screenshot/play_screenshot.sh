#!/bin/bash
# Plays level 1 of the demo content in the real program, in a real window
# under Xvfb, with input sent by xdotool, and takes screenshots of play: the
# level as loaded, after holding W, the pause menu, and the failure banner of
# a time limit that runs out. Checks that each shows what it should; the
# pictures stay in the output folder for a person to look at.
#
# usage: play_screenshot.sh <run folder> <output folder>
# (run under xvfb-run; the game plays in a temporary copy of the run folder so
# that its save file and log land there)
set -u
RUN=$1
OUT=$2
mkdir -p "$OUT"
GAME=$(mktemp -d /tmp/brakka-shot-XXXXXX)
cleanup() {
    [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null
    rm -rf "$GAME"
}
trap cleanup EXIT

for f in "$RUN"/*; do
    b=$(basename "$f")
    case "$b" in BKVD.sav|log_QuorvelRender.txt|Levels) continue ;; esac
    ln -s "$f" "$GAME/$b"
done
mkdir "$GAME/Levels"
for f in "$RUN"/Levels/*; do ln -s "$f" "$GAME/Levels/$(basename "$f")"; done
# Level 1 with a time limit of 15 s, so that the failure banner shows soon.
rm "$GAME/Levels/Level1.ini"
sed 's/^TimeLimit *=.*/TimeLimit = 0.25/' "$RUN/Levels/Level1.ini" > "$GAME/Levels/Level1.ini"

shot() { import -window root "$OUT/$1.png"; }
fail() { echo "FAIL: $*"; exit 1; }

cd "$GAME"
ALSOFT_DRIVERS=null ./BrakkaVendrisk > "$OUT/game.log" 2>&1 &
PID=$!
for i in $(seq 1 50); do
    WID=$(xdotool search --name '^Brakka$' 2>/dev/null | head -1)
    [ -n "$WID" ] && break
    sleep 0.2
done
[ -n "${WID:-}" ] || fail "no window titled Brakka"
xdotool windowfocus --sync "$WID" 2>/dev/null
sleep 2

# Title: a click on the picture leads to level select; there level 1's button.
xdotool mousemove 500 300 mousedown 1; sleep 0.3; xdotool mouseup 1
sleep 1.5
xdotool mousemove 113 200; sleep 0.5
xdotool mousedown 1; sleep 0.5; xdotool mouseup 1
# Loading: 51 drawn frames of at least 0.06 s.
sleep 8
shot play_loaded
xdotool keydown w; sleep 2; xdotool keyup w
sleep 0.5
shot play_after_w
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
sleep 1.5
shot play_paused
xdotool keydown Return; sleep 0.3; xdotool keyup Return
# The 15 s limit (play time counts only while not paused, one tick per pass
# of more than 0.05 s) runs out; the banner then shows for 5 s of passes.
red() { convert "$OUT/$1.png" -crop "$2" +repage -fx "(r>0.9 && g<0.1 && b<0.1) ? 1 : 0" -format "%[fx:mean*w*h]" info:; }
sleep 8
banner=0
for i in $(seq 1 30); do
    kill -0 "$PID" 2>/dev/null || fail "the game ended early: $(tail -3 "$OUT/game.log")"
    shot play_failed
    banner=$(red play_failed 400x200+362+334)
    awk -v n="$banner" 'BEGIN { exit !(n > 150) }' && break
    sleep 0.5
done

# What the pictures must show.
stat() { convert "$OUT/$1.png" -colorspace gray -format "%[fx:mean] %[fx:standard_deviation]" info:; }
read -r mean sd < <(stat play_loaded)
echo "play_loaded: mean $mean, deviation $sd"
awk -v m="$mean" -v s="$sd" 'BEGIN { exit !(m > 0.25 && s > 0.05) }' || fail "the loaded level looks empty"
diff=$(compare -metric AE -fuzz 10% "$OUT/play_loaded.png" "$OUT/play_after_w.png" null: 2>&1 | cut -d' ' -f1)
echo "pixels changed by holding W: $diff"
[ "${diff%.*}" -gt 50000 ] || fail "holding W did not move the view"
# Pure red text: the health readout at the top left of the pause menu, and
# the failure banner in the middle of the screen.
health=$(red play_paused 300x40+0+0)
echo "red pixels: health readout $health, failure banner $banner"
awk -v n="$health" 'BEGIN { exit !(n > 100) }' || fail "no health readout in the pause menu"
awk -v n="$banner" 'BEGIN { exit !(n > 150) }' || fail "no failure banner"
echo "screenshots in $OUT"
