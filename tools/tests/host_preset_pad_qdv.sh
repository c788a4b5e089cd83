#!/usr/bin/env bash
# tools/tests/host_preset_pad_qdv.sh <QDV-VST.so> <qdv-host>
# A host preset goes back into the pad it was saved from, and a preset
# saved with an empty pad or slice edited leaves the host running, in a
# real Linux VST 2 host (Ardour 7's GUI on a virtual X server of its own,
# the editor opened from the mixer strip, tools/tests/ardour/gui_session.sh).
# Pad 1 as the factory kit has it is saved as Ardour's preset "T0" and,
# with its TUNE turned up five wheel steps, as "T5" (the "+" button of the
# plug-in window), then turned back down. Ardour lists the plug-in's
# programs (the pads' names and 80 "Empty" slices) among its presets,
# sorted by name: the test walks its menus with the keys, and each choice
# is checked by the name Ardour saves as the last preset (with the window
# closed, once it is open again). With the plug-in
# window open, from its preset field: "Vibraslap" (a pad's name, which
# shows that pad) then "T5"; "T5" then "Splash". With the window closed,
# from the Presets submenu of the plug-in in the mixer strip, the window
# then opened again: "T5" then "Splash"; "Vibraslap" then "T5". "T0" comes
# between them. After each the session is saved and its state played by
# qdv-host, all 48 pads struck in turn: it sounds sample for sample as the
# state saved with "T5", pad 1 tuned up and every other pad as the factory
# kit (after "T0": as the factory kit). Then an "Empty" entry is chosen and
# "+" saves the preset "E1"; the kit is cleared (the cross beside its name,
# answered Yes) and "+" saves "C1": Ardour lives, keeps both with the
# plug-in's state, and loads each when it is chosen. Exits 77 (skipped) without Ardour, Python 3 or zenity.
set -euo pipefail
usage="usage: tools/tests/host_preset_pad_qdv.sh <QDV-VST.so> <qdv-host>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
host_tool=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/skip.sh"
for tool in python3 zenity xwininfo; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1
export XDG_DATA_HOME=$HOME/.local/share
kept=$PWD

# The names of the plug-in's programs, as Ardour will list them.
python3 "$here/ardour/program_names.py" "$plugin" >"$work/programs.txt" 2>"$work/programs.log" ||
  { cat "$work/programs.log"; echo "the plug-in's program names could not be read"; exit 1; }
[ "$(wc -l <"$work/programs.txt")" -eq 128 ] || { echo "the plug-in does not name 128 programs"; exit 1; }

ardour_gui_open_editor
title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
# The plug-in window moved off the mixer strip, whose plug-in a
# double-click shows and hides and a right-click gives its menu.
xdotool windowmove "$title" 300 250
strip_x=320 strip_y=187
. "$here/ardour/clock_and_strip.sh"
# Places in the plug-in window: pad 1's TUNE knob in the editor (pad 1's
# strip at (501, 91), the knob's centre at (87, 19) of it); the kit's cross
# beside its name on the kit pages; Ardour's header: the preset field and
# its "+" button.
tune_x=$((501 + 87)) tune_y=$((91 + 19))
clear_x=618 clear_y=75
preset_menu_x=748 preset_add_x=786 header_y=16
# Where the pointer waits while a menu is walked with the keys: off every
# menu, so that it selects no row.
aside_x=1590 aside_y=1190
presets_file=$HOME/.config/ardour7/presets/vst-$(sed -n 's/.*VST2Info id="\([0-9]*\)".*/\1/p' "$HOME"/.cache/ardour7/vst/*.v2i | sed -n 1p)

alive() { kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour died $1"; }
# Ardour's menus are windows named "Ardour" as high as a few rows at least.
menus_up() {
  local w g n=0
  for w in $(xdotool search --onlyvisible --name '^Ardour$' 2>/dev/null || true); do
    g=$(geometry "$w")
    [ -n "$g" ] && [ "${g#*x}" -ge 100 ] && n=$((n + 1))
  done
  echo "$n"
}
wait_menus() {  # how many, what for
  for _ in $(seq 1 100); do
    [ "$(menus_up)" -ge "$1" ] && return 0
    alive "waiting for $2"
    sleep 0.1
  done
  fail "no menu came up $2"
}
wait_menus_gone() {
  for _ in $(seq 1 100); do
    [ "$(menus_up)" -eq 0 ] && return 0
    sleep 0.1
  done
  fail "a menu stayed up after $1"
}
keys() {  # count, key: the key typed that many times
  local all=() i
  for ((i = 0; i < $1; i++)); do all+=("$2"); done
  [ "$1" -eq 0 ] || xdotool key --delay 20 "${all[@]}"
}
# The rows Ardour lists, sorted by name as it sorts them: the programs and
# the user's presets. $1's row (the first, for a name that is several
# times there).
row_of() {
  python3 - "$work/programs.txt" "$presets_file" "$1" <<'PY'
import os, re, sys
names = open(sys.argv[1], encoding="utf-8").read().splitlines()
if os.path.exists(sys.argv[2]):
    names += re.findall(r'<ChunkPreset [^>]*label="([^"]*)"', open(sys.argv[2], encoding="utf-8").read())
rows = sorted(names)
print(rows.index(sys.argv[3]) if sys.argv[3] in rows else -1)
print(len(rows))
PY
}
# Chooses the preset $1 (the row $2 further down, for a name that is
# several times there) from the plug-in window's preset field: the menu
# opened with a click, its first row taken with Home and the row reached
# with Down; the session saved then names it as the last preset.
choose_in_window() {
  local at
  at=$(row_of "$1" | sed -n 1p)
  [ "$at" -ge 0 ] || fail "Ardour lists no preset \"$1\""
  at=$((at + ${2:-0}))
  xdotool mousemove --window "$title" "$preset_menu_x" "$header_y" click 1
  wait_menus 1 "from the preset field"
  xdotool mousemove "$aside_x" "$aside_y"
  xdotool key Home
  keys "$at" Down
  xdotool key Return
  wait_menus_gone "choosing \"$1\""
  alive "choosing the preset \"$1\""
  chosen=$1
  choices=$((choices + 1))
  save_state "choice-$choices"
}
choices=0
# Chooses the preset $1 from the Presets submenu of the plug-in's menu in
# the mixer strip: its first row (Presets) opened with Right, its last row
# taken with End and $1's row reached with Up.
choose_in_strip() {
  local rows at total
  rows=$(row_of "$1")
  at=$(echo "$rows" | sed -n 1p) total=$(echo "$rows" | tail -n 1)
  [ "$at" -ge 0 ] || fail "Ardour lists no preset \"$1\""
  xdotool mousemove --window "$main" "$strip_x" "$strip_y" click 3
  wait_menus 1 "from the strip's plug-in"
  xdotool mousemove "$aside_x" "$aside_y"
  xdotool key Home Right
  wait_menus 2 "as its Presets submenu"
  xdotool key End
  keys $((total - 1 - at)) Up
  xdotool key Return
  wait_menus_gone "choosing \"$1\" in the strip"
  alive "choosing the preset \"$1\" in the strip"
  chosen=$1
}
# Ardour saves the session (Ctrl+S in its main window, done when the
# session file is written anew); the state of the plug-in it stored as
# $work/$1.bin, the program Ardour saw as the current one as
# $work/$1.program; the last preset chosen must be the one it names.
save_state() {
  local session=$work/session/session.ardour before
  before=$(stat -c %i "$session")
  xdotool key --window "$main" ctrl+s
  for _ in $(seq 1 300); do
    [ "$(stat -c %i "$session" 2>/dev/null)" != "$before" ] && break
    alive "saving the session"
    sleep 0.1
  done
  [ "$(stat -c %i "$session")" != "$before" ] || fail "Ctrl+S did not save the session"
  python3 - "$session" "$work/$1.bin" "${chosen:-}" <<'PY' || fail "the session saved as $1 holds no state of QDV or names another last preset"
import base64, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
at = text.find('name="QDV" ')
processor = text[at:text.find("</Processor>", at)] if at >= 0 else ""
found = re.search(r'<chunk program="([0-9]+)">([^<]*)</chunk>', processor)
if found is None:
    sys.exit("no state of QDV")
open(sys.argv[2], "wb").write(base64.b64decode(found.group(2)))
open(sys.argv[2][:-len(".bin")] + ".program", "w").write(found.group(1) + "\n")
label = re.search(r'last-preset-label="([^"]*)"', processor)
if sys.argv[3] and (label is None or label.group(1) != sys.argv[3]):
    sys.exit("the last preset is %s, not \"%s\"" % (label.group(1) if label else "none", sys.argv[3]))
PY
}
# The state $1.bin played by qdv-host, the 48 pads struck in turn a
# quarter second apart (the main outputs as $1.wav).
play() {
  "$host_tool" "$plugin" --chunk-in "$work/$1.bin" --script "$work/pads.txt" --stereo-out "$work/$1.wav" \
    >"$work/play-$1.log" 2>&1 || { cat "$work/play-$1.log"; fail "qdv-host could not play the state $1"; }
}
{
  echo "samplerate 48000"
  echo "seconds 13"
  for p in $(seq 0 47); do echo "note $((p * 12000)) 1 $((35 + p)) 127 6000"; done
} >"$work/pads.txt"
# The state after a choice sounds as the state $1 (the pair of choices $2).
expect_sound() {
  save_state "$3"
  play "$3"
  if ! cmp -s "$work/$3.wav" "$work/$1.wav"; then
    cp "$work/$3.wav" "$kept/host-preset-pad-$3.wav"
    cp "$work/$1.wav" "$kept/host-preset-pad-$1.wav"
    fail "after $2 the kit does not sound as the $1 state (kept as host-preset-pad-$3.wav and -$1.wav)"
  fi
}
wheel() {  # button (4 up, 5 down), steps
  xdotool mousemove --window "$editor" "$tune_x" "$tune_y"
  for _ in $(seq 1 "$2"); do xdotool click "$1"; done
}
# "+": the preset $1, which Ardour keeps with the plug-in's state.
add_preset() {
  xdotool mousemove --window "$title" "$preset_add_x" "$header_y" click 1
  wait_window '^New Preset$' >/dev/null || fail "Ardour's \"+\" showed no \"New Preset\" dialog"
  xdotool type --delay 50 "$1"
  xdotool key Return
  for _ in $(seq 1 100); do
    alive "saving the preset \"$1\""
    python3 - "$presets_file" "$1" <<'PY' && { chosen=$1; return 0; }
import base64, os, re, sys
if not os.path.exists(sys.argv[1]):
    sys.exit(1)
text = open(sys.argv[1], encoding="utf-8").read()
found = re.search(r'<ChunkPreset [^>]*label="%s"[^>]*>([^<]*)<' % re.escape(sys.argv[2]), text)
sys.exit(0 if found and len(base64.b64decode(found.group(1))) > 0 else 1)
PY
    sleep 0.1
  done
  fail "Ardour kept no state with the preset \"$1\""
}

# The factory kit, pad 1 as it is ("T0") and tuned up ("T5").
save_state factory
play factory
add_preset T0
wheel 4 5
add_preset T5
save_state tuned
play tuned
cmp -s "$work/tuned.wav" "$work/factory.wav" && fail "five wheel steps on pad 1's TUNE left the kit's sound as it was"
wheel 5 5

# The window open.
choose_in_window Vibraslap
choose_in_window T5
expect_sound tuned "\"Vibraslap\" then \"T5\" in the plug-in window" vibraslap-t5
choose_in_window T0
expect_sound factory "\"T0\" in the plug-in window" t0-first
choose_in_window T5
choose_in_window Splash
expect_sound tuned "\"T5\" then \"Splash\" in the plug-in window" t5-splash
choose_in_window T0
expect_sound factory "\"T0\" in the plug-in window" t0-second

# The window closed: Ardour holds the choices until it opens again.
closed_then_open() {  # first, second, what, state name
  plugin_window IsUnMapped || fail "a double-click on the strip's plug-in left its window open"
  choose_in_strip "$1"
  choose_in_strip "$2"
  plugin_window IsViewable || fail "a double-click on the strip's plug-in did not open its window again"
  wait_window '^QDV Editor$' >/dev/null || fail "the editor did not come back with the plug-in window"
  expect_sound tuned "$3" "$4"
  choose_in_window T0
  expect_sound factory "\"T0\" in the plug-in window" "$4-t0"
}
closed_then_open T5 Splash "\"T5\" then \"Splash\" in the strip" strip-t5-splash
closed_then_open Vibraslap T5 "\"Vibraslap\" then \"T5\" in the strip" strip-vibraslap-t5

# "+" with an empty slice edited (the tenth "Empty": the auxiliary
# instruments' programs, also "Empty", show nothing), and with the pads
# cleared; each preset chosen again.
choose_in_window Empty 9
[ "$(cat "$work/choice-$choices.program")" -ge 51 ] || fail "the tenth \"Empty\" made no slice the edited instrument"
add_preset E1
choose_in_window E1
# The kit's cross, on a kit page: pad 1's name shows its page. A program
# chosen within a second of a state's load is taken for the host's own
# choice after a restore and changes nothing: the user's choice comes
# after it.
sleep 1.2
choose_in_window "$(sed -n 1p "$work/programs.txt")"
xdotool mousemove --window "$title" "$clear_x" "$clear_y" click 1
question=$(wait_window '^Clear Pads$') || fail "the kit's cross asked no question"
# Yes, the question's default button, with the keyboard's focus on it.
xdotool windowfocus --sync "$question"
xdotool key --window "$question" Return
answered=0
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name '^Clear Pads$' >/dev/null 2>&1 || { answered=1; break; }
  sleep 0.1
done
[ "$answered" = 1 ] || fail "\"Clear Pads\" stayed up after Return"
# The pads are cleared once the saved state plays nothing.
chosen=""
cleared=0
for _ in $(seq 1 20); do
  save_state cleared
  play cleared
  python3 - "$work/play-cleared.log" <<'PY' || { sleep 0.5; continue; }
import re, sys
# The report's peaks of the main outputs, silent below -120 dBFS.
peaks = [float(p) for p in re.findall(r"output [01]: peak ([0-9.e+-]+)", open(sys.argv[1]).read())]
sys.exit(0 if peaks and max(peaks) < 1e-6 else 1)
PY
  cleared=1
  break
done
[ "$cleared" = 1 ] || fail "answering Yes to \"Clear Pads\" left the pads sounding"
add_preset C1
choose_in_window C1
save_state end
alive "after the presets were saved"
echo "a preset of pad 1 chosen in Ardour before or after a pad's name, with the plug-in window open or closed, changed pad 1 only; \"+\" saved presets with an empty slice edited and with the pads cleared"
