#!/usr/bin/env bash
# tools/tests/ardour_preset_first_qdv.sh <QDV-VST.so> <qdv-host> <resource folder>
# A preset chosen for a plug-in before it joins a track, as Ardour's
# scripting and its favourite plug-ins hand one: the preset is loaded into
# the new instance before its first resume. Through Ardour's Lua tool on its
# dummy backend (tools/tests/ardour/preset_first.lua): a track's QDV-VST
# given a kit of our own (a 330 Hz tone on pad 1, its state made by
# qdv-host) is saved as Ardour's preset "Tone"; a new QDV-VST made with
# that preset and then added to a second track must play the tone on pad 1
# and its start-up kit (the factory kit) on the other pads. The session
# Ardour saves is played by qdv-host: the second track's pad 1 sounds as the
# first's, sample for sample against the tone's render, and its pad 2
# sounds where the kit of our own has none. A run that Ardour ends with a
# signal is tried once more, and said so. Exits 77 (skipped) without
# ardour7-lua or Python 3.
set -euo pipefail
usage="usage: tools/tests/ardour_preset_first_qdv.sh <QDV-VST.so> <qdv-host> <resource folder>"
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then echo "$usage"; exit 0; fi
[ $# -eq 3 ] || { echo "$usage" >&2; exit 2; }
plugin=$(realpath "$1") host_tool=$(realpath "$2") resources=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour/find_ardour.sh"
command -v python3 >/dev/null || skip_test "no python3 installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME QDV_RESOURCES
fail() { echo "$1" >&2; exit 1; }

# A fresh user: the plug-in and its folder as an install puts them, Ardour
# told where they are.
export HOME=$work/user
mkdir -p "$HOME/vst" "$HOME/.config/ardour7"
cp "$plugin" "$HOME/vst/"
# Ardour takes a description as stale unless it is newer than the plug-in's
# file, to the second: the copy is dated back.
touch -d '1 minute ago' "$HOME/vst/$(basename "$plugin")"
cp -r "$resources" "$HOME/vst/QDV-resources"
cat >"$HOME/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="plugin-path-lxvst" value="$HOME/vst"/></Config></Ardour>
XML
LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" -f "$HOME/vst/$(basename "$plugin")" >/dev/null 2>&1 ||
  fail "Ardour's scanner refused the plug-in"
plugin=$HOME/vst/$(basename "$plugin")

# The kit of our own: a 330 Hz tone, half a second, on pad 1 (note 35).
kit=$work/kit
mkdir -p "$kit"
python3 - "$kit/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as f:
    f.setnchannels(1)
    f.setsampwidth(2)
    f.setframerate(44100)
    f.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 330 * i / 44100)))
                           for i in range(22050)))
PY
echo '{"instruments": [{"note": 35, "layers": [{"file": "tone.wav"}]}]}' >"$kit/kit.json"
"$host_tool" "$plugin" --kit "$kit" --chunk-out "$work/kit.bin" >"$work/kit.log" 2>&1 ||
  { cat "$work/kit.log"; fail "qdv-host could not make the kit's state"; }

# One step of the Lua script; a run killed by a signal is tried once more
# (the step starts from the session as the last step left it).
step() {
  local out=$work/$1.txt
  cp -r "$work/session" "$work/session.before" 2>/dev/null || true
  for attempt in 1 2; do
    set +e
    QDV_SESSION=$work/session QDV_STEP=$1 timeout 300 "$lua" "$here/ardour/preset_first.lua" >"$out" 2>&1
    local status=$?
    set -e
    grep -q '^done$' "$out" && { rm -rf "$work/session.before"; return 0; }
    if [ "$status" -gt 128 ] && [ "$attempt" -eq 1 ]; then
      tail -n 5 "$out" >&2
      echo "ardour7-lua ended with signal $((status - 128)) in step $1: trying once more" >&2
      rm -rf "$work/session"
      [ -d "$work/session.before" ] && cp -r "$work/session.before" "$work/session"
      continue
    fi
    cat "$out" >&2
    fail "ardour7-lua failed in step $1 (status $status)"
  done
}

# The stored state (base64) of the QDV plug-in of a track, read or replaced.
session_chunk() {  # track get|put file
  python3 - "$work/session/preset.ardour" "$@" <<'PY'
import base64, re, sys
path, track, what, file = sys.argv[1:5]
text = open(path).read()
route = re.compile(r'<Route [^>]*name="%s"' % re.escape(track)).search(text)
found = None
if route is not None:
    end = text.find("</Route>", route.end())
    found = re.compile(r'(<chunk program="0">)([^<]*)(</chunk>)').search(text, route.end(), end)
if found is None:
    sys.exit("the session holds no state of %s's plug-in" % track)
if what == "put":
    stored = base64.b64encode(open(file, "rb").read()).decode()
    open(path, "w").write(text[: found.start(2)] + stored + text[found.end(2):])
else:
    open(file, "wb").write(base64.b64decode(found.group(2)))
PY
}

step make
session_chunk made put "$work/kit.bin"
step preset
grep -q 'label="Tone"' "$HOME"/.config/ardour7/presets/vst-* 2>/dev/null || fail "Ardour kept no preset \"Tone\""
session_chunk fresh get "$work/fresh.bin"

# One note of a pad (at full velocity) from a state, rendered by qdv-host.
render() {  # state key out.wav
  printf 'samplerate 44100\nseconds 0.5\nformat pcm16\nnote 0 1 %s 127 11025\n' "$2" >"$work/play.txt"
  "$host_tool" "$plugin" --chunk-in "$1" --script "$work/play.txt" --stereo-out "$3" >"$work/render.log" 2>&1 ||
    { cat "$work/render.log"; fail "qdv-host could not play a state"; }
}
render "$work/kit.bin" 35 "$work/kit35.wav"
render "$work/fresh.bin" 35 "$work/fresh35.wav"
render "$work/kit.bin" 36 "$work/kit36.wav"
render "$work/fresh.bin" 36 "$work/fresh36.wav"
python3 - "$work" <<'PY' || fail "the new plug-in does not play the preset it was handed before joining its track"
import math, struct, sys, wave
def samples(name):
    with wave.open(sys.argv[1] + "/" + name) as f:
        raw = f.readframes(f.getnframes())
        width = f.getsampwidth()
    return [v / 32768.0 for v in struct.unpack("<%dh" % (len(raw) // width), raw)]
def peak(v):
    return max(abs(x) for x in v) if v else 0.0
tone, fresh = samples("kit35.wav"), samples("fresh35.wav")
n = min(len(tone), len(fresh))
dot = sum(a * b for a, b in zip(tone[:n], fresh[:n]))
norm = math.sqrt(sum(a * a for a in tone[:n]) * sum(b * b for b in fresh[:n])) or 1e-30
alike = dot / norm
print("pad 1 of the new plug-in against the tone: correlation %.4f" % alike)
print("pad 2: peak %.4f in the kit of our own, %.4f in the new plug-in" %
      (peak(samples("kit36.wav")), peak(samples("fresh36.wav"))))
ok = alike > 0.99 and peak(samples("kit36.wav")) < 1e-4 and peak(samples("fresh36.wav")) > 0.01
sys.exit(0 if ok else 1)
PY
echo "a preset handed to QDV before it joined its track plays after it: pad 1 the preset's tone, pad 2 the start-up kit"
