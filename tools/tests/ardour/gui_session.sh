# Sourced by the Ardour GUI test scripts (host_editor.sh, host_editor_qdv.sh,
# host_panel_qdv.sh, host_question_qdv.sh, host_shared_files_qdv.sh): a
# real host's GUI showing a plug-in's editor as a user opens it. A private
# HOME whose Ardour settings show the dummy audio backend, the plug-in
# described by Ardour's scanner, a session made by Ardour's Lua interpreter
# with a MIDI track "Drums" holding the plug-in;
# Ardour opened on the session, its device warning and audio set-up
# answered (None (Dummy), Start), the mixer shown and the plug-in
# double-clicked in the strip.
# Ardour then opens, sizes and idles the editor on its GUI thread.
. "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"

# Python 3 as the scripts call it, found once: a version manager's wrapper
# ahead of it on the PATH (pyenv's shim, say) takes seconds a call on a
# loaded machine, and the scripts call it in their waits.
qdv_python3=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null || true)
if [ -n "$qdv_python3" ] && [ -x "$qdv_python3" ]; then
  python3() { "$qdv_python3" "$@"; }
fi

# The tools, or the script ends as skipped (77); sets $scanner.
ardour_gui_tools() {
  scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | sed -n 1p || true)
  for tool in ardour ardour7-lua xdotool Xvfb; do
    command -v "$tool" >/dev/null || skip_test "no $tool installed"
  done
  [ -n "$scanner" ] || skip_test "no VST 2 scanner installed"
}

# A display of our own, so nothing else moves the pointer or takes the
# keys: the calling script runs again under a virtual X server of its own
# (call with the script's arguments). The server claims a free display
# number itself, so scripts started side by side never share one.
ardour_gui_own_display() {
  if [ -z "${QDV_HOST_EDITOR_DISPLAY:-}" ]; then
    export QDV_HOST_EDITOR_DISPLAY=1
    exec "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/xvfb.sh" --screen 1600x1200x24 "$0" "$@"
  fi
}

# The plug-in (its bitmaps beside it when the second argument is 1) in a
# private HOME with a session holding it in a MIDI track "Drums". Each
# further argument adds a MIDI track after it holding another instance: a
# track name alone, of the same plug-in; NAME=FILE, of the plug-in FILE,
# put beside the first, so that the deliverables load into Ardour's one
# process. Sets $work, $plugin, $name (the plug-in's name as Ardour lists
# it) and $track_plugin (each further track's plug-in name, by track), and
# removes $work (and ends Ardour) when the script exits.
ardour_gui_prepare() {
  local pictures=$2
  plugin=$(realpath "$1")
  shift 2
  local tracks=("$@")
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
  # Every folder Ardour and the plug-in keep files in lies in this HOME, so
  # scripts run side by side share none.
  export HOME=$work/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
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

  name=$(ardour_gui_scan "$plugin")
  # The further tracks: their plug-ins beside the first, scanned too.
  declare -gA track_plugin=()
  local more="" track file
  for track in "${tracks[@]}"; do
    file=""
    case "$track" in *=*) file=${track#*=} track=${track%%=*} ;; esac
    track_plugin[$track]=$name
    if [ -n "$file" ]; then
      cp "$(realpath "$file")" "$work/plugins/"
      file=$work/plugins/$(basename "$file")
      touch -d '1 minute ago' "$file"
      track_plugin[$track]=$(ardour_gui_scan "$file")
    fi
    more+="add(\"$track\", \"${track_plugin[$track]}\")"$'\n'
  done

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
function add(track, plugin)
  local other = ARDOUR.LuaAPI.new_plugin_info(plugin, ARDOUR.PluginType.LXVST)
  assert(not other:isnil(), "Ardour does not know " .. plugin)
  local more = s:new_midi_track(midi, audio, true, other, nil, nil, 1, track,
                                ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  assert(more:size() == 1, "no track " .. track)
end
$more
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
}

# The name Ardour's scanner finds in a plug-in file; the script ends when
# it finds none.
ardour_gui_scan() {
  local log
  log=$work/scan-$(basename "$1").log
  LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -f "$1" >"$log" 2>&1 ||
    { cat "$log" >&2; echo "the scanner failed on $1" >&2; exit 1; }
  local found
  found=$(sed -n 's/.*Found Plugin: .[^ ]* \(.*\)$/\1/p' "$log" | sed -n 1p)
  [ -n "$found" ] || { cat "$log" >&2; echo "the scanner found no plug-in in $1" >&2; exit 1; }
  echo "$found"
}

fail() {
  echo "$1"
  tail -n 20 "$work/ardour.log"
  exit 1
}
# The first visible window whose name matches, within 30 seconds.
wait_window() {
  local w
  for _ in $(seq 1 150); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | sed -n 1p || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$ardour_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# WIDTHxHEIGHT of a window; empty when it went meanwhile.
geometry() { { xdotool getwindowgeometry "$1" 2>/dev/null || true; } | sed -n 's/.*Geometry: //p'; }
# Runs the command given until it succeeds, every 0.2 seconds for at most
# $1 seconds; fails when it never does or Ardour went meanwhile.
wait_for() {
  local bound=$1 tries
  shift
  tries=$((bound * 5))
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    [ -z "${ardour_pid:-}" ] || kill -0 "$ardour_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# The pop-up menu Ardour shows beside a plug-in window's header (a window
# named "Ardour" wider than a button); empty when none is up.
header_menu() {
  local w g menu=""
  for w in $(xdotool search --onlyvisible --name '^Ardour$' 2>/dev/null || true); do
    g=$(geometry "$w")
    [ -n "$g" ] && [ "${g%x*}" -gt 50 ] && menu=$w
  done
  echo "$menu"
}
header_menu_up() { [ -n "$(header_menu)" ]; }
header_menu_gone() { [ -z "$(header_menu)" ]; }

# The plug-in window of track $1 (a further track of ardour_gui_prepare)
# opened by a double-click on its strip at x $2, moved to ($3, $4); sets
# $opened (its window) and $opened_editor (the editor's window it brought).
ardour_gui_open_strip() {
  local known
  known=$(xdotool search --onlyvisible --name '^QDV Editor$' 2>/dev/null || true)
  xdotool mousemove --window "$main" "$2" "$strip_y" click --repeat 2 --delay 80 1
  opened=$(wait_window "^$1: ${track_plugin[$1]} \\(by Kelvara\\) \\[") ||
    fail "a double-click on $1's plug-in showed no window"
  xdotool windowmove "$opened" "$3" "$4"
  opened_editor=""
  for _ in $(seq 1 50); do
    opened_editor=$(xdotool search --onlyvisible --name '^QDV Editor$' 2>/dev/null | grep -vxF "$known" | sed -n 1p || true)
    [ -n "$opened_editor" ] && break
    sleep 0.2
  done
  [ -n "$opened_editor" ] || fail "$1's editor did not appear"
  sleep 1
}

# Ardour on the session, its start-up dialogs answered and the mixer
# shown; sets $ardour_pid and $main (Ardour's window). An Ardour that ran before in this HOME keeps its audio set-up
# and asks for none.
ardour_gui_start() {
  ardour -n -a "$work/session/session.ardour" >"$work/ardour.log" 2>&1 &
  ardour_pid=$!

  # The warning that the session's audio device changed: its OK button lies
  # at the bottom right. It comes before the audio set-up, or not at all.
  # Ardour may take a minute and more to show either on a loaded machine.
  for _ in $(seq 1 600); do
    kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour ended as it started (its log: $(tail -n 5 "$work/ardour.log"))"
    xdotool search --onlyvisible --name '^Audio/MIDI Setup$' >/dev/null 2>&1 && break
    xdotool search --onlyvisible --name ' - Ardour$' >/dev/null 2>&1 && break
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
  if ! xdotool search --onlyvisible --name ' - Ardour$' >/dev/null 2>&1; then
    setup=$(wait_window '^Audio/MIDI Setup$') || fail "no audio set-up dialog"
    # Audio system: None (Dummy), two below the first entry of the list; then Start.
    xdotool mousemove --window "$setup" 283 49 click 1
    sleep 0.5
    xdotool key Down Down Return
    sleep 1
    g=$(geometry "$setup")
    xdotool mousemove --window "$setup" $((${g%x*} - 58)) $((${g#*x} - 30)) click 1
  fi

  main=$(wait_window ' - Ardour$') || fail "no session window"
  sleep 2
  xdotool mousemove --window "$main" 600 300
  xdotool key --window "$main" alt+m
  sleep 2
}

# Ardour started (ardour_gui_start) and the plug-in double-clicked in the
# strip; sets $ardour_pid, $main (Ardour's window) and $editor (the
# plug-in editor's own window, "QDV Editor").
ardour_gui_open_editor() {
  ardour_gui_start
  ardour_gui_double_click_plugin
}

# The plug-in, the first processor of Drums' strip, double-clicked; sets
# $editor (the plug-in editor's own window, "QDV Editor").
ardour_gui_double_click_plugin() {
  xdotool mousemove --window "$main" 335 187 click --repeat 2 --delay 80 1
  editor=$(wait_window '^QDV Editor$') || fail "the editor's window did not appear"
  sleep 1
}

# Ctrl+S in Ardour's window, and the session file ($work/session/
# session.ardour) written anew, whole, within 30 seconds.
ardour_gui_save_session() {
  local before
  before=$(stat -c %y "$work/session/session.ardour")
  xdotool key --window "$main" ctrl+s
  session_written() {
    [ "$(stat -c %y "$work/session/session.ardour" 2>/dev/null)" != "$before" ] &&
      tail -c 64 "$work/session/session.ardour" 2>/dev/null | grep -F "</Session>" >/dev/null
  }
  wait_for 30 session_written || fail "Ctrl+S did not write the session file"
}
