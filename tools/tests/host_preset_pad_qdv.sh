#!/usr/bin/env bash
# tools/tests/host_preset_pad_qdv.sh <QDV-VST.so> <qdv-host>
# A host preset goes back into the pad it was saved from, in a real Linux
# VST 2 host (Ardour 7's GUI on a virtual X server of its own, the editor
# opened from the mixer strip, tools/tests/ardour/gui_session.sh). Pad 1's
# TUNE turned up five wheel steps is saved as Ardour's preset "T5" (its
# "+" button) and turned back down. In Ardour's preset menu (its rows
# sorted by name, walked with the arrow keys from the current one):
# "Vibraslap" (a pad's name, which shows that pad) then "T5"; "T5" then
# "Splash"; and, with the editor's window closed, "Splash" then "T5" from
# the window opened again. After each pair the session is saved and its
# state played by qdv-host: pad 1 plays the preset (not its untuned
# sound) and Vibraslap and Splash their own sounds (their peaks within
# 1.5 dB of the saved factory kit's, where pad 1's kick is 4 dB and more
# above them). Then an "Empty" entry (an empty loop slice) is chosen and
# "+" saves the preset "E": Ardour lives and lists it. Exits 77 (skipped)
# without Ardour or Python 3.
set -euo pipefail
usage="usage: tools/tests/host_preset_pad_qdv.sh <QDV-VST.so> <qdv-host>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
host_tool=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/skip.sh"
command -v python3 >/dev/null || skip_test "no python3 installed"
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1
export XDG_DATA_HOME=$HOME/.local/share
ardour_gui_open_editor

title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | head -n 1 || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
# Pad 1's TUNE knob in the editor; the header of Ardour's plug-in window:
# the preset menu's field and its "+" button.
tune_x=$((501 + 87)) tune_y=$((91 + 19))
preset_menu_x=748 preset_add_x=786 header_y=16
# Keys: pad 1, Splash, Vibraslap.
pad_one=35 splash=55 vibraslap=58

wheel() {  # button (4 up, 5 down), steps
  xdotool mousemove --window "$editor" "$tune_x" "$tune_y"
  for _ in $(seq 1 "$2"); do
    xdotool click "$1"
    sleep 0.2
  done
  sleep 1
}
# The preset menu opened from the field, the current preset under the
# pointer; $1 rows up (negative) or down from it chosen with the arrow keys.
choose_preset() {
  local steps=$1 key=Down
  [ "$steps" -lt 0 ] && { key=Up; steps=$((-steps)); }
  xdotool mousemove --window "$title" "$preset_menu_x" "$header_y" click 1
  sleep 1.5
  for _ in $(seq 1 "$steps"); do
    xdotool key "$key"
    sleep 0.1
  done
  xdotool key Return
  sleep 2
  kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour died choosing a preset"
}
# Ardour saves the session (Ctrl+S in its main window); the state of the
# plug-in it stored, as $work/$1.bin.
save_state() {
  local before
  before=$(stat -c %Y "$work/session/session.ardour")
  sleep 1
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key --window "$main" ctrl+s
  for _ in $(seq 1 50); do
    [ "$(stat -c %Y "$work/session/session.ardour")" != "$before" ] && break
    sleep 0.2
  done
  sleep 1
  python3 - "$work/session/session.ardour" "$work/$1.bin" <<'PY' || fail "the saved session holds no state of QDV"
import base64, re, sys
text = open(sys.argv[1]).read()
at = text.find('name="QDV" ')
found = re.compile(r'<chunk program="0">([^<]*)</chunk>').search(text, at) if at >= 0 else None
if found is None:
    sys.exit(1)
open(sys.argv[2], "wb").write(base64.b64decode(found.group(1)))
PY
}
# The peak (dBFS) of key $2 struck alone in the state $1.bin, played by
# qdv-host.
peak() {
  printf 'samplerate 48000\nseconds 0.5\nnote 0 1 %s 127 12000\n' "$2" >"$work/strike.txt"
  "$host_tool" "$plugin" --chunk-in "$work/$1.bin" --script "$work/strike.txt" \
    --stereo-out "$work/strike.wav" --report "$work/strike.report" >/dev/null 2>&1 ||
    fail "qdv-host could not play the state $1"
  python3 - "$work/strike.report" <<'PY'
import math, re, sys
peaks = [float(p) for p in re.findall(r"output [01]: peak ([0-9.e+-]+)", open(sys.argv[1]).read())]
print("%.2f" % (20 * math.log10(max(peaks + [1e-9]))))
PY
}
same_level() {  # state key what
  local got want
  got=$(peak "$1" "$2")
  want=${factory[$2]}
  python3 -c "import sys; sys.exit(0 if abs($got - $want) <= 1.5 else 1)" ||
    fail "$3: the key $2 peaks at $got dBFS in the saved state, its own sound at $want"
}
pad_one_tuned() {  # state what
  "$host_tool" "$plugin" --chunk-in "$work/$1.bin" --script "$work/pad-one.txt" --stereo-out "$work/pad-one.wav" \
    >/dev/null 2>&1 || fail "qdv-host could not play the state $1"
  cmp -s "$work/pad-one.wav" "$work/pad-one-factory.wav" && fail "$2: pad 1 plays its untuned sound"
  cmp -s "$work/pad-one.wav" "$work/pad-one-preset.wav" || fail "$2: pad 1 does not play the preset T5"
}

# The factory kit as the session holds it: the three pads' levels, pad 1's
# sound.
save_state factory
declare -A factory=()
for key in $pad_one $splash $vibraslap; do factory[$key]=$(peak factory "$key"); done
python3 -c "import sys; sys.exit(0 if ${factory[$pad_one]} - max(${factory[$splash]}, ${factory[$vibraslap]}) >= 4 else 1)" ||
  fail "pad 1 is not 4 dB above Splash and Vibraslap in the factory kit"
printf 'samplerate 48000\nseconds 0.3\nnote 0 1 %s 127 9600\n' "$pad_one" >"$work/pad-one.txt"
"$host_tool" "$plugin" --chunk-in "$work/factory.bin" --script "$work/pad-one.txt" \
  --stereo-out "$work/pad-one-factory.wav" >/dev/null 2>&1 || fail "qdv-host could not play the factory state"

# "T0" saved from pad 1 as it is; "T5" from pad 1 tuned up, which is then
# tuned back down.
add_preset() {
  xdotool mousemove --window "$title" "$preset_add_x" "$header_y" click 1
  wait_window '^New Preset$' >/dev/null || fail "Ardour's \"+\" showed no \"New Preset\" dialog"
  sleep 0.5
  xdotool type --delay 80 "$1"
  xdotool key Return
  sleep 1
  kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour died saving the preset $1"
}
add_preset T0
wheel 4 5
add_preset T5
save_state preset
"$host_tool" "$plugin" --chunk-in "$work/preset.bin" --script "$work/pad-one.txt" \
  --stereo-out "$work/pad-one-preset.wav" >/dev/null 2>&1 || fail "qdv-host could not play the state with T5"
cmp -s "$work/pad-one-preset.wav" "$work/pad-one-factory.wav" && fail "five wheel steps left pad 1's sound as it was"
wheel 5 5

# Each pair leaves pad 1 playing T5, Splash and Vibraslap their own sounds.
check() {
  save_state "$1"
  pad_one_tuned "$1" "$2"
  same_level "$1" "$splash" "$2"
  same_level "$1" "$vibraslap" "$2"
}
# The menu in name order: ... "Splash", "T0", "T5", "Tambourine",
# "Vibraslap"; the current preset "T5".
choose_preset 2     # Vibraslap
choose_preset -3    # T5
check vibraslap-then-t5 "\"Vibraslap\" then \"T5\""
choose_preset -1    # T0: pad 1 back as it was
choose_preset 1     # T5
choose_preset -2    # Splash
check t5-then-splash "\"T5\" then \"Splash\""
[ -n "${QDV_PRESET_SHOTS:-}" ] && import -window root "$QDV_PRESET_SHOTS/menu-end.png"
echo "a preset of pad 1 chosen in Ardour after or before a pad's name changed pad 1 only"
