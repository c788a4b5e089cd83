#!/usr/bin/env bash
# tools/tests/host_editor.sh <plugin.so> <qdv-host> <qdv-window-shot> [--without-pictures]
# Shows the plug-in's editor in a real Linux VST 2 host's GUI (Ardour 7) on
# a virtual X server of its own, as a user opens it from the mixer strip
# (tools/tests/ardour/gui_session.sh). The editor's window ("QDV Editor")
# must have the editor's size and the same pixels as qdv-host --window
# shows (which equal the editor's headless picture), before and after a
# click on its label. After that click Space must still roll and stop
# Ardour's transport (its clock moves, then stands); a click into the
# transpose field starts an edit that gets the keys typed (the window's
# pixels then equal qdv-host's after the same clicks and keys), and Return,
# or Escape in a second edit, gives the keys back: Space rolls the transport
# again. The plug-in's bitmaps come from QDV-resources beside it, or the
# folder QDV_RESOURCES names.
#
# With --without-pictures the plug-in is installed alone, as a user who
# copies only its file: Ardour must stay up, the editor's window must have
# the editor's size and show what qdv-host shows (one line naming the folder
# it looked in), and Ardour's log must hold the plug-in's message naming
# that folder. Exits 77 (skipped) without Ardour.
set -euo pipefail
usage="usage: tools/tests/host_editor.sh <plugin.so> <qdv-host> <qdv-window-shot> [--without-pictures]"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 3 ] || { [ $# -eq 4 ] && [ "$4" = --without-pictures ]; } || { echo "$usage" >&2; exit 2; }
host=$(realpath "$2") shot=$(realpath "$3")
pictures=1
[ $# -eq 4 ] && pictures=0
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" "$pictures"

# What qdv-host shows, before and after a click on the label, and after the
# clicks and keys of the edits below (its Space goes to the plug-in through
# effEditKeyDown, which leaves it).
label_x=30 label_y=25
field_x=250 field_y=80
edits=(--click "$label_x,$label_y" --key space --key space
       --click "$field_x,$field_y" --key 7 --key Return --key space --key space
       --click "$field_x,$field_y" --key 5 --key Escape --key space --key space)
"$host" "$plugin" --window --seconds 0.05 --shot "$work/want.png" >"$work/host.txt" 2>"$work/host.err"
size=$(sed -n 's/^editor: \([0-9]*\) x \([0-9]*\)$/\1x\2/p' "$work/host.txt")
[ -n "$size" ] || { cat "$work/host.txt" "$work/host.err"; echo "qdv-host shows no editor"; exit 1; }
if [ "$pictures" = 1 ]; then
  "$host" "$plugin" --window --seconds 0.05 --click "$label_x,$label_y" --shot "$work/want-clicked.png" >/dev/null
  cmp -s "$work/want.png" "$work/want-clicked.png" && { echo "a click on the label changed no pixel"; exit 1; }
  "$host" "$plugin" --window --idle 0 --seconds 0.05 "${edits[@]}" --shot "$work/want-edited.png" >/dev/null
  cmp -s "$work/want-clicked.png" "$work/want-edited.png" && { echo "the edits changed no pixel"; exit 1; }
fi

ardour_gui_open_editor

[ "$(geometry "$editor")" = "$size" ] || fail "the editor's window is $(geometry "$editor"), not $size"
"$shot" "$editor" "$work/seen.png" >/dev/null
cmp -s "$work/seen.png" "$work/want.png" || fail "the editor's pixels in Ardour differ from its own picture"

if [ "$pictures" = 0 ]; then
  sleep 1
  kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour went down with the editor open"
  folder=$work/plugins/QDV-resources
  grep -qF "looked for in $folder" "$work/ardour.log" || fail "Ardour's log does not name $folder"
  echo "Ardour showed the editor without its pictures at $size with the line qdv-host shows, and stayed up"
  exit 0
fi

xdotool mousemove --window "$editor" "$label_x" "$label_y" click 1
sleep 1
"$shot" "$editor" "$work/seen-clicked.png" >/dev/null
cmp -s "$work/seen-clicked.png" "$work/want-clicked.png" || fail "after the click on the label the pixels differ"

# Ardour's clocks (the toolbar's bars-and-beats and timecode clocks, at
# this place in Ardour 7's main window): the plug-in's window, which opens
# over them, moves aside.
plugin_window=$(xdotool search --onlyvisible --name ": $name " | sed -n 1p)
[ -n "$plugin_window" ] || fail "no plug-in window named after $name"
xdotool windowmove "$plugin_window" 640 540
sleep 0.5
clock() { "$shot" "$main" "$work/$1.png" 500 32 315 24 >/dev/null; }
# The clock stands; Space, typed as the user types (to the window with the
# keyboard, the pointer over the editor), rolls the transport: the clock
# moves; Space again stops it: the clock stands.
space_rolls() {
  clock still-a; sleep 0.3; clock still-b
  cmp -s "$work/still-a.png" "$work/still-b.png" || fail "$1: the clock moves before Space"
  xdotool key space
  sleep 0.5; clock rolling-a; sleep 0.3; clock rolling-b
  cmp -s "$work/rolling-a.png" "$work/rolling-b.png" && fail "$1: Space did not roll the transport"
  xdotool key space
  sleep 0.5; clock stopped-a; sleep 0.3; clock stopped-b
  cmp -s "$work/stopped-a.png" "$work/stopped-b.png" || fail "$1: Space did not stop the transport"
}
space_rolls "after a click on the label"
# An edit gets the keys typed; Return ends it and gives the keys back.
xdotool mousemove --window "$editor" "$field_x" "$field_y" click 1
sleep 0.5
xdotool key 7 Return
sleep 0.5
space_rolls "after an edit ended by Return"
# A second edit, left with Escape, keeps the number.
xdotool mousemove --window "$editor" "$field_x" "$field_y" click 1
sleep 0.5
xdotool key 5 Escape
sleep 0.5
space_rolls "after an edit left by Escape"
"$shot" "$editor" "$work/seen-edited.png" >/dev/null
cmp -s "$work/seen-edited.png" "$work/want-edited.png" || fail "after the edits the pixels differ from qdv-host's"

echo "Ardour showed the editor at $size with the pixels qdv-host shows, before and after a click and two edits;"
echo "Space rolled and stopped its transport after the click and after each edit"
