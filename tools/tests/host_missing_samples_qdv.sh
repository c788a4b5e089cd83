#!/usr/bin/env bash
# tools/tests/host_missing_samples_qdv.sh <QDV-VST.so> <qdv-host>
# A session in a real Linux VST 2 host (Ardour 7's GUI, on a virtual X
# server of its own, tools/tests/ardour/gui_session.sh) whose drum machine
# plays samples from a folder of the user's own, opened while that folder is
# away (renamed) and saved with Ctrl+S before any plug-in window is open:
# the state Ardour saves names both samples, and once the folder is back it
# plays them as the state the session had, at the same peak (rendered by
# qdv-host). No question came up while Ardour restored the session; when
# the plug-in window is opened, one box comes up with it that names the
# samples missing and the window of its track, and Ardour's log holds the
# same. Exits 77 (skipped) without Ardour, zenity or Python 3.
. "$(dirname "${BASH_SOURCE[0]}")/skip.sh"
set -euo pipefail
usage="usage: tools/tests/host_missing_samples_qdv.sh <QDV-VST.so> <qdv-host>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for tool in zenity python3; do
  command -v "$tool" >/dev/null || skip_test "no $tool installed"
done
host_tool=$(realpath "$2")
. "$here/ardour/gui_session.sh"
ardour_gui_tools
ardour_gui_own_display "$@"
ardour_gui_prepare "$1" 1
export XDG_DATA_HOME=$HOME/.local/share

# The kit: a 220 Hz tone on note 36 and a 440 Hz one on note 38, each half a
# second, in a folder of the user's; its state made by qdv-host.
kit="$work/My Kit"
mkdir -p "$kit"
python3 - "$kit" <<'PY'
import math, struct, sys, wave
for name, hz in (("kick.wav", 220.0), ("snare.wav", 440.0)):
    with wave.open(sys.argv[1] + "/" + name, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(44100)
        f.writeframes(b"".join(struct.pack("<h", int(16000 * math.sin(2 * math.pi * hz * i / 44100)))
                               for i in range(22050)))
PY
cat > "$kit/kit.json" <<'JSON'
{"instruments": [{"note": 36, "layers": [{"file": "kick.wav"}]}, {"note": 38, "layers": [{"file": "snare.wav"}]}]}
JSON
"$host_tool" "$plugin" --kit "$kit" --chunk-out "$work/first.bin" >"$work/kit.log" 2>&1 ||
  { cat "$work/kit.log"; echo "qdv-host could not make the kit's state"; exit 1; }

# The session's stored state of Drums' plug-in (base64 after its
# processor's name) read or replaced.
session_chunk() {
  python3 - "$work/session/session.ardour" "$@" <<'PY'
import base64, re, sys
path = sys.argv[1]
text = open(path).read()
at = text.find('name="QDV" ')
found = re.compile(r'(<chunk program="0">)([^<]*)(</chunk>)').search(text, at) if at >= 0 else None
if found is None:
    sys.exit("the session holds no state of Drums' plug-in")
if sys.argv[2] == "put":
    stored = base64.b64encode(open(sys.argv[3], "rb").read()).decode()
    open(path, "w").write(text[: found.start(2)] + stored + text[found.end(2):])
else:
    open(sys.argv[3], "wb").write(base64.b64decode(found.group(2)))
PY
}
session_chunk put "$work/first.bin"
mv "$kit" "$kit (away)"

# Every box and question of the plug-in is titled with its heading.
box_titles='^(Kelvara QDV Samples Missing|Kelvara QDV Messages|Kelvara QDV Error Messages|File error|Sample Missing)$'
boxes() { xdotool search --onlyvisible --name "$box_titles" 2>/dev/null || true; }

ardour_gui_start
[ -z "$(boxes)" ] || fail "a box or question came up before any plug-in window was open"
ardour_gui_save_session
session_chunk get "$work/saved.bin"
for name in kick.wav snare.wav; do
  grep -qaF "$kit/$name" "$work/saved.bin" || fail "the state Ardour saved does not name $name"
done

ardour_gui_double_click_plugin
box=$(wait_window "$box_titles") || fail "no box came up with Drums' plug-in window"
sleep 1
shown=$(boxes | wc -l)
[ "$shown" = 1 ] || fail "$shown boxes came up with Drums' window, where one was expected"
name=$(xdotool getwindowname "$box")
[ "$name" = "Kelvara QDV Samples Missing" ] || fail "the box is \"$name\", not the one of the samples missing"
# The box names the window of its track (the text zenity was given), and
# keeps what QDV keeps of the samples.
text=$(for pid in $(pgrep -x zenity || true); do tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null; done)
grep -Eq 'These samples were not found: this QDV in the window (&quot;|")[^"&]' <<<"$text" ||
  fail "the box does not name the window of its track: $text"
grep -q "A save still names each" <<<"$text" || fail "the box does not say what a save keeps: $text"
grep -q "Kelvara QDV Samples Missing: These samples were not found:" "$work/ardour.log" ||
  fail "Ardour's log does not tell the samples missing"
grep -qF "$kit/kick.wav (pad " "$work/ardour.log" || fail "Ardour's log does not name kick.wav"
! grep -q "manually locate" "$work/ardour.log" || fail "a question was asked while no window was open"

# The folder back: the state Ardour saved plays as the first one, note for
# note at the same peak.
mv "$kit (away)" "$kit"
cat > "$work/play.txt" <<'TXT'
samplerate 44100
seconds 1.0
note 0 1 36 100 4000
note 22050 1 38 100 4000
TXT
peak() {
  "$host_tool" "$plugin" --chunk-in "$1" --script "$work/play.txt" --stereo-out "$work/out.wav" 2>&1 |
    sed -n 's/^  output 0: peak \([0-9.e+-]*\).*/\1/p'
}
first_peak=$(peak "$work/first.bin")
saved_peak=$(peak "$work/saved.bin")
python3 - "$first_peak" "$saved_peak" <<'PY' || fail "the state Ardour saved does not play as the first one"
import math, sys
first, saved = (float(v) if v else 0.0 for v in sys.argv[1:3])
db = lambda v: 20 * math.log10(max(v, 1e-12))
print("peak of the session's first state %.2f dBFS, of the state saved while the folder was away %.2f dBFS"
      % (db(first), db(saved)))
sys.exit(0 if first > 0.1 and abs(db(saved) - db(first)) < 0.01 else 1)
PY
echo "Ardour saved the state naming both samples while their folder was away; one box named them with the"
echo "plug-in window, and the saved state plays them once the folder is back"
