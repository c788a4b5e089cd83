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
# other clicks may be taken as more clicks). The window $title in the strip
# at $strip_x, or the window and strip place given after the state. Ardour
# hides a window it shows whole, and brings one that others cover to the
# front: a shown window is raised first (there is no window manager to do
# it).
plugin_window() {
  local want=$1 window=${2:-$title} x=${3:-$strip_x}
  for _ in 1 2 3 4; do
    [ "$(map_state "$window")" = "$want" ] && return 0
    [ "$(map_state "$window")" = IsViewable ] && xdotool windowraise "$window" && sleep 0.3
    xdotool mousemove --window "$main" "$x" "$strip_y"
    sleep 0.3
    xdotool click --repeat 2 --delay 100 1
    sleep 1.5
  done
  [ "$(map_state "$window")" = "$want" ]
}
