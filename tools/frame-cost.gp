# Draws the cost of the frames of a long run from the data that polypulse_frame_cost writes.
#   gnuplot -e "data='frame-cost.dat'; output='frame-cost.png'; first_over=2335" \
#           -e "sampled_from=6303; stride=10" frame-cost.gp
# sampled_from: the first frame from which only every stride-th frame was drawn (0: none).

set terminal pngcairo size 1200,700 font "sans,11"
set output output

set title "Work per frame over a run of the program (offline: no blit, no rest)" font "sans,13"
set xlabel "frame"
set ylabel "time per frame (ms, log scale)"
set y2label "chords per frame (log scale)"
set logscale y
set logscale y2
set format y "%g"
set format y2 "%.0s%c"
set ytics nomirror
set y2tics
set xrange [0:*]
set key bottom right box opaque

# The vertex count along the top, at the first frame drawn with each of these counts.
set x2tics () nomirror out
set x2label "vertices"
stats data using 2 nooutput
most = STATS_max
marks = "10 50 100 200 300 400 500 600 700 800 900 1000"
do for [k in marks] {
    if (int(k) <= most) {
        stats data using ($2 >= int(k) ? $1 : 1/0) nooutput
        set x2tics add (k STATS_min)
    }
}
set link x2
set grid x2tics lt 0 lc rgb "#999999"

# first_over: the first frame whose work exceeded the rest (0: none did).
if (first_over > 0) {
    set arrow from first_over, graph 0 to first_over, graph 1 nohead dt 3 lc rgb "#d62728"
    set label sprintf("first frame over the 10 ms rest: %d", first_over) \
        at first_over, graph 0.96 offset 1, 0 tc rgb "#d62728"
}

if (sampled_from > 0) {
    set label sprintf("every frame drawn up to frame %d, every %dth after", \
                      sampled_from - 1, stride) \
        at graph 0.01, graph 0.03 font "sans,9" tc rgb "#555555"
}

# Points too small to tell apart in the key get entries of their own.
plot data using 1:($7 / 1000) with points pt 7 ps 0.15 lc rgb "#ff7f0e" notitle, \
     data using 1:($6 / 1000) with points pt 7 ps 0.15 lc rgb "#2ca02c" notitle, \
     data using 1:($9 / 1000) with points pt 7 ps 0.2 lc rgb "#1f77b4" notitle, \
     data using 1:3 axes x1y2 with lines lw 2 dt 2 lc rgb "#000000" title "chords (right axis)", \
     10 with lines lw 1.5 lc rgb "#d62728" title "the program's 10 ms rest", \
     keyentry with points pt 7 ps 1.2 lc rgb "#1f77b4" \
         title "whole frame: updates, both draws, clear", \
     keyentry with points pt 7 ps 1.2 lc rgb "#ff7f0e" title "chords' draw", \
     keyentry with points pt 7 ps 1.2 lc rgb "#2ca02c" title "gradient's draw"
