#!/usr/bin/env bash
# tools/tests/ardour_channels.sh <QDV-VST.so> <resource folder>
# The MIDI channel the pads answer, through a real host: Ardour's Lua tool
# on its dummy backend plays every General MIDI drum note to a fresh user's
# QDV-VST (which installs and loads the factory kit), on channel 10 and on
# channel 1. Without a stored "QDVMidiPad" channel 1 sounds (peak above
# 0.01) and channel 10 is silent; with "QDVMidiPad" 9 stored, the reverse.
# A run that Ardour ends with a signal is tried once more, and said so.
# Exits 77 (skipped) without ardour7-lua.
set -euo pipefail
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
  echo "usage: tools/tests/ardour_channels.sh QDV-VST.so RESOURCE_FOLDER   (plays every drum note through Ardour on channels 1 and 10)"
  exit 0
fi
plugin=$1 resources=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour/find_ardour.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME QDV_RESOURCES

# One user: the plug-in and its folder as an install puts them, Ardour told
# where they are, our note trigger among its scripts.
setup_user() {
  export HOME=$work/$1
  mkdir -p "$HOME/vst" "$HOME/.config/ardour7/scripts" "$HOME/.config/Kelvara"
  cp "$plugin" "$HOME/vst/"
  # Ardour takes a description as stale unless it is newer than the
  # plug-in's file, to the second: the copy is dated back.
  touch -d '1 minute ago' "$HOME/vst/$(basename "$plugin")"
  cp -r "$resources" "$HOME/vst/QDV-resources"
  cp "$here/ardour/qdv_note_trigger.lua" "$HOME/.config/ardour7/scripts/"
  cat >"$HOME/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="plugin-path-lxvst" value="$HOME/vst"/></Config></Ardour>
XML
  LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -f "$HOME/vst/$(basename "$plugin")" >/dev/null 2>&1 ||
    { echo "Ardour's scanner refused the plug-in"; exit 1; }
}

# Plays the notes; prints the level lines. A run killed by a signal is
# tried once more.
play() {
  local silent=$1 sound=$2 out=$work/out.txt
  for attempt in 1 2; do
    rm -rf "$HOME/session"
    set +e
    QDV_SESSION=$HOME/session QDV_SILENT_CHANNEL=$silent QDV_SOUND_CHANNEL=$sound \
      timeout 300 "$lua" "$here/ardour/channels.lua" >"$out" 2>&1
    local status=$?
    set -e
    if grep -q '^done$' "$out"; then
      grep '^again ' "$out" >&2 || true
      grep '^level ' "$out"
      return 0
    fi
    if [ "$status" -gt 128 ] && [ "$attempt" -eq 1 ]; then
      echo "ardour7-lua ended with signal $((status - 128)) before its report: trying once more" >&2
      continue
    fi
    cat "$out" >&2
    echo "ardour7-lua failed (status $status)" >&2
    exit 1
  done
}

# Checks the level lines: every note on `sound` above -40 dB (0.01), every
# note on `silent` below -80 dB.
check() {
  local silent=$1 sound=$2
  awk -v silent="$silent" -v sound="$sound" '
    $1 == "level" && $2 == sound && !($4 + 0 > -40) { print "channel " sound ", note " $3 ": " $4 " dB"; bad = 1 }
    $1 == "level" && $2 == silent && !($4 + 0 < -80) { print "channel " silent ", note " $3 ": " $4 " dB"; bad = 1 }
    $1 == "level" { n++ }
    END { if (n != 96) { print n " notes measured, not 96"; bad = 1 } exit bad }'
}

setup_user default
play 10 1 >"$work/default.txt"
check 10 1 <"$work/default.txt"
echo "no channel stored: channel 1 sounds, channel 10 is silent"

setup_user channel10
echo "i QDVMidiPad 9" >"$HOME/.config/Kelvara/com.kelvara.qdv.prefs"
play 1 10 >"$work/channel10.txt"
check 1 10 <"$work/channel10.txt"
echo "QDVMidiPad 9: channel 10 sounds, channel 1 is silent"
