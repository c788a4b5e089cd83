#!/usr/bin/env bash
# tools/tests/host_shared_files_qdv.sh <QDV-VST.so> <QDV-VST32.so>
# The machine's shared files used by both deliverables in one real Linux
# VST 2 host's GUI (Ardour 7) on a virtual X server of its own: QDV on the
# track "Drums", QDV 32 on the track "Second", both editors open on their
# setup pages (tools/tests/ardour/gui_session.sh). ADD in QDV, the folder
# "MoreHits" chosen in zenity's panel: Samples.cfg holds it at once and QDV
# 32's list shows it; the remove icon of "Bells" in QDV 32; "Others"
# renamed "Misc" in QDV; EQUAL POWER PAN unticked in QDV, then KNOB MODE
# switched in QDV 32: both setup pages, open all the while, show the
# switches alike. Samples.cfg and the preferences' settings hold every
# change, and still do after Ardour quits. Exits 77 (skipped) without
# Ardour, zenity or ImageMagick's import.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_shared_files_qdv.sh <QDV-VST.so> <QDV-VST32.so>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for tool in zenity import; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1 "Second=$2"
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config
kept=$PWD
samples_cfg="$XDG_DATA_HOME/Kelvara/QD V Groove Harvest/Samples.cfg"
prefs=$XDG_CONFIG_HOME/Kelvara/com.kelvara.qdv.prefs
more_hits=$work/Samples/MoreHits
mkdir -p "$more_hits"
# Not a fresh machine: the REX report would be the window's one panel.
mkdir -p "$(dirname "$prefs")"
echo "i QDV%20REX%20Error%20Suppress 100" >"$prefs"
ardour_gui_open_editor

# Places: the two plug-in windows, apart where they are clicked; the
# second track's strip. In an editor: the tenth page button (the setup
# page, its frame at 73, 24), the setup page's ADD button, its switches
# EQUAL POWER PAN and KNOB MODE, and in its folder list row i's name edit
# and remove icon.
plugin_x=0 plugin_y=250 second_x=640 second_y=520 second_strip_x=445 strip_y=187
setup_page="547 10" add_button="108 413" pan_switch="199 309" knob_switch="199 345"
name_edit() { echo 122 $((430 + 13 * $1)); }
remove_icon() { echo 516 $((432 + 13 * $1)); }
others_row=0 bells_row=9

title=$(xdotool search --onlyvisible --name "^Drums: QDV \\(by Kelvara\\) \\[" | sed -n 1p || true)
[ -n "$title" ] || fail "no plug-in window titled \"Drums: QDV (by Kelvara) [...]\""
xdotool windowmove "$title" "$plugin_x" "$plugin_y"
ardour_gui_open_strip Second "$second_strip_x" "$second_x" "$second_y"
second_title=$opened second_editor=$opened_editor

# A click into an editor, its plug-in window raised first, as the user
# clicks; the screen is kept when a step fails.
click_in() {
  if [ "$1" = "$editor" ]; then xdotool windowraise "$title"; else xdotool windowraise "$second_title"; fi
  sleep 0.3
  xdotool mousemove --window "$1" $2 click 1
  sleep 0.7
}
failed() {
  import -window root "$kept/host-shared-files.png" || true
  fail "$1 (the screen kept as host-shared-files.png)"
}
# Waits up to 20 seconds for a check.
within() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
listed() { grep -q "|$1\$" "$samples_cfg" 2>/dev/null; }
# A setting of the stored block "QDVSysGlo" by its parameter's name in the
# block: the enumeration's entry ("EqPow", "EqVol"; "Circular", "Linear").
setting() {
  local hex
  hex=$(sed -n 's/^s QDVSysGlo //p' "$prefs")
  printf '%b' "$(printf '%s' "$hex" | sed 's/../\\x&/g')" | tr -c '[:print:]' '\n' | sed 's/^ *//; s/ *$//' |
    grep -qx "$1"
}

click_in "$editor" "$setup_page"
click_in "$second_editor" "$setup_page"
listed Bells || failed "the first start's folders hold no \"Bells\""

# ADD in QDV: zenity's panel, which opens on its recent files; "Home" in
# its side bar, then the folder typed as a user types a path. Typed again
# while the panel is still up: keys typed before its field takes them are
# lost.
click_in "$editor" "$add_button"
panel=$(wait_window "^Add new Samples path\$") || failed "ADD opened no panel titled \"Add new Samples path\""
for _ in 1 2 3; do
  xdotool windowfocus --sync "$panel" 2>/dev/null || true
  sleep 1
  xdotool mousemove --window "$panel" 55 59 click 1
  sleep 1
  xdotool key --clearmodifiers ctrl+l
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$more_hits/"
  sleep 0.5
  xdotool key Return
  within listed MoreHits && break
  xdotool search --onlyvisible --name "^Add new Samples path\$" >/dev/null 2>&1 || break
done
listed MoreHits || failed "the folder chosen in QDV's panel is not in Samples.cfg"

# The remove icon of "Bells" in QDV 32, whose list shows QDV's folder.
click_in "$second_editor" "$(remove_icon "$bells_row")"
within eval '! listed Bells' || failed "the remove icon in QDV 32 left \"Bells\" in Samples.cfg"
listed MoreHits || failed "QDV 32's removal took QDV's folder out of Samples.cfg"

# "Others" renamed "Misc" in QDV.
click_in "$editor" "$(name_edit "$others_row")"
xdotool type --delay 30 "Misc"
xdotool key Return
sleep 0.7
within listed Misc || failed "the rename in QDV did not reach Samples.cfg"
if listed Bells; then failed "QDV's rename brought \"Bells\" back"; fi
listed MoreHits || failed "QDV's rename took \"MoreHits\" out"

# EQUAL POWER PAN unticked in QDV, then KNOB MODE switched in QDV 32.
setting EqPow || failed "the settings hold no equal power pan law at first"
knob_before=$(setting Circular && echo Circular || echo Linear)
click_in "$editor" "$pan_switch"
within setting EqVol || failed "EQUAL POWER PAN unticked in QDV did not reach the settings"
click_in "$second_editor" "$knob_switch"
within eval '! setting "$knob_before"' || failed "KNOB MODE in QDV 32 did not reach the settings"
setting EqVol || failed "KNOB MODE switched in QDV 32 put the equal power pan law back"
# The switches EQUAL POWER PAN, PAD VELOCITY and KNOB MODE as each window
# shows them (its plug-in window raised first).
switches() {
  xdotool windowraise "$1"
  sleep 0.3
  import -window "$2" -crop 12x48+193+303 +repage rgb:- 2>/dev/null | md5sum
}
same_switches() { [ "$(switches "$title" "$editor")" = "$(switches "$second_title" "$second_editor")" ]; }
within same_switches || failed "the two open setup pages show the switches apart"

# Ardour quits: its instances go and write nothing back.
cp "$samples_cfg" "$work/samples-before-quit"
xdotool key --window "$main" ctrl+q
for _ in $(seq 1 150); do
  kill -0 "$ardour_pid" 2>/dev/null || break
  # The question whether to save the session: "Just quit".
  for w in $(xdotool search --onlyvisible --name '^Ardour$' 2>/dev/null || true); do
    xdotool windowfocus "$w" 2>/dev/null && xdotool key --window "$w" alt+j 2>/dev/null || true
  done
  sleep 0.2
done
kill -0 "$ardour_pid" 2>/dev/null && failed "Ardour did not quit"
ardour_pid=""
cmp -s "$samples_cfg" "$work/samples-before-quit" || fail "Samples.cfg changed when Ardour quit: $(cat "$samples_cfg")"
setting EqVol || fail "the equal power pan law came back when Ardour quit"
if setting "$knob_before"; then fail "KNOB MODE went back when Ardour quit"; fi

echo "QDV and QDV 32 in one Ardour session: \"MoreHits\" added in QDV, \"Bells\" removed in QDV 32, \"Others\""
echo "renamed \"Misc\" in QDV, EQUAL POWER PAN unticked in QDV and KNOB MODE switched in QDV 32: Samples.cfg and"
echo "the settings held every change, also after Ardour quit"
