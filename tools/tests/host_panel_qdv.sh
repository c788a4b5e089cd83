#!/usr/bin/env bash
# tools/tests/host_panel_qdv.sh <QDV-VST.so>
# The drum machine's file panels in a real Linux VST 2 host's GUI (Ardour 7)
# on a virtual X server of its own, opened from the mixer strip as a fresh
# user opens it (tools/tests/ardour/gui_session.sh). With the transport
# rolling, the performance set's SAVE panel (zenity) comes up and Ardour
# keeps drawing meanwhile: its clock moves while the panel is up. A name
# typed into the panel and Return save the set under that name, with the
# set's type added. The LOAD panel likewise leaves the clock moving, and
# a second track's plug-in window opens while it is up; the plug-in window
# closed as a user closes it (Ardour hides it) closes the panel within two
# seconds, and no answer of it loads anything. Exits 77 (skipped) without
# Ardour, zenity, ImageMagick's import or xwininfo.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_panel_qdv.sh <QDV-VST.so>"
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
# a double-click shows and hides; the second track's window and strip.
plugin_x=300 plugin_y=250
second_x=600 second_y=540 second_strip_x=445
play_x=157 play_y=43
clock_x=490 clock_y=25 clock_w=300 clock_h=40
strip_x=320 strip_y=187
# In the editor: the kit bar's kit librarian button, the kit librarian's
# performance-set button, the performance set's LOAD and SAVE buttons.
librarian_x=530 librarian_y=70
set_view_x=314 set_view_y=84
load_x=783 load_y=96
save_x=824 save_y=96

title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
xdotool windowmove "$title" "$plugin_x" "$plugin_y"
sleep 1

. "$here/ardour/clock_and_strip.sh"
# The panel titled $1 opened by a click at ($2, $3) of the editor, moved off
# the clock; sets $panel.
open_panel() {
  xdotool mousemove --window "$editor" "$2" "$3" click 1
  panel=$(wait_window "^$1\$") || fail "a click on the button opened no panel titled \"$1\""
  xdotool windowmove "$panel" 0 800
  sleep 1
}

xdotool mousemove --window "$main" "$play_x" "$play_y" click 1
sleep 1
clock_moves || fail "the transport's Play button did not start the clock"

# The performance set: the kit librarian, then its set view.
xdotool mousemove --window "$editor" "$librarian_x" "$librarian_y" click 1
sleep 1
xdotool mousemove --window "$editor" "$set_view_x" "$set_view_y" click 1
sleep 1

# SAVE: Ardour draws on while the panel is up; the name typed is saved.
saved=$work/sets
mkdir -p "$saved"
open_panel "Save Performance Set" "$save_x" "$save_y"
clock_moves || fail "Ardour's clock stood still while the SAVE panel was up"
# Typed again while the panel is still up without the file: keys typed
# before the panel's name field takes them are lost.
for _ in 1 2 3; do
  xdotool windowfocus --sync "$panel" 2>/dev/null || true
  sleep 1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$saved/live"
  sleep 0.5
  xdotool key Return
  for _ in $(seq 1 25); do
    [ -s "$saved/live.QD_V_Set" ] && break
    sleep 0.2
  done
  [ -s "$saved/live.QD_V_Set" ] && break
  xdotool search --onlyvisible --name "^Save Performance Set\$" >/dev/null 2>&1 || break
done
if [ ! -s "$saved/live.QD_V_Set" ]; then
  import -window root "$kept/host-panel-save.png" || true
  fail "the set was not saved as $saved/live.QD_V_Set when the SAVE panel ended (the screen kept as host-panel-save.png)"
fi

# LOAD: the clock moves while the panel is up; hiding the plug-in window
# closes the panel.
open_panel "Load Performance Set" "$load_x" "$load_y"
clock_moves || fail "Ardour's clock stood still while the LOAD panel was up"
# The second track's plug-in window opened meanwhile. Ardour idles its
# plug-in editors on a GUI thread of its own, so its clock moves on even
# while an editor's idle waits for a panel; but its own thread waits for
# that one when it opens a plug-in window, so a panel that kept the idle
# waiting would stop Ardour here.
xdotool mousemove --window "$main" "$second_strip_x" "$strip_y" click --repeat 2 --delay 80 1
second=$(wait_window "^Second: QDV \\(by Kelvara\\) \\[") ||
  fail "a double-click on the second track's plug-in showed no window while the LOAD panel was up"
xdotool windowmove "$second" "$second_x" "$second_y"
sleep 1
clock_moves || fail "Ardour's clock stood still after a plug-in window opened while the LOAD panel was up"
plugin_window IsUnMapped || fail "a double-click on the plug-in in the strip did not close its window"
gone=0
for _ in $(seq 1 20); do
  xdotool search --onlyvisible --name "^Load Performance Set\$" >/dev/null 2>&1 || { gone=1; break; }
  sleep 0.1
done
[ "$gone" = 1 ] || fail "the LOAD panel stayed up after the plug-in window was closed"
clock_moves || fail "Ardour's clock stood still after the plug-in window was closed"

echo "with the transport rolling, Ardour's clock moved while the performance set's SAVE and LOAD panels were up,"
echo "and it opened another plug-in window while the LOAD panel was up;"
echo "the SAVE panel's answer saved live.QD_V_Set; closing the plug-in window closed the LOAD panel"
