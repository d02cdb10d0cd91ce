# The note window of the program's main window $main, as a user's pointer meets it, for the
# tests under X that draw notes. Sourced after x-session.sh, once $main is known.
#
# The note window lies at (33, 98) of the client area; a step is 8 pixels wide and a row 12
# high, with note 64 in the top row. The pointer goes to the middle of a cell of note 60.
grid_left=$(xwininfo -id "$main" | awk '/Absolute upper-left X:/ {print $4}')
grid_top=$(xwininfo -id "$main" | awk '/Absolute upper-left Y:/ {print $4}')
row_y=$((grid_top + 98 + (64 - 60) * 12 + 6))
step_x() { echo $((grid_left + 33 + $1 * 8 + 4)); }
drag() { # from step $1 to step $2, in note 60's row
    xdotool mousemove --sync "$(step_x "$1")" "$row_y"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    # --sync would wait for ever on a move to where the pointer already is.
    for s in $(seq $(($1 + 1)) "$2"); do
        xdotool mousemove --sync "$(step_x "$s")" "$row_y"
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
}
# The pointer away from the grid, so it does not hide a note in a screenshot.
pointer_away() {
    xdotool mousemove --sync $((grid_left + 10)) $((grid_top + 10))
    sleep 0.5
}
# The pixels of the new notes' shade (velocity 72's RGB(130, 130, 255)) in the note window, from
# a screenshot saved as $1.
shade_pixels() {
    import -window "$main" "$1"
    convert "$1" -crop 455x192+33+98 +repage "$work/notes.png"
    convert "$work/notes.png" -fill black +opaque "#8282FF" -fill white -opaque "#8282FF" \
        -format "%[fx:round(mean*w*h)]" info:
}
# A note's inside: its $1 steps of 8 pixels less the outline, by 8 lines less the outline.
note_inside() { echo $(( ($1 * 8 - 2) * (8 - 2) )); }
