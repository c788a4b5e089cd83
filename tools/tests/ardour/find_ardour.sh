# Sourced by the Ardour test scripts: finds Ardour's Lua tool and its VST 2
# scanner ($lua, $scanner), or ends the script as skipped (77).
. "$(dirname "${BASH_SOURCE[0]}")/../skip.sh"
lua=$(command -v ardour7-lua || true)
[ -n "$lua" ] || skip_test "ardour7-lua is not installed"
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | sed -n 1p || true)
[ -n "$scanner" ] || skip_test "no VST 2 scanner installed"
