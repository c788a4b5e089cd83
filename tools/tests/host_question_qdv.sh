#!/usr/bin/env bash
# tools/tests/host_question_qdv.sh <QDV-VST.so>
# A question asked from the drum machine's editor in a real Linux VST 2
# host's GUI (Ardour 7) on a virtual X server of its own, the editor opened
# from the mixer strip as a fresh user opens it
# (tools/tests/ardour/gui_session.sh), a second instance's editor opened
# beside it from a second track. With the transport rolling, pad 1's
# librarian saves the pad, and a second SAVE asks "Pad file with that name
# already exists. Overwrite?" under the heading "Warning" (zenity): Ardour keeps drawing while the
# question is up (its clock moves), and the second instance's editor takes
# a click on its LOOP 1 tab meanwhile. The plug-in window closed as a user
# closes it (Ardour hides it) closes the question within a few seconds,
# Ardour's clock still moves, and the pad file is left as the first save
# wrote it. Exits 77 (skipped) without Ardour, zenity, ImageMagick's import
# or xwininfo.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_question_qdv.sh <QDV-VST.so>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for tool in zenity import xwininfo; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1 Second
export XDG_DATA_HOME=$HOME/.local/share
kept=$PWD
ardour_gui_open_editor

# Places: the plug-in window moved below Ardour's toolbar, which holds the
# transport's Play button and the clocks; the track's strip, whose plug-in
# a double-click shows and hides; the second instance's window and strip.
plugin_x=300 plugin_y=250
second_x=600 second_y=600 second_strip_x=445
play_x=157 play_y=43
clock_x=490 clock_y=25 clock_w=300 clock_h=40
strip_x=320 strip_y=187
# In the editor: the librarian button of pad 1 (the first strip of the pad
# page "1-16"), the pad librarian's SAVE button; the row of page tabs and
# its LOOP 1 tab.
librarian_x=539 librarian_y=99
save_x=260 save_y=80
tabs_w=600 tabs_h=20 loop_tab_x=211 loop_tab_y=10
question="Pad file with that name already exists. Overwrite?"
# A question's window is titled with its heading.
question_pattern="^Warning\$"

title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | head -n 1 || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
xdotool windowmove "$title" "$plugin_x" "$plugin_y"
sleep 1

. "$here/ardour/clock_and_strip.sh"
# The pad files of the library, one a line with their change times.
pad_files() { find "$HOME" -name '*.QD_V_Pad' -type f -printf '%p %T@\n' 2>/dev/null | sort; }

# The second instance's editor, opened from its strip and moved aside.
xdotool mousemove --window "$main" "$second_strip_x" "$strip_y" click --repeat 2 --delay 80 1
second_title=$(wait_window "^Second: QDV \\(by Kelvara\\) \\[") ||
  fail "a double-click on the second track's plug-in showed no window"
xdotool windowmove "$second_title" "$second_x" "$second_y"
second_editor=""
for _ in $(seq 1 50); do
  second_editor=$(xdotool search --onlyvisible --name '^QDV Editor$' 2>/dev/null | grep -vx "$editor" | head -n 1 || true)
  [ -n "$second_editor" ] && break
  sleep 0.2
done
[ -n "$second_editor" ] || fail "the second instance's editor did not appear"
sleep 1
# The second editor's page tabs as drawn now.
tabs_shot() {
  local at x y
  at=$(xdotool getwindowgeometry "$second_editor" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
  read -r x y <<<"$at"
  import -window root -crop "${tabs_w}x${tabs_h}+${x}+${y}" "$work/$1.png"
}

xdotool mousemove --window "$main" "$play_x" "$play_y" click 1
sleep 1
clock_moves || fail "the transport's Play button did not start the clock"

# Pad 1's librarian; its SAVE writes the pad's file, asking nothing.
pad_files > "$work/pads-before"
xdotool mousemove --window "$editor" "$librarian_x" "$librarian_y" click 1
sleep 1
xdotool mousemove --window "$editor" "$save_x" "$save_y" click 1
pad=""
for _ in $(seq 1 50); do
  pad_files > "$work/pads-after"
  pad=$(comm -13 "$work/pads-before" "$work/pads-after" | head -n 1 | sed 's/ [^ ]*$//')
  [ -n "$pad" ] && break
  sleep 0.2
done
if [ -z "$pad" ]; then
  import -window root "$kept/host-question-save.png" || true
  fail "SAVE in pad 1's librarian wrote no pad file (the screen kept as host-question-save.png)"
fi
if xdotool search --onlyvisible --name "$question_pattern" >/dev/null 2>&1; then
  fail "the first SAVE of pad 1 asked \"$question\""
fi
# The file as the first save left it: its bytes and its change time, a
# second old before the second save, so that a rewrite shows in both.
sleep 1.5
cp "$pad" "$work/pad-first"
first_time=$(stat -c %Y.%y "$pad")

# SAVE again: the question comes up, and Ardour draws on meanwhile.
xdotool mousemove --window "$editor" "$save_x" "$save_y" click 1
asked=$(wait_window "$question_pattern") || fail "the second SAVE of pad 1 did not ask \"$question\""
xdotool windowmove "$asked" 0 800
sleep 1
clock_moves || fail "Ardour's clock stood still while \"$question\" was up"
# Another instance's editor takes clicks meanwhile: its LOOP 1 tab shows.
tabs_shot tabs-before
xdotool mousemove --window "$second_editor" "$loop_tab_x" "$loop_tab_y" click 1
taken=0
for _ in $(seq 1 25); do
  sleep 0.2
  tabs_shot tabs-after
  cmp -s "$work/tabs-before.png" "$work/tabs-after.png" || { taken=1; break; }
done
if [ "$taken" != 1 ]; then
  import -window root "$kept/host-question-second.png" || true
  fail "the second instance's editor did not take a click on its LOOP 1 tab while \"$question\" was up (the screen kept as host-question-second.png)"
fi
xdotool search --onlyvisible --name "$question_pattern" >/dev/null 2>&1 ||
  fail "\"$question\" went when the second instance's editor was clicked"

# The plug-in window closed as a user closes it: the question goes with it,
# Ardour draws on, and the pad file stays as it was.
plugin_window IsUnMapped || fail "a double-click on the plug-in in the strip did not close its window"
gone=0
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name "$question_pattern" >/dev/null 2>&1 || { gone=1; break; }
  sleep 0.1
done
if [ "$gone" != 1 ]; then
  import -window root "$kept/host-question-close.png" || true
  fail "\"$question\" stayed up after the plug-in window was closed (the screen kept as host-question-close.png)"
fi
clock_moves || fail "Ardour's clock stood still after the plug-in window was closed"
sleep 1
cmp -s "$pad" "$work/pad-first" || fail "the pad file $pad was rewritten after its question closed unanswered"
[ "$(stat -c %Y.%y "$pad")" = "$first_time" ] || fail "the pad file $pad was written again after its question closed unanswered"

echo "with the transport rolling, Ardour's clock moved while \"$question\" was up"
echo "and a second instance's editor took a click on its LOOP 1 tab;"
echo "closing the plug-in window closed the question, the clock moved on and $(basename "$pad") was left as first saved"
