#!/usr/bin/env bash
# tools/tests/host_preset_reopen_qdv.sh <QDV-VST.so> <qdv-window-shot>
# The drum machine's displays show what plays after a session is reopened,
# as a user meets it in a real Linux VST 2 host (Ardour 7's GUI on a
# virtual X server of its own, tools/tests/ardour/gui_session.sh): pad 1's
# TUNE knob turned up five wheel steps (+0.5 semitone) is saved as Ardour's
# preset "T5" (its "+" button) and turned back down, the session saved
# (Ctrl+S) and Ardour ended; Ardour opened on the session again, QDV's
# window shows pad 1's display as it was saved, and "T5" chosen in Ardour's
# preset menu shows +0.5 in it, pixel for pixel as before the save. Exits 77
# (skipped) without Ardour.
set -euo pipefail
usage="usage: tools/tests/host_preset_reopen_qdv.sh <QDV-VST.so> <qdv-window-shot>"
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
session=$work/session/session.ardour

# Places in the editor (as tools/tests/host_preset_qdv.sh has them): pad 1's
# TUNE knob and its display field; Ardour's plug-in window header: the
# preset menu's field and its "+" button.
tune_x=$((501 + 87)) tune_y=$((91 + 19))
pad_display=(509 120 52 12)
preset_menu_x=748 preset_add_x=786 header_y=16

region() {  # name x y w h: the editor's pixels there, as name.png
  "$shot" "$editor" "$work/$1.png" "$2" "$3" "$4" "$5" >/dev/null
}
same() { cmp -s "$work/$1.png" "$work/$2.png"; }
keep_pictures() {
  for picture in "$@"; do cp "$work/$picture.png" "$kept/host-preset-reopen-$picture.png"; done
}
wheel() {  # button (4 up, 5 down), steps
  xdotool mousemove --window "$editor" "$tune_x" "$tune_y"
  for _ in $(seq 1 "$2"); do
    xdotool click "$1"
    sleep 0.2
  done
  sleep 1
}
plugin_window() {
  title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
  [ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
}
# The preset "T5", the only preset of Ardour's list, heads its menu.
choose_t5() {
  local menu
  xdotool mousemove --window "$title" "$preset_menu_x" "$header_y" click 1
  wait_for 20 header_menu_up || fail "a click on the preset field opened no menu"
  menu=$(header_menu)
  # A menu just mapped may not take a click yet.
  sleep 0.3
  xdotool mousemove --window "$menu" 40 26 click 1
  wait_for 20 header_menu_gone || fail "the preset menu stayed up after \"T5\" was chosen"
}
# The region $1 of pad 1's display shot as $1.png until it equals $2.png,
# for at most 20 seconds.
display_becomes() {
  region "$1" "${pad_display[@]}"
  same "$1" "$2"
}

ardour_gui_open_editor
plugin_window
wheel 4 5
region up "${pad_display[@]}"
xdotool mousemove --window "$title" "$preset_add_x" "$header_y" click 1
wait_window '^New Preset$' >/dev/null || fail "Ardour's \"+\" showed no \"New Preset\" dialog"
sleep 0.5
xdotool type --delay 80 T5
xdotool key Return
sleep 1
wheel 5 5
region down "${pad_display[@]}"
same up down && fail "five wheel steps down left pad 1's display as it was at +0.5"
ardour_gui_save_session
# Ardour quit as a user quits it (Ctrl+Q, the session saved), so that it
# leaves no crash-recovery state for the next start; ended after 30 s.
xdotool key --window "$main" ctrl+q
for _ in $(seq 1 150); do
  kill -0 "$ardour_pid" 2>/dev/null || break
  sleep 0.2
done
kill "$ardour_pid" 2>/dev/null || true
wait "$ardour_pid" 2>/dev/null || true
ardour_pid=""

# The session again, in a new Ardour, which opens the plug-in's window as
# it was when the session was saved.
ardour_gui_start
editor=$(wait_window '^QDV Editor$') || ardour_gui_double_click_plugin
sleep 1
plugin_window
# Without a window manager the plug-in's window, made before Ardour's
# session window, lies below it: raised, its pixels are there to be read.
xdotool windowraise "$title"
if ! wait_for 20 display_becomes reopened down; then
  keep_pictures down reopened
  fail "the reopened session's pad 1 display is not as saved (kept as host-preset-reopen-*.png)"
fi
choose_t5
if ! wait_for 20 display_becomes loaded up; then
  keep_pictures up down reopened loaded
  fail "after the reopened session loaded the preset \"T5\" pad 1's display does not show +0.5 (kept as host-preset-reopen-*.png)"
fi
echo "a preset Ardour saved showed in pad 1's display after the session was reopened, as saved"
