# Draws the cost of the frames of a long run, with the program's draws and with the plain ones,
# from the data that polypulse_frame_cost writes, and what that cost means on the screen: every
# tick of the left axis also names the frames a second that a frame with that much work shows,
# the program resting 10 ms after each. Both axes are logarithmic: the run's first minute and its
# 24th hour differ by three orders of magnitude in frames, the two kinds of draw by as many in
# work.
#   gnuplot -e "data='frame-cost.dat'; output='frame-cost.png'" \
#           -e "program_marks='5555 43932 251176 1351504 4117906'" \
#           -e "plain_marks='3293 9344 16471'; slowest='4016000 56.10'" frame-cost.gp
# *_marks: the frames a run reaches after 1 minute, 10 minutes, 1 hour, 6 hours and 24 hours, as
# far as known; slowest: the program's slowest timed frame of the run and its work in ms
# (optional).

set terminal pngcairo size 1200,820 font "sans,11"
set output output

set title "Work per frame over 24 hours of a run, with the program's draws and with the plain library calls,\nand the frames a second it leaves with the 10 ms rest (offline: no blit; processor time)" font "sans,13"
set xlabel "frame (log scale)" offset 0, 0.6
set logscale x
set format x "10^{%T}"
set ylabel "work per frame, ms (frames a second with the 10 ms rest); log scale"
set y2label "chords per frame (log scale)"
set logscale y
set logscale y2
# Frames a second of a frame with `work` ms of work and the 10 ms rest.
rate(work) = 1000.0 / (work + 10)
rate_text(work) = rate(work) >= 10 ? sprintf("%.0f", rate(work)) : \
                  rate(work) >= 1 ? sprintf("%.1f", rate(work)) : sprintf("%.2g", rate(work))
set ytics ()
do for [w in "0.05 0.1 0.2 0.5 1 2 4 10 20 50 100 200 500 1000 2000 5000 10000 20000"] {
    set ytics add (sprintf("%s ms (%s/s)", w, rate_text(w + 0)) w + 0)
}
set mytics 10
set format y2 "%.0s%c"
set ytics nomirror
set y2tics
# x2 follows x by its own range and scale: gnuplot links no logarithmic axes. Room on the right
# for the labels of the last frames.
stats data using 1 nooutput
set xrange [1:STATS_max * 1.6]
set x2range [1:STATS_max * 1.6]
set logscale x2
# Below the plot: over 24 hours the points leave no corner free.
set key below center box maxcols 2 width 1

# The vertex count along the top, at the first frame drawn with each of these counts.
set x2tics () nomirror out
set x2label "vertices"
stats data using 2 nooutput
most = STATS_max
marks = "20 50 100 200 500 1000 2000 5000 20000 50000"
do for [k in marks] {
    if (int(k) <= most) {
        stats data using ($2 >= int(k) ? $1 : 1/0) nooutput
        set x2tics add (k STATS_min)
    }
}
set grid x2tics lt 0 lc rgb "#999999"

# Where each run is after 1 minute, 10 minutes, 1, 6 and 24 hours (work and 10 ms rest counted).
times = "1min 10min 1h 6h 24h"
do for [i = 1:words(program_marks)] {
    f = word(program_marks, i) + 0
    set arrow from f, graph 0 to f, graph 0.05 nohead lw 2 lc rgb "#1f77b4"
    set label word(times, i) at f, graph 0.07 center font "sans,9" tc rgb "#1f77b4"
}
do for [i = 1:words(plain_marks)] {
    f = word(plain_marks, i) + 0
    set arrow from f, graph 0 to f, graph 0.11 nohead lw 2 lc rgb "#ff7f0e"
    set label word(times, i) at f, graph 0.13 center font "sans,9" tc rgb "#ff7f0e"
}

# The program's slowest timed frame of the run.
if (exists("slowest") && words(slowest) == 2) {
    sf = word(slowest, 1) + 0
    sw = word(slowest, 2) + 0
    set label sprintf("slowest of the run:\n%.1f ms (%s/s)", sw, rate_text(sw)) \
        at sf, sw right point pt 6 ps 2 lw 2 lc rgb "#1f77b4" offset -1.5, 1.5 font "sans,9" \
        tc rgb "#1f77b4"
}

# 70 frames a second leave 1000 / 70 - 10 ms for a frame's work.
seventy = 1000.0 / 70 - 10

# Points too small to tell apart in the key get entries of their own.
# The program's frames in two colours: late in a run an odd vertex count costs several times an
# even one, and the two form bands of their own.
plot data using 1:($12 / 1000) with points pt 7 ps 0.2 lc rgb "#ff7f0e" notitle, \
     data using 1:(int($2) % 2 == 0 ? $9 / 1000 : 1/0) with points pt 7 ps 0.2 \
         lc rgb "#1f77b4" notitle, \
     data using 1:(int($2) % 2 == 1 ? $9 / 1000 : 1/0) with points pt 7 ps 0.2 \
         lc rgb "#9467bd" notitle, \
     data using 1:3 axes x1y2 with lines lw 2 dt 2 lc rgb "#000000" title "chords (right axis)", \
     10 with lines lw 1.5 lc rgb "#d62728" title "work as long as the program's 10 ms rest (50/s)", \
     seventy with lines lw 1.5 dt 4 lc rgb "#2ca02c" \
         title sprintf("70 frames a second (%.2f ms of work)", seventy), \
     keyentry with points pt 7 ps 1.2 lc rgb "#ff7f0e" \
         title "whole frame, plain draws (putpixel per gradient pixel, line per chord)", \
     keyentry with points pt 7 ps 1.2 lc rgb "#1f77b4" \
         title "whole frame, the program's draws, even vertex count", \
     keyentry with points pt 7 ps 1.2 lc rgb "#9467bd" \
         title "whole frame, the program's draws, odd vertex count", \
     keyentry with lines lw 2 lc rgb "#555555" \
         title "where a run is after 1 min, 10 min, 1 h, 6 h, 24 h (in its colour)"
