# SPDX-License-Identifier: Apache-2.0
# Before/after waveform of the main job. Usage: gnuplot -e "before='A.csv'; after='B.csv'; out='W.png'" tools/plot-waveform.gp
set datafile separator ','
set terminal pngcairo size 960,640 font ',10'
set output out
set multiplot layout 2,1 title 'dcr-filter on the example recording (left channel)'
set grid
set xlabel 'time (s)'
set ylabel 'fraction of full scale'
set yrange [-0.6:0.6]
set title 'before: a tone on a DC offset of 0.1, between stretches of digital silence'
plot before using 1:2 with lines lc rgb '#888888' notitle, 0 with lines lc 'black' dt 2 notitle
set title 'after: the offset decays away; at the silence the output is held 10 ms, faded and zeroed'
plot after using 1:2 with lines lc rgb '#1f6fb4' notitle, 0 with lines lc 'black' dt 2 notitle
unset multiplot
