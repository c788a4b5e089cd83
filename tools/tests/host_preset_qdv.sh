#!/usr/bin/env bash
# tools/tests/host_preset_qdv.sh <QDV-VST.so> <qdv-window-shot>
# The drum machine's editor shows what a preset loaded by a real Linux VST 2
# host plays (Ardour 7's GUI on a virtual X server of its own, the editor
# opened from the mixer strip as a user opens it,
# tools/tests/ardour/gui_session.sh). Pad 1's TUNE knob turned up five
# wheel steps (+0.5 semitone) is saved as Ardour's preset "T5" (its "+"
# button), turned back down five steps, and "T5" chosen in Ardour's preset
# menu: the knob and the pad's display show +0.5 again, pixel for pixel as
# before the save. Then "Tambourine", one of the pads' names Ardour lists
# as the plug-in's programs, chosen in the same menu: the editor shows that
# pad as the edited one, on its page (the pad header's number and the pad
# strips change). Exits 77 (skipped) without Ardour.
set -euo pipefail
usage="usage: tools/tests/host_preset_qdv.sh <QDV-VST.so> <qdv-window-shot>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
shot=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1
export XDG_DATA_HOME=$HOME/.local/share
kept=$PWD
ardour_gui_open_editor

title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
# Places in the editor: pad 1's strip at (501, 91) with its TUNE knob's
# centre at (87, 19) and its display field at (8, 29), 52 x 12; the pad
# header's number field (its page at (73, 24), the header at (0, 3) of
# the page, the field at (33, 13), 36 x 13); the pad strips' area.
tune_x=$((501 + 87)) tune_y=$((91 + 19))
pad_display=(509 120 52 12)
tune_knob=($((tune_x - 14)) $((tune_y - 14)) 28 28)
pad_number=(106 40 36 13)
strips=(501 91 440 500)
# Ardour's plug-in window header: the preset menu's field and its "+"
# (add a preset) button.
preset_menu_x=748 preset_add_x=786 header_y=16

region() {  # name x y w h: the editor's pixels there, as name.png
  "$shot" "$editor" "$work/$1.png" "$2" "$3" "$4" "$5" >/dev/null
}
same() { cmp -s "$work/$1.png" "$work/$2.png"; }
wheel() {  # button (4 up, 5 down), steps
  xdotool mousemove --window "$editor" "$tune_x" "$tune_y"
  for _ in $(seq 1 "$2"); do
    xdotool click "$1"
    sleep 0.2
  done
  sleep 1
}
# The preset menu: Ardour's pop-up window beside the header, its rows 18
# pixels high; the row whose text is $1 chosen, found from the rows it
# shows scrolled to the current preset (the first row).
choose_preset_row() {
  local row=$1 menu
  xdotool mousemove --window "$title" "$preset_menu_x" "$header_y" click 1
  wait_for 20 header_menu_up || fail "a click on the preset field opened no menu"
  menu=$(header_menu)
  # A menu just mapped may not take a click yet.
  sleep 0.3
  xdotool mousemove --window "$menu" 40 $((18 * row + 26)) click 1
  wait_for 20 header_menu_gone || fail "the preset menu stayed up after row $row was chosen"
}
# Pad 1's strip shot again until it shows what it showed before the save.
strip_as_saved() {
  region loaded "${pad_display[@]}"
  region knob-loaded "${tune_knob[@]}"
  same up loaded && same knob-up knob-loaded
}
# The edited pad's number shot again until it moved.
number_moved() {
  region number-after "${pad_number[@]}"
  ! same number-before number-after
}

wheel 4 5
region up "${pad_display[@]}"
region knob-up "${tune_knob[@]}"
# "+": the preset "T5".
xdotool mousemove --window "$title" "$preset_add_x" "$header_y" click 1
wait_window '^New Preset$' >/dev/null || fail "Ardour's \"+\" showed no \"New Preset\" dialog"
sleep 0.5
xdotool type --delay 80 T5
xdotool key Return
sleep 1
wheel 5 5
region down "${pad_display[@]}"
same up down && fail "five wheel steps down left pad 1's display as it was at +0.5"
# "T5", the current preset, heads the menu.
choose_preset_row 0
if ! wait_for 20 strip_as_saved; then
  for picture in up down loaded knob-up knob-loaded; do cp "$work/$picture.png" "$kept/host-preset-$picture.png"; done
  fail "after Ardour loaded the preset \"T5\" pad 1's strip does not show +0.5 as before the save (kept as host-preset-*.png)"
fi

# "Tambourine", the row after "T5": a pad of the second page.
region number-before "${pad_number[@]}"
region strips-before "${strips[@]}"
choose_preset_row 1
wait_for 20 number_moved || fail "choosing the program \"Tambourine\" left the edited pad's number as it was"
region strips-after "${strips[@]}"
same strips-before strips-after && fail "choosing the program \"Tambourine\" left the first page's pad strips shown"
echo "a preset saved and loaded by Ardour showed in pad 1's strip as saved; a program chosen in Ardour showed its pad"
