# SPDX-License-Identifier: Apache-2.0
# Plots the CSV files of dcr-response. Usage: gnuplot -e "data='DIR'; out='DIR'" tools/plot-response.gp
set datafile separator ','
set terminal pngcairo size 960,600 font ',10'
set grid

set output out.'/response.png'
set title 'Measured magnitude response of the fixed-point code'
set logscale x
set xlabel 'frequency (Hz)'
set ylabel 'gain (dB)'
set yrange [-40:2]
set xrange [0.1:100000]
set key bottom right
plot for [r in '11025 22050 48000'] data.'/response-pcm16-'.r.'.csv' skip 1 using 1:2 with lines lw 2 title '16-bit first-order, '.r.' Hz', \
     for [r in '11025 22050 48000'] data.'/response-fo32-'.r.'.csv' skip 1 using 1:2 with lines dt 2 lw 2 title '32-bit first-order, '.r.' Hz', \
     for [r in '96000 192000'] data.'/response-hp32-'.r.'.csv' skip 1 using 1:2 with lines lw 2 title '32-bit second-order, '.r.' Hz', \
     -10*log10(2) with lines lc 'gray' dt 3 title '-3 dB'

set output out.'/response-low.png'
set title 'Near the corner: measured (solid) and ideal filter with the same coefficients (dashed)'
set xrange [0.1:10]
set yrange [-25:1]
plot data.'/response-pcm16-48000.csv' skip 1 using 1:2 with lines lw 2 title '16-bit, 48000 Hz', \
     data.'/response-fo32-48000.csv' skip 1 using 1:2 with lines lw 2 title '32-bit first-order, 48000 Hz', \
     data.'/response-fo32-48000.csv' skip 1 using 1:3 with lines dt 2 lc 'black' title 'ideal first-order, 48000 Hz', \
     data.'/response-hp32-96000.csv' skip 1 using 1:2 with lines lw 2 title 'second-order, 96000 Hz', \
     data.'/response-hp32-96000.csv' skip 1 using 1:3 with lines dt 2 lc 'gray' title 'ideal second-order, 96000 Hz', \
     -10*log10(2) with lines lc 'gray' dt 3 title '-3 dB'

unset logscale x
set output out.'/step.png'
set title 'Step response (input steps from 0 to half scale at t = 0)'
set xlabel 'time (s)'
set ylabel 'output / step'
set xrange [0:4]
set yrange [-0.4:1.05]
set key top right
plot data.'/step-pcm16-48000.csv' skip 1 using 1:2 with lines lw 2 title '16-bit first-order, 48000 Hz', \
     data.'/step-fo32-48000.csv' skip 1 using 1:2 with lines dt 2 lw 2 title '32-bit first-order, 48000 Hz', \
     data.'/step-hp32-96000.csv' skip 1 using 1:2 with lines lw 2 title 'second-order, 96000 Hz', \
     data.'/step-hp32-192000.csv' skip 1 using 1:2 with lines lw 2 title 'second-order, 192000 Hz'

set output out.'/tail.png'
set title 'Silence tail: input falls to digital silence at t = 0 (hold 10 ms, linear fade, zeros)'
set xlabel 'time (ms)'
set ylabel 'output (fraction of full scale)'
set xrange [-5:40]
set autoscale y
plot data.'/tail-pcm16-48000.csv' skip 1 using 1:2 with lines lw 2 title '16-bit, 48000 Hz (fade 512 frames)', \
     data.'/tail-fo32-44100.csv' skip 1 using 1:2 with lines lw 2 title '32-bit first-order, 44100 Hz (fade 512 frames)', \
     data.'/tail-hp32-96000.csv' skip 1 using 1:2 with lines lw 2 title 'second-order, 96000 Hz (fade 1024 frames)'
