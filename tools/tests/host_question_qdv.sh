#!/usr/bin/env bash
# tools/tests/host_question_qdv.sh <QDV-VST.so> [<QDV-VST32.so>]
# Questions asked from the drum machine's editors in a real Linux VST 2
# host's GUI (Ardour 7) on a virtual X server of its own, each editor
# opened from the mixer strip as a user opens it
# (tools/tests/ardour/gui_session.sh). Three instances: "Drums" and
# "Second" of QDV-VST.so, and "Third" of QDV-VST32.so when it is given, so
# that both deliverables run in Ardour's one process. With the transport
# rolling, Drums' pad librarian saves pad 1, and a second SAVE asks "Pad
# file with that name already exists. Overwrite?" under the heading
# "Warning" (zenity). While it is up, Second's editor is opened from its
# strip: Ardour opens it and draws on (its clock moves). Second's SAVE of
# the same pad asks too, and so does Third's, all questions up at once,
# each transient for its own plug-in window (WM_TRANSIENT_FOR). Each
# plug-in window closed as a user closes it (Ardour hides it) takes its
# own question alone with it, the others staying with theirs. With Drums' window left hidden, Second's
# window shown again asks on its SAVE once more, and that question closes
# with its window. Ardour's clock still moves, and the pad file is left as
# the first save wrote it. Exits 77 (skipped) without Ardour, zenity,
# ImageMagick's import, xwininfo or xprop.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_question_qdv.sh <QDV-VST.so> [<QDV-VST32.so>]"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for tool in zenity import xwininfo xprop; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
if [ $# -eq 2 ]; then
  ardour_gui_prepare "$1" 1 Second "Third=$2"
else
  ardour_gui_prepare "$1" 1 Second Third
fi
export XDG_DATA_HOME=$HOME/.local/share
kept=$PWD
ardour_gui_open_editor

# Places: the plug-in windows, each whole on the screen, below Ardour's
# toolbar (the transport's Play button and the clocks) and its strips,
# whose plug-ins a double-click shows and hides.
plugin_x=300 plugin_y=250
second_x=600 second_y=540 second_strip_x=445
third_x=640 third_y=210 third_strip_x=570
play_x=157 play_y=43
clock_x=490 clock_y=25 clock_w=300 clock_h=40
strip_x=320 strip_y=187
# In an editor: the librarian button of pad 1 (the first strip of the pad
# page "1-16") and the pad librarian's SAVE button.
librarian_x=539 librarian_y=99
save_x=260 save_y=80
question="Pad file with that name already exists. Overwrite?"
# A question's window is titled with its heading.
question_pattern="^Warning\$"

title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
xdotool windowmove "$title" "$plugin_x" "$plugin_y"
sleep 1

. "$here/ardour/clock_and_strip.sh"
# The pad files of the library, one a line with their change times.
pad_files() { find "$HOME" -name '*.QD_V_Pad' -type f -printf '%p %T@\n' 2>/dev/null | sort; }
# How many questions are up, each moved off the clock, the strips and the
# editors' buttons.
questions_up() {
  local w n=0
  for w in $(xdotool search --onlyvisible --name "$question_pattern" 2>/dev/null || true); do
    xdotool windowmove "$w" 0 900 2>/dev/null || true
    n=$((n + 1))
  done
  echo "$n"
}
# Waits up to ten seconds for $1 questions to be up; fails with $3, the
# screen kept as $2, when they are not.
expect_questions() {
  local n=""
  for _ in $(seq 1 50); do
    n=$(questions_up)
    [ "$n" = "$1" ] && return 0
    sleep 0.2
  done
  import -window root "$kept/$2" || true
  fail "$3 ($n questions up where $1 were expected; the screen kept as $2)"
}
# The windows the questions up are transient for, in decimal and in order
# (0 for a question transient for none).
questions_tied() {
  local w
  for w in $(xdotool search --onlyvisible --name "$question_pattern" 2>/dev/null || true); do
    printf '%d\n' "$(xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')"
  done | sort -n | tr '\n' ' '
}
# Fails with $1 unless the questions up are transient for exactly the
# plug-in windows given after it, one each.
expect_tied() {
  local why=$1 want got
  shift
  want=$(printf '%d\n' "$@" | sort -n | tr '\n' ' ')
  got=$(questions_tied)
  [ "$got" = "$want" ] || fail "$why (the questions are transient for: $got; their plug-in windows: $want)"
}
# A click at ($3, $4) of editor $2, its plug-in window $1 brought to the
# front first (the windows overlap, and no window manager raises them).
click_in() {
  xdotool windowraise "$1"
  sleep 0.3
  xdotool mousemove --window "$2" "$3" "$4" click 1
}
xdotool mousemove --window "$main" "$play_x" "$play_y" click 1
sleep 1
clock_moves || fail "the transport's Play button did not start the clock"

# Pad 1's librarian; its SAVE writes the pad's file, asking nothing.
pad_files > "$work/pads-before"
click_in "$title" "$editor" "$librarian_x" "$librarian_y"
sleep 1
click_in "$title" "$editor" "$save_x" "$save_y"
pad=""
for _ in $(seq 1 50); do
  pad_files > "$work/pads-after"
  pad=$(comm -13 "$work/pads-before" "$work/pads-after" | sed -n 1p | sed 's/ [^ ]*$//')
  [ -n "$pad" ] && break
  sleep 0.2
done
if [ -z "$pad" ]; then
  import -window root "$kept/host-question-save.png" || true
  fail "SAVE in pad 1's librarian wrote no pad file (the screen kept as host-question-save.png)"
fi
[ "$(questions_up)" = 0 ] || fail "the first SAVE of pad 1 asked \"$question\""
# The file as the first save left it: its bytes and its change time, a
# second old before the second save, so that a rewrite shows in both.
sleep 1.5
cp "$pad" "$work/pad-first"
first_time=$(stat -c %Y.%y "$pad")

# SAVE again: the question comes up.
click_in "$title" "$editor" "$save_x" "$save_y"
expect_questions 1 host-question-drums.png "the second SAVE of pad 1 did not ask \"$question\""
expect_tied "Drums' question is not transient for Drums' plug-in window" "$title"

# Second's editor opened from its strip while the question is up: Ardour
# opens it and draws on. Ardour idles its plug-in editors on a GUI thread
# of its own, so its clock moves on even while an editor's idle waits for
# a question; but its own thread waits for that one when it opens a
# plug-in window, and a question that kept the idle waiting would stop the
# clock here, and Second's editor would take no click.
ardour_gui_open_strip Second "$second_strip_x" "$second_x" "$second_y"
second_title=$opened second_editor=$opened_editor
clock_moves || fail "Ardour's clock stood still after Second's window opened while \"$question\" was up"

# Second's SAVE of the same pad asks too, with Drums' question up, and so
# does Third's: every question is shown.
click_in "$second_title" "$second_editor" "$librarian_x" "$librarian_y"
sleep 1
click_in "$second_title" "$second_editor" "$save_x" "$save_y"
expect_questions 2 host-question-second.png "Second's SAVE did not ask \"$question\" beside Drums' question"
ardour_gui_open_strip Third "$third_strip_x" "$third_x" "$third_y"
third_title=$opened third_editor=$opened_editor
click_in "$third_title" "$third_editor" "$librarian_x" "$librarian_y"
sleep 1
click_in "$third_title" "$third_editor" "$save_x" "$save_y"
expect_questions 3 host-question-third.png \
  "Third's SAVE (${track_plugin[Third]}) did not ask \"$question\" beside the other two"
clock_moves || fail "Ardour's clock stood still while three questions were up"
expect_tied "the three questions are not each transient for the window of the editor that asked" \
  "$title" "$second_title" "$third_title"

# Each plug-in window closed as a user closes it takes its own question.
close_window() {
  if ! plugin_window IsUnMapped "$2" "$3"; then
    import -window root "$kept/host-question-strip.png" || true
    fail "a double-click on $1's plug-in did not close its window (the screen kept as host-question-strip.png)"
  fi
}
close_window Third "$third_title" "$third_strip_x"
expect_questions 2 host-question-third-closed.png "closing Third's window did not close its question alone"
expect_tied "closing Third's window left a question that is not Drums' or Second's" "$title" "$second_title"
close_window Second "$second_title" "$second_strip_x"
expect_questions 1 host-question-second-closed.png "closing Second's window did not close its question alone"
expect_tied "closing Second's window left a question that is not Drums'" "$title"
close_window Drums "$title" "$strip_x"
expect_questions 0 host-question-drums-closed.png "\"$question\" stayed up after Drums' window was closed"
clock_moves || fail "Ardour's clock stood still after the plug-in windows were closed"

# Drums' window stays hidden; Second's, shown again, asks on its SAVE, and
# its question closes with its window.
plugin_window IsViewable "$second_title" "$second_strip_x" ||
  fail "a double-click on Second's plug-in did not show its window again"
sleep 1
click_in "$second_title" "$second_editor" "$save_x" "$save_y"
expect_questions 1 host-question-second-again.png "Second's SAVE asked nothing while Drums' window was hidden"
close_window Second "$second_title" "$second_strip_x"
expect_questions 0 host-question-second-again-closed.png "Second's question stayed up after its window was closed"
clock_moves || fail "Ardour's clock stood still after the last question closed"
sleep 1
cmp -s "$pad" "$work/pad-first" || fail "the pad file $pad was rewritten after its questions closed unanswered"
[ "$(stat -c %Y.%y "$pad")" = "$first_time" ] || fail "the pad file $pad was written again after its questions closed unanswered"

echo "with the transport rolling, Ardour opened Second's window and drew on while \"$question\" was up;"
echo "Second and Third (${track_plugin[Third]}) asked beside Drums, each question transient for and closed with its own window,"
echo "Second asked again with Drums' window hidden, and $(basename "$pad") was left as first saved"
