# Sourced by the Ardour test scripts: finds Ardour's Lua tool and its VST 2
# scanner ($lua, $scanner), or ends the script as skipped (77).
lua=$(command -v ardour7-lua || true)
[ -n "$lua" ] || { echo "ardour7-lua is not installed"; exit 77; }
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | head -n 1 || true)
[ -n "$scanner" ] || { echo "no VST 2 scanner installed"; exit 77; }
