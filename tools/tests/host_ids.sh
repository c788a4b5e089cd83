#!/usr/bin/env bash
# tools/tests/host_ids.sh <plugin.so>...
# Puts every plug-in given into one folder, as an install puts the
# deliverables side by side, and reads each there as a real Linux VST 2
# host's scanner (Ardour's) reads it; prints the table of files, unique ids
# and names, and fails when two of them share an id or a name: a host that
# holds both keeps one and refuses the other. Exits 77 (skipped) when the
# scanner is not installed.
set -euo pipefail
usage="usage: tools/tests/host_ids.sh <plugin.so> <plugin.so>...   (fails when two share an id or a name)"
case "${1:-}" in
  -h|--help) echo "$usage"; exit 0 ;;
esac
[ $# -ge 2 ] || { echo "$usage" >&2; exit 1; }
. "$(dirname "$0")/vst_scanner.sh"

folder=$HOME/vst
mkdir -p "$folder"
for plugin in "$@"; do
  [ ! -e "$folder/$(basename "$plugin")" ] || { echo "two plug-ins named $(basename "$plugin")"; exit 1; }
  cp "$plugin" "$folder/"
done
table=$HOME/table
for plugin in "$folder"/*; do
  out=$("$scanner" -f -v "$plugin" 2>&1) || { echo "$out"; echo "the scanner failed on $plugin"; exit 1; }
  info=$(grep '<VST2Info' <<<"$out") || { echo "$out"; echo "the scanner found no plug-in in $plugin"; exit 1; }
  id=$(sed -n 's/.* id="\([^"]*\)".*/\1/p' <<<"$info")
  name=$(sed -n 's/.* name="\([^"]*\)".*/\1/p' <<<"$info")
  [ -n "$id" ] && [ -n "$name" ] || { echo "$info"; echo "no id or name for $plugin"; exit 1; }
  printf '%s\t%s\t%s\n' "$(basename "$plugin")" "$id" "$name" >>"$table"
done
column -t -s $'\t' "$table" 2>/dev/null || cat "$table"
status=0
for field in 2 3; do
  shared=$(cut -f "$field" "$table" | sort | uniq -d)
  if [ -n "$shared" ]; then
    while read -r value; do
      echo "shared by $(awk -F '\t' -v f="$field" -v v="$value" '$f == v { printf "%s ", $1 }' "$table"): $value"
    done <<<"$shared"
    status=1
  fi
done
[ "$status" = 0 ] && echo "every plug-in has its own id and name"
exit "$status"
