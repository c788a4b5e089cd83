#!/usr/bin/env bash
# tools/tests/host_refused_state_qdv.sh <QDV-VST.so>
# A session whose drum machine's state is damaged, in a real Linux VST 2
# host's GUI (Ardour 7) on a virtual X server of its own
# (tools/tests/ardour/gui_session.sh): the session's stored state of the
# plug-in (its bank chunk) is cut in half before Ardour opens it. Ardour
# restores the state before any editor is open, and the plug-in refuses it;
# when the plug-in's window is opened from the mixer strip, one box "Bank
# Load Error" (zenity) comes up with it, transient for that plug-in window,
# and Ardour's log holds the refusal's words. Exits 77 (skipped) without
# Ardour, zenity or xprop.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_refused_state_qdv.sh <QDV-VST.so>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for tool in zenity xprop python3; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1
export XDG_DATA_HOME=$HOME/.local/share

# The plug-in's stored state (base64 in the session file) cut in half.
python3 - "$work/session/session.ardour" <<'PY'
import base64, re, sys
path = sys.argv[1]
text = open(path).read()
def cut(m):
    raw = base64.b64decode(m.group(2))
    return m.group(1) + base64.b64encode(raw[: len(raw) // 2]).decode() + m.group(3)
text, n = re.subn(r'(<chunk program="0">)([^<]*)(</chunk>)', cut, text)
if n != 1:
    sys.exit("the session holds %d states of the plug-in, not one" % n)
open(path, "w").write(text)
PY

ardour_gui_open_editor
title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | head -n 1 || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
box=$(wait_window '^Bank Load Error$') || fail "no box \"Bank Load Error\" came up with the plug-in window"
sleep 1
boxes=$(xdotool search --onlyvisible --name '^Bank Load Error$' 2>/dev/null | wc -l)
[ "$boxes" = 1 ] || fail "$boxes boxes \"Bank Load Error\" came up, where one was expected"
tied=$(xprop -id "$box" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
[ -n "$tied" ] && [ "$((tied))" = "$title" ] ||
  fail "the box is transient for ${tied:-no window}, not for the plug-in window $title"
grep -q "Bank Load Error: damaged chunk: breaks off at byte" "$work/ardour.log" ||
  fail "Ardour's log does not hold the refusal"

echo "the state cut in half was refused, and its box came up with the plug-in window, transient for it"
