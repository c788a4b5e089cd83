#!/usr/bin/env bash
# tools/tests/host_refused_save_qdv.sh <QDV-VST.so> <qdv-host>
# A state the drum machine refuses is never lost by a save, as a real Linux
# VST 2 host (Ardour 7's GUI on a virtual X server of its own,
# tools/tests/ardour/gui_session.sh) saves it: a session whose stored state
# of QDV on the track "Drums" is cut in half, opened and saved twice
# (Ctrl+S) without QDV's window ever opened, holds the damaged state byte
# for byte after each save, and so does Ardour's backup of the session
# file. Then QDV's window is opened from the mixer strip: the box that
# comes with it is the refusal's, and names the window (its title names the
# track); pad 1's TUNE knob turned up and the session saved, it holds QDV's
# own state (one qdv-host restores). Exits 77 (skipped) without Ardour,
# zenity or Python 3.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_refused_save_qdv.sh <QDV-VST.so> <qdv-host>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
deliverable=$(realpath "$1")
qdv_host=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in zenity python3; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1
export XDG_DATA_HOME=$HOME/.local/share
session=$work/session/session.ardour

# Every box the plug-in shows goes through zenity: a stand-in before it on
# the path writes down what it is given, then shows the box.
mkdir -p "$work/bin"
cat > "$work/bin/zenity" <<SH
#!/bin/sh
printf '%s\n' "\$@" >> "$work/zenity.log"
exec $(command -v zenity) "\$@"
SH
chmod +x "$work/bin/zenity"
export PATH=$work/bin:$PATH

# Drums' stored state (base64 in the session file, after its processor's
# name): "cut" cuts it in half; "print" prints it (base64 as stored).
state() {
  python3 - "$1" "$2" <<'PY'
import base64, re, sys
what, path = sys.argv[1], sys.argv[2]
text = open(path).read()
at = text.find('name="QDV" ')
found = re.compile(r'(<chunk program="0">)([^<]*)(</chunk>)').search(text, at) if at >= 0 else None
if found is None:
    sys.exit("no state of Drums' plug-in in " + path)
if what == "print":
    print(found.group(2).strip())
else:
    raw = base64.b64decode(found.group(2))
    cut = base64.b64encode(raw[: len(raw) // 2]).decode()
    open(path, "w").write(text[: found.start(2)] + cut + text[found.end(2):])
PY
}
# A state (base64, on standard input: it is longer than an argument may
# be) that the plug-in itself takes back: qdv-host restores it (exit 0)
# and refuses anything else (exit 3).
taken_back() {
  python3 -c 'import base64, sys; sys.stdout.buffer.write(base64.b64decode(sys.stdin.read()))' > "$work/own.bin"
  "$qdv_host" "$deliverable" --chunk-in "$work/own.bin" > "$work/own.log" 2>&1
}

state cut "$session"
damaged=$(state print "$session")

ardour_gui_start
ardour_gui_save_session
[ "$(state print "$session")" = "$damaged" ] ||
  fail "the first save replaced the damaged state Ardour had restored"
ardour_gui_save_session
[ "$(state print "$session")" = "$damaged" ] || fail "the second save replaced the damaged state"
[ "$(state print "$session.bak")" = "$damaged" ] || fail "Ardour's backup of the session lost the damaged state"

# QDV's window, moved clear of the box that comes with it.
ardour_gui_double_click_plugin
title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
xdotool windowmove "$title" 500 300
wait_window '^Saved Sound Load Error$' >/dev/null || fail "no box told of the refused state with QDV's window"
# zenity's markup writes a quote mark as "&quot;".
grep -q 'for this QDV in the window &quot;Drums: QDV (by Kelvara)' "$work/zenity.log" ||
  fail "the box does not name the window of the track: $(cat "$work/zenity.log")"
grep -q "Keep a copy of the project" "$work/zenity.log" || fail "the box does not say to keep a copy"

# Pad 1's TUNE knob (its centre at (87, 19) of pad 1's strip at (501, 91)
# of the editor) turned up five wheel steps.
xdotool mousemove --window "$editor" 588 110
for _ in 1 2 3 4 5; do
  xdotool click 4
  sleep 0.2
done
sleep 1
ardour_gui_save_session
own=$(state print "$session")
[ "$own" != "$damaged" ] || fail "a change in QDV and a save kept the damaged state"
printf %s "$own" | taken_back || fail "the state saved after the change is not one of QDV's own"
grep -q "Saved Sound Load Error" "$work/ardour.log" || fail "Ardour's log does not hold the refusal"

echo "a session saved twice kept QDV's damaged state byte for byte (and in Ardour's backup); after a change"
echo "in QDV's window, whose box named the window, the save stored QDV's own state"
