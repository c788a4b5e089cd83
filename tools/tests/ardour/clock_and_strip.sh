# Sourced by the Ardour GUI tests that watch the host while the plug-in asks
# or shows something (host_panel_qdv.sh, host_question_qdv.sh): Ardour's
# clock taken from the screen, and the plug-in window shown or hidden from
# the track's strip. Uses the caller's places: clock_x, clock_y, clock_w,
# clock_h, strip_x, strip_y, and $work, $main and $title.

# The clock taken twice a second apart: true when Ardour drew it anew.
clock_shot() { import -window root -crop "${clock_w}x${clock_h}+${clock_x}+${clock_y}" "$work/$1.png"; }
clock_moves() {
  clock_shot clock1
  sleep 1
  clock_shot clock2
  ! cmp -s "$work/clock1.png" "$work/clock2.png"
}
map_state() { xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: //p'; }
# The plug-in window shown or hidden as a user does it: a double-click on
# the plug-in in the strip (given a few tries: a double-click right after
# other clicks may be taken as more clicks).
plugin_window() {
  local want=$1
  for _ in 1 2 3 4; do
    [ "$(map_state "$title")" = "$want" ] && return 0
    xdotool mousemove --window "$main" "$strip_x" "$strip_y"
    sleep 0.3
    xdotool click --repeat 2 --delay 100 1
    sleep 1.5
  done
  [ "$(map_state "$title")" = "$want" ]
}
