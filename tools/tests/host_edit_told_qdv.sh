#!/usr/bin/env bash
# tools/tests/host_edit_told_qdv.sh <QDV-VST.so>
# An edit in QDV's window marks the project modified in a real Linux VST 2
# host (Ardour 7's GUI on a virtual X server of its own,
# tools/tests/ardour/gui_session.sh): with QDV's window open on the track
# "Drums" and the session saved (its title without the "*" of a modified
# session), pad 1's TUNE knob turned down six wheel steps puts the "*" in
# the title; saved again, the kit renamed in its field puts it there again,
# and so, saved once more, does the kit's MIDI channel turned up on the
# setup page; then Ctrl+Q asks to save ("Unsaved Session") where an Ardour
# that was never told would quit at once. Exits 77 (skipped) without
# Ardour.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_edit_told_qdv.sh <QDV-VST.so>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1

# Ardour's title names the session, after a "*" while it is modified.
title() { xdotool getwindowname "$main" 2>/dev/null || true; }
modified() { case "$(title)" in '*'*) return 0 ;; *) return 1 ;; esac; }
# The title shows the "*" within 15 seconds.
wait_modified() {
  for _ in $(seq 1 75); do
    modified && return 0
    kill -0 "$ardour_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# Saved, and the title without its "*".
save_unmodified() {
  ardour_gui_save_session
  for _ in $(seq 1 75); do
    modified || return 0
    sleep 0.2
  done
  fail "the saved session's title still shows it modified: $(title)"
}

ardour_gui_open_editor
save_unmodified

# Pad 1's TUNE knob (its centre at (87, 19) of pad 1's strip at (501, 91)
# of the editor) turned down six wheel steps.
xdotool mousemove --window "$editor" 588 110 click --repeat 6 --delay 100 5
wait_modified || fail "a knob turned in QDV's window left the session unmodified: $(title)"

# The kit's name (its field at (508, 41) to (608, 56) of the editor) typed
# on: the editor takes the keyboard as its edit starts, then the keys go to
# the edit and Return ends it.
save_unmodified
xdotool mousemove --window "$editor" 600 48 click 1
for _ in $(seq 1 50); do
  [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$editor" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$editor" ] || fail "a click on the kit's name started no edit"
xdotool key --delay 50 T o l d Return
wait_modified || fail "the kit renamed in QDV's window left the session unmodified: $(title)"

# The setup page (the last of the ten page buttons, 56 pixels each, from
# x 15 along the editor's top) and its KIT MIDI channel field (at (175,
# 243) to (213, 261) of the editor) turned up one wheel step.
save_unmodified
xdotool mousemove --window "$editor" 547 10 click 1
xdotool mousemove --window "$editor" 194 252 click 4
wait_modified || fail "the MIDI channel set in QDV's window left the session unmodified: $(title)"

xdotool key --window "$main" ctrl+q
wait_window '^Unsaved Session$' >/dev/null || fail "Ctrl+Q did not ask to save the modified session"

echo "a knob turned, the kit renamed and the MIDI channel set in QDV's window each marked the session modified, and"
echo "Ctrl+Q asked to save it"
