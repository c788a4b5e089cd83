#!/usr/bin/env bash
# tools/tests/host_refused_state_qdv.sh <QDV-VST.so> <QDV-VST32.so>
# What the drum machine tells as a real Linux VST 2 host (Ardour 7's GUI, on
# a virtual X server of its own, tools/tests/ardour/gui_session.sh) opens a
# session, before any of its editors is open: a session with QDV on the
# track "Drums" and QDV 32 on "Third", both in Ardour's one process, whose
# stored states of both plug-ins (their bank chunks) are cut in half, opened
# with the preferences' lock file unusable (a folder in its place). Ardour
# restores the states and starts the plug-ins before any editor is open:
# both states are refused, and each plug-in library finds the preferences
# it cannot write. When Drums' plug-in window is opened from the mixer
# strip, one box comes up with it, transient for it, that tells both (the
# refusal, and the preferences not written, which nothing the user changed
# is lost to); when Third's window is opened, the box of its own refusal
# comes up with it, and tells nothing of the preferences again. Ardour's
# log holds both. Exits 77 (skipped) without Ardour, zenity, xprop or
# Python 3.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_refused_state_qdv.sh <QDV-VST.so> <QDV-VST32.so>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for tool in zenity xprop python3; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1 "Third=$2"
export XDG_DATA_HOME=$HOME/.local/share

# The stored states of both plug-ins (base64 in the session file, after
# their processors' names) cut in half.
python3 - "$work/session/session.ardour" "QDV" "${track_plugin[Third]}" <<'PY'
import base64, re, sys
path = sys.argv[1]
text = open(path).read()
for name in sys.argv[2:]:
    at = text.find('name="%s" ' % name)
    found = re.compile(r'(<chunk program="0">)([^<]*)(</chunk>)').search(text, at) if at >= 0 else None
    if found is None:
        sys.exit("the session holds no state of the plug-in %s" % name)
    raw = base64.b64decode(found.group(2))
    cut = base64.b64encode(raw[: len(raw) // 2]).decode()
    text = text[: found.start(2)] + cut + text[found.end(2):]
open(path, "w").write(text)
PY
# The preferences cannot be written: a folder in the place of their lock.
prefs=${XDG_CONFIG_HOME:-$HOME/.config}/Kelvara/com.kelvara.qdv.prefs
[ -f "$prefs" ] || fail "the scan left no preferences at $prefs"
rm -f "$prefs.lock"
mkdir "$prefs.lock"

# Places: Drums' plug-in window moved off the strips; Third's strip.
plugin_x=300 plugin_y=250
third_x=640 third_y=210 third_strip_x=445 strip_y=187
# Every box the plug-ins show is titled with its heading: one message's,
# or the heading of several.
box_titles='^(Saved Sound Load Error|Could not save QDV preferences file!|Kelvara QDV Error Messages|Kelvara QDV Messages)$'
boxes() { xdotool search --onlyvisible --name "$box_titles" 2>/dev/null || true; }

ardour_gui_open_editor
title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
xdotool windowmove "$title" "$plugin_x" "$plugin_y"
box=$(wait_window "$box_titles") || fail "no box came up with Drums' plug-in window"
sleep 1
shown=$(boxes | wc -l)
[ "$shown" = 1 ] || fail "$shown boxes came up with Drums' window, where one was expected"
name=$(xdotool getwindowname "$box")
[ "$name" = "Kelvara QDV Error Messages" ] || fail "the box is \"$name\", not the one box of both messages"
tied=$(xprop -id "$box" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
[ -n "$tied" ] && [ "$((tied))" = "$title" ] ||
  fail "the box is transient for ${tied:-no window}, not for Drums' plug-in window $title"

# Third's window shows what was kept for it: the box of its own refusal
# comes up, and that it came shows the window has shown all it keeps.
dialogs() { pgrep -P "$ardour_pid" -x zenity || true; }
drums_dialog=$(dialogs)
[ "$(echo "$drums_dialog" | wc -w)" = 1 ] || fail "Ardour shows $(echo "$drums_dialog" | wc -w) boxes with Drums' window"
ardour_gui_open_strip Third "$third_strip_x" "$third_x" "$third_y"
third_dialog=""
for _ in $(seq 1 150); do
  third_dialog=$(dialogs | grep -vx "$drums_dialog" || true)
  [ -n "$third_dialog" ] && break
  sleep 0.2
done
[ -n "$third_dialog" ] || fail "no box came up with Third's window for the refusal of its state"
[ "$(echo "$third_dialog" | wc -w)" = 1 ] || fail "Third's window brought $(echo "$third_dialog" | wc -w) boxes, where one was expected"
if tr '\0' '\n' <"/proc/$third_dialog/cmdline" | grep -F "preferences file" >/dev/null; then
  fail "the box with Third's window told the preferences again: $(tr '\0' ' ' <"/proc/$third_dialog/cmdline")"
fi

grep -q "Saved Sound Load Error: The sound saved in this project for this QDV could not be loaded" "$work/ardour.log" &&
  grep -q "(damaged chunk: breaks off at byte" "$work/ardour.log" ||
  fail "Ardour's log does not hold the refusal"
grep -q "Could not save QDV preferences file!" "$work/ardour.log" ||
  fail "Ardour's log does not hold the preferences not written"

echo "Drums' state cut in half was refused, and one box told it and the preferences not written with"
echo "Drums' plug-in window, transient for it; Third's window (${track_plugin[Third]}) told its own refusal"
echo "and nothing of the preferences again"
