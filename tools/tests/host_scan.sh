#!/usr/bin/env bash
# tools/tests/host_scan.sh <plugin.so> <name> <vendor> <outputs>
# Lets a real Linux VST 2 host's plug-in scanner (Ardour's) load and describe
# the plug-in, and checks what it found. Exits 77 (skipped) when the scanner
# is not installed.
set -euo pipefail
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
  echo "usage: tools/tests/host_scan.sh PLUGIN.so NAME VENDOR OUTPUTS   (lets Ardour's scanner describe the plug-in)"
  exit 0
fi
plugin=$1 name=$2 vendor=$3 outputs=$4
. "$(dirname "$0")/vst_scanner.sh"

out=$("$scanner" -f -v "$plugin" 2>&1) || { echo "$out"; echo "scanner failed"; exit 1; }
echo "$out"
info=$(grep '<VST2Info' <<<"$out") || { echo "scanner found no plug-in"; exit 1; }
for want in "name=\"$name\"" "creator=\"$vendor\"" 'category="Instrument"' 'n_inputs="0"' \
            "n_outputs=\"$outputs\"" 'n_midi_inputs="1"' 'is_instrument="1"' 'can_process_replace="1"'; do
  grep -qF "$want" <<<"$info" || { echo "missing $want"; exit 1; }
done
echo "scanner described the plug-in as expected"
