#!/usr/bin/env bash
# tools/tests/host_editor.sh <plugin.so> <qdv-host> <qdv-window-shot> [--without-pictures]
# Shows the plug-in's editor in a real Linux VST 2 host's GUI (Ardour 7) on
# a virtual X server of its own, as a user opens it: a private HOME whose
# Ardour settings show the dummy audio backend, the plug-in described by
# Ardour's scanner, a session made by Ardour's Lua interpreter with a MIDI
# track holding the plug-in; Ardour opened on the session, its device
# warning and audio set-up answered (None (Dummy), Start), the mixer shown
# and the plug-in double-clicked in the strip. Ardour then opens, sizes and
# idles the editor on its GUI thread. The editor's window ("QDV Editor")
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
plugin=$(realpath "$1") host=$(realpath "$2") shot=$(realpath "$3")
pictures=1
[ $# -eq 4 ] && pictures=0
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | head -n 1 || true)
for tool in ardour ardour7-lua xdotool xvfb-run; do
  command -v "$tool" >/dev/null || { echo "no $tool installed"; exit 77; }
done
[ -n "$scanner" ] || { echo "no VST 2 scanner installed"; exit 77; }

# A display of our own: nothing else moves the pointer or takes the keys.
if [ -z "${QDV_HOST_EDITOR_DISPLAY:-}" ]; then
  export QDV_HOST_EDITOR_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset -nolisten tcp" "$0" "$@"
fi

work=$(mktemp -d)
ardour_pid=""
cleanup() {
  [ -n "$ardour_pid" ] && kill "$ardour_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Leak checking stays off: Ardour is not ours.
export ASAN_OPTIONS=detect_leaks=0

# The plug-in in a folder of its own, its bitmaps beside it (or not).
mkdir -p "$work/plugins"
cp "$plugin" "$work/plugins/"
if [ "$pictures" = 1 ]; then
  resources=${QDV_RESOURCES:-$(dirname "$plugin")/QDV-resources}
  [ -d "$resources" ] || { echo "no bitmap folder at $resources"; exit 1; }
  cp -r "$resources" "$work/plugins/QDV-resources"
fi
unset QDV_RESOURCES
plugin=$work/plugins/$(basename "$plugin")
# Ardour takes a description as stale unless it is newer than the plug-in's
# file, to the second: the copy is dated back.
touch -d '1 minute ago' "$plugin"
export LXVST_PATH=$work/plugins

# Ardour's settings: the dummy backend shown, the first-run set-up done.
export HOME=$work/home
mkdir -p "$HOME/.config/ardour7"
: > "$HOME/.config/ardour7/.a7"
cat > "$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML

LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -f "$plugin" >"$work/scan.log" 2>&1 ||
  { cat "$work/scan.log"; echo "the scanner failed"; exit 1; }
name=$(sed -n 's/.*Found Plugin: .[^ ]* \(.*\)$/\1/p' "$work/scan.log" | head -n 1)
[ -n "$name" ] || { cat "$work/scan.log"; echo "the scanner found no plug-in"; exit 1; }

cat > "$work/session.lua" <<LUA
assert(AudioEngine:set_backend("None (Dummy)", "", ""))
local s = create_session("$work/session", "session", 48000)
assert(s, "no session")
local info = ARDOUR.LuaAPI.new_plugin_info("$name", ARDOUR.PluginType.LXVST)
assert(not info:isnil(), "Ardour does not know the plug-in")
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local tracks = s:new_midi_track(midi, audio, true, info, nil, nil, 1, "Drums",
                                ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "no track")
s:save_state("", false, false, false, false, false)
close_session()
print("session made")
LUA
# Ardour's Lua interpreter now and then dies making the session (a port of
# its dummy backend registered twice): it is given three tries.
made=0
for _ in 1 2 3; do
  rm -rf "$work/session"
  if ardour7-lua "$work/session.lua" >"$work/lua.log" 2>&1 && grep -q "session made" "$work/lua.log"; then
    made=1
    break
  fi
done
[ "$made" = 1 ] || { cat "$work/lua.log"; echo "the session could not be made"; exit 1; }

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

ardour -n -a "$work/session/session.ardour" >"$work/ardour.log" 2>&1 &
ardour_pid=$!

fail() {
  echo "$1"
  tail -n 20 "$work/ardour.log"
  exit 1
}
# The first visible window whose name matches, within 30 seconds.
wait_window() {
  local w
  for _ in $(seq 1 150); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$ardour_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# WIDTHxHEIGHT of a window; empty when it went meanwhile.
geometry() { { xdotool getwindowgeometry "$1" 2>/dev/null || true; } | sed -n 's/.*Geometry: //p'; }

# The warning that the session's audio device changed: its OK button lies
# at the bottom right. It comes before the audio set-up, or not at all.
for _ in $(seq 1 150); do
  xdotool search --onlyvisible --name '^Audio/MIDI Setup$' >/dev/null 2>&1 && break
  for w in $(xdotool search --onlyvisible --name '^$' 2>/dev/null || true); do
    g=$(geometry "$w")
    [ -n "$g" ] || continue
    width=${g%x*} height=${g#*x}
    if [ "$width" -gt 200 ] && [ "$height" -gt 60 ] && [ "$width" -lt 1000 ]; then
      xdotool mousemove --window "$w" $((width - 51)) $((height - 26)) click 1 2>/dev/null || true
    fi
  done
  sleep 0.2
done
setup=$(wait_window '^Audio/MIDI Setup$') || fail "no audio set-up dialog"
# Audio system: None (Dummy), two below the first entry of the list; then Start.
xdotool mousemove --window "$setup" 283 49 click 1
sleep 0.5
xdotool key Down Down Return
sleep 1
g=$(geometry "$setup")
xdotool mousemove --window "$setup" $((${g%x*} - 58)) $((${g#*x} - 30)) click 1

main=$(wait_window ' - Ardour$') || fail "no session window"
sleep 2
xdotool mousemove --window "$main" 600 300
xdotool key --window "$main" alt+m
sleep 2
# The plug-in is the first processor of the track's strip.
xdotool mousemove --window "$main" 335 187 click --repeat 2 --delay 80 1
editor=$(wait_window '^QDV Editor$') || fail "the editor's window did not appear"
sleep 1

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
plugin_window=$(xdotool search --onlyvisible --name ": $name " | head -n 1)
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
