#!/usr/bin/env bash
# tools/tests/host_editor_qdv.sh <QDV-VST.so> <qdv-window-shot> <qdv-picture-compare> <page-references>
# The drum machine's editor in a real Linux VST 2 host's GUI (Ardour 7) on a
# virtual X server of its own, as a fresh user opens it from the mixer
# strip (tools/tests/ardour/gui_session.sh): Ardour's plug-in window,
# found by the title Ardour gives it ("Drums: QDV (by Kelvara)" and the
# plug-in's kind), holds the editor's own window "QDV Editor" at 953 x 612,
# which shows pad page 0 with the factory kit as the stored page picture
# edit-pads0.png has it (within the page tests' tolerance). The fourth page
# button shows loop page 0 (edit-loop0.png); back on pad page 0, "Diro
# Raver" chosen in the generator menu shows its page (edit-pads0-raver.png)
# and "Kick 1" the factory kit's again; then a click on
# pad 1's trigger pad plays it: the meter of the track's mixer strip moves
# within a second. The edit-mode button "SndFx" shows the kit's send page
# (send-kit.png), and after "Edit" the tenth page button the setup page
# (edit-setup.png). The plug-in's bitmaps and factory kit come from
# QDV-resources beside it, or the folder QDV_RESOURCES names. Pictures that
# do not match are kept as host-editor-*.png in the current folder, with
# their difference pictures. Exits 77 (skipped) without Ardour.
set -euo pipefail
usage="usage: tools/tests/host_editor_qdv.sh <QDV-VST.so> <qdv-window-shot> <qdv-picture-compare> <page-references>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 4 ] || { echo "$usage" >&2; exit 2; }
shot=$(realpath "$2") compare=$(realpath "$3") references=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1
# The fresh user's sample folders, as the page pictures were drawn with
# them (editor/tests/VandrelPagesTest.cpp), so the setup page's folder list
# reads the same.
export XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$XDG_DATA_HOME/Kelvara/QD V Groove Harvest"
printf '%s\n' '/Samples/Drums/Kicks|Kicks' '/Samples/Drums/Snares|Snares' '/Samples/Drums/Hats|Hats' \
  '/Samples/Loops|Loops' > "$XDG_DATA_HOME/Kelvara/QD V Groove Harvest/Samples.cfg"
kept=$PWD
ardour_gui_open_editor

# Places in the editor: the page selector's cells (56 x 20 from x 15), pad
# 1's trigger pad (its strip at x 501, y 91 of the window; the pad 38 x 32
# at 6, 90 of the strip).
page_button() { echo $((15 + 56 * $1 + 28)) 10; }
# The edit-mode buttons "Edit" and "SndFx" (32 x 16 from 4, 135).
mode_button() { echo $((4 + 32 * $1 + 16)) 143; }
trigger_x=526 trigger_y=197
# The meter of the track's strip in the mixer, once the plug-in's window
# has moved aside (Ardour 7.3's mixer on its dummy backend).
plugin_aside_x=400
meter_x=328 meter_y=400 meter_w=26 meter_h=260

# The editor's window against a stored page picture.
looks_like() {
  local page=$1 what=$2
  "$shot" "$editor" "$work/$page.png" >/dev/null
  if ! "$compare" "$work/$page.png" "$references/$page.png" "$work/$page-diff.png" >"$work/compare.txt"; then
    cp "$work/$page.png" "$kept/host-editor-$page.png"
    [ -f "$work/$page-diff.png" ] && cp "$work/$page-diff.png" "$kept/host-editor-$page-diff.png"
    fail "$what: $(cat "$work/compare.txt") (kept as host-editor-$page.png)"
  fi
}

title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
title_text=$(xdotool getwindowname "$title")
[ "$(geometry "$editor")" = 953x612 ] || fail "the editor's window is $(geometry "$editor"), not 953x612"
looks_like edit-pads0 "pad page 0 with the factory kit"

# The fourth page button: loop page 0; the first: back to the pads.
xdotool mousemove --window "$editor" $(page_button 3) click 1
sleep 1
looks_like edit-loop0 "after the fourth page button"
xdotool mousemove --window "$editor" $(page_button 0) click 1
sleep 1
looks_like edit-pads0 "back on pad page 0"

# The generator menu of the pad edit header (its 60 x 13 field at 127, 13 of
# the header, which sits at 0, 3 of the pad page): "Diro Raver", its
# thirteenth choice, shows the Diro Raver page (edit-pads0-raver.png);
# "Kick 1", its second, the factory kit's page again. Menu rows are 18
# pixels high from y 1 of the menu's window.
generator_x=$((73 + 127 + 30)) generator_y=$((24 + 3 + 13 + 6))
choose_generator() {
  local row=$1 menu
  xdotool mousemove --window "$editor" "$generator_x" "$generator_y" click 1
  sleep 1
  menu=$(xdotool search --onlyvisible --name "^QDV Menu$" | sed -n 1p || true)
  [ -n "$menu" ] || fail "a click on the generator field opened no menu"
  xdotool mousemove --window "$menu" 30 $((1 + 18 * row + 9)) click 1
  sleep 1
}
choose_generator 12
looks_like edit-pads0-raver "after choosing \"Diro Raver\" in the generator menu"
choose_generator 1
looks_like edit-pads0 "after choosing \"Kick 1\" again"

# "SndFx" of the edit-mode buttons: the kit's send page; "Edit" and the
# tenth page button: the setup page; the first: the pads again.
xdotool mousemove --window "$editor" $(mode_button 1) click 1
sleep 1
looks_like send-kit "after the SndFx button"
xdotool mousemove --window "$editor" $(mode_button 0) click 1
sleep 1
xdotool mousemove --window "$editor" $(page_button 9) click 1
sleep 1
looks_like edit-setup "after the tenth page button"
xdotool mousemove --window "$editor" $(page_button 0) click 1
sleep 1
looks_like edit-pads0 "back on pad page 0 from the setup page"

# Pad 1's trigger pad plays it: the track's meter moves within a second.
xdotool windowmove "$title" "$plugin_aside_x" 0
sleep 1
"$shot" "$main" "$work/meter-still.png" "$meter_x" "$meter_y" "$meter_w" "$meter_h" >/dev/null
xdotool mousemove --window "$editor" "$trigger_x" "$trigger_y" click 1
moved=0
for _ in 1 2 3 4 5 6 7 8 9 10; do
  sleep 0.1
  "$shot" "$main" "$work/meter.png" "$meter_x" "$meter_y" "$meter_w" "$meter_h" >/dev/null
  cmp -s "$work/meter-still.png" "$work/meter.png" || { moved=1; break; }
done
[ "$moved" = 1 ] || fail "a click on pad 1's trigger pad moved no meter pixel of the track's strip within a second"

echo "Ardour's window \"$title_text\" showed the editor at 953x612: pad page 0 with the factory kit, loop page 0,"
echo "the kit's send page and the setup page as their page pictures, the Diro Raver page chosen in the generator"
echo "menu as its picture; pad 1's trigger pad moved the track's meter"
