#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# aplay and arecord through a `type dcr` PCM on ALSA's file and null plugins, byte-compared with
# dcr-filter on the same path with blocks of one period (raw for S16_LE and S32_LE, a 24-bit or
# float WAV of the same samples for S24_LE and FLOAT_LE): every format, 1, 2, 6 and 8 channels,
# periods of 32, 64, 480, 1024 and 4096 frames, read/write and mmap access, playback and capture; a rate on the tables' fallback row (88200); every `path`
# value; and the refusals at open. A private .asoundrc under a temporary HOME; no sound card.
#
# The signal (dcr-alsa-testkit signal) changes between sound, digital silence and sound below the
# threshold on multiples of the largest period, so the tails and the bypass are compared too.
# Playback: aplay appends silence up to a period after the file; the reference is dcr-filter on
# the file with the same zeros appended. Capture: the file plugin reads its infile ahead, so the
# reference is dcr-filter on what it handed the plugin (its `file` output), cut to arecord's length.
#
# Usage: alsa-matrix.sh SNIPPET DCR_FILTER TESTKIT [JOBS]
set -euo pipefail

if [ "${1:-}" = "--case" ]; then
  shift
  # shellcheck source=/dev/null
  . "$MATRIX_LIB"
  run_case "$@"
  exit
fi

snippet=$(realpath "$1") filter=$(realpath "$2") kit=$(realpath "$3") jobs=${4:-4}
for tool in aplay arecord; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed (alsa-utils)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"
cat >"$HOME/.asoundrc" <<EOF
<$snippet>
pcm.play {
  @args [ FILE PATH ]
  @args.FILE { type string }
  @args.PATH { type string default auto }
  type dcr
  path \$PATH
  slave.pcm { type file slave.pcm null file \$FILE format raw }
}
pcm.cap {
  @args [ IN GIVEN PATH ]
  @args.IN { type string }
  @args.GIVEN { type string }
  @args.PATH { type string default auto }
  type dcr
  path \$PATH
  slave.pcm { type file slave.pcm null file \$GIVEN infile \$IN format raw }
}
# path 16 written without quotes reaches the plugin as an integer.
pcm.play16 {
  @args [ FILE ]
  @args.FILE { type string }
  type dcr
  path 16
  slave.pcm { type file slave.pcm null file \$FILE format raw }
}
pcm.bogus { type dcr  slave.pcm null  path bogus }
pcm.unknown { type dcr  slave.pcm null  gain 3 }
pcm.noslave { type dcr  path auto }
EOF

unit=4096 frames=$((6 * 4096))
export MATRIX_LIB=$work/lib.sh
cat >"$MATRIX_LIB" <<EOF
filter=$filter kit=$kit work=$work unit=$unit frames=$frames
EOF
cat >>"$MATRIX_LIB" <<'EOF'
alsa_format() { case $1 in s16) echo S16_LE ;; s32) echo S32_LE ;; s24) echo S24_LE ;; float) echo FLOAT_LE ;; esac; }
sample_bytes() { [ "$1" = s16 ] && echo 2 || echo 4; }

# dcr-filter on raw audio of the plugin's format, blocks of `period` frames, into OUT.
reference() {
  local fmt=$1 ch=$2 rate=$3 period=$4 path=$5 in=$6 out=$7
  local ms args=()
  ms=$(awk -v p="$period" -v r="$rate" 'BEGIN { printf "%.9f", p * 1000 / r }')
  case $path in 16|first-order|high-precision) args=(--path "$path") ;; esac
  case $fmt in
    s16|s32) "$filter" --raw --format "$fmt" --channels "$ch" --rate "$rate" --block-ms "$ms" "${args[@]}" --quiet "$in" "$out" ;;
    s24)
      # dcr-filter on a 24-bit WAV of the same samples: the containers' low three bytes, moved.
      "$kit" s24-wav "$ch" "$rate" "$in" "$out.in.wav"
      "$filter" --block-ms "$ms" "${args[@]}" --quiet "$out.in.wav" "$out.out.wav"
      "$kit" wav-data "$out.out.wav" "$out.packed"
      "$kit" s24-unpack "$out.packed" "$out" ;;
    float)
      "$kit" float-wav "$ch" "$rate" "$in" "$out.in.wav"
      "$filter" --block-ms "$ms" "${args[@]}" --quiet "$out.in.wav" "$out.out.wav"
      "$kit" wav-data "$out.out.wav" "$out" ;;
  esac
}

# One run: DIRECTION (play|cap) FORMAT CHANNELS PERIOD ACCESS (rw|mmap) RATE PATH [PCM]
run_case() {
  local dir=$1 fmt=$2 ch=$3 period=$4 access=$5 rate=$6 path=$7 pcm=${8:-}
  local name="$dir $fmt ${ch}ch period $period $access $rate Hz path $path${pcm:+ ($pcm)}"
  local d
  d=$(mktemp -d "$work/case.XXXXXX")
  local in=$work/signal.$fmt.$ch
  local opts=(-t raw -f "$(alsa_format "$fmt")" -c "$ch" -r "$rate" --period-size="$period" --buffer-size=$((4 * period)))
  [ "$access" = mmap ] && opts+=(-M)
  if [ "$dir" = play ]; then
    local dev="play:FILE=$d/out,PATH=$path"
    [ -n "$pcm" ] && dev="$pcm:FILE=$d/out"
    if ! aplay -D "$dev" "${opts[@]}" "$in" 2>"$d/log"; then
      echo "FAIL: $name: aplay failed:"; cat "$d/log"; return 1
    fi
    # The file with aplay's closing silence; the plugin's output is never shorter than the file.
    local got
    got=$(stat -c %s "$d/out")
    if [ "$got" -lt "$(stat -c %s "$in")" ]; then echo "FAIL: $name: $got bytes out"; return 1; fi
    cp "$in" "$d/in"
    truncate -s "$got" "$d/in"
    reference "$fmt" "$ch" "$rate" "$period" "$path" "$d/in" "$d/ref"
    if ! cmp -s "$d/ref" "$d/out"; then echo "FAIL: $name: differs from dcr-filter: $(cmp "$d/ref" "$d/out" 2>&1)"; return 1; fi
  else
    local want=$((frames - 1000))
    if ! arecord -D "cap:IN=$in.long,GIVEN=$d/given,PATH=$path" "${opts[@]}" -s "$want" "$d/out" 2>"$d/log"; then
      echo "FAIL: $name: arecord failed:"; cat "$d/log"; return 1
    fi
    local got
    got=$(stat -c %s "$d/out")
    if [ "$got" -ne $((want * ch * $(sample_bytes "$fmt"))) ]; then echo "FAIL: $name: $got bytes recorded"; return 1; fi
    reference "$fmt" "$ch" "$rate" "$period" "$path" "$d/given" "$d/ref"
    if ! cmp -s -n "$got" "$d/ref" "$d/out"; then echo "FAIL: $name: differs from dcr-filter: $(cmp -n "$got" "$d/ref" "$d/out" 2>&1)"; return 1; fi
  fi
  rm -rf "$d"
}
EOF

for fmt in s16 s32 s24 float; do
  for ch in 1 2 6 8; do
    "$kit" signal "$fmt" "$ch" "$frames" "$unit" "$work/signal.$fmt.$ch"
    # Capture's infile: longer than arecord asks for by more than a buffer the file plugin reads ahead.
    "$kit" signal "$fmt" "$ch" $((frames + 5 * unit)) "$unit" "$work/signal.$fmt.$ch.long"
  done
done

{
  for dir in play cap; do
    for fmt in s16 s32 s24 float; do
      for ch in 1 2 6; do
        for period in 32 64 480 1024 4096; do
          for access in rw mmap; do echo "$dir $fmt $ch $period $access 48000 auto"; done
        done
      done
    done
    # 8 channels, the most the plugin takes.
    for fmt in s16 s32 s24 float; do
      echo "$dir $fmt 8 32 rw 48000 auto"
      echo "$dir $fmt 8 480 mmap 48000 auto"
      echo "$dir $fmt 8 4096 rw 48000 auto"
      echo "$dir $fmt 8 441 mmap 88200 auto"
    done
    # 88200 Hz: the fallback row of the tail tables; high-precision (S16 widened into it).
    for fmt in s16 s32 s24 float; do echo "$dir $fmt 2 441 rw 88200 auto"; done
    echo "$dir s16 6 441 mmap 88200 auto"
    # Every path value on the formats it takes.
    for fmt in s16 s32 s24 float; do echo "$dir $fmt 2 480 rw 48000 first-order"; done
    for fmt in s16 s32 s24 float; do echo "$dir $fmt 2 480 mmap 48000 high-precision"; done
    echo "$dir s32 2 480 rw 96000 first-order"
    echo "$dir s16 2 480 rw 48000 16"
    echo "$dir s16 2 441 rw 88200 16"
    echo "$dir s16 6 480 rw 48000 first-order"
  done
  echo "play s16 2 480 rw 48000 16 play16"
} >"$work/cases"

start=$(date +%s.%N)
status=0
xargs -P "$jobs" -L 1 "$0" --case <"$work/cases" >"$work/results" 2>&1 || status=1
cat "$work/results"

# Refusals at open: a one-line message that names the key or the value, and a failed open.
refuse() {
  local pcm=$1 pattern=$2
  if aplay -D "$pcm" -t raw -f S16_LE -c 2 -r 48000 /dev/null 2>"$work/refusal"; then
    echo "FAIL: aplay -D $pcm opened"; status=1
  elif ! grep -q -- "$pattern" "$work/refusal"; then
    echo "FAIL: aplay -D $pcm: no '$pattern' in:"; cat "$work/refusal"; status=1
  fi
}
refuse bogus "path must be auto, 16, first-order or high-precision, not 'bogus'"
refuse unknown "unknown key 'gain'"
refuse noslave "no slave"
# Formats a path does not take are left to negotiation, never processed: S32 on path 16 does not
# open without a plug in front.
for c in "S32_LE 16"; do
  set -- $c
  if aplay -D "play:FILE=$work/refused,PATH=$2" -t raw -f "$1" -c 2 -r 48000 "$work/signal.s16.2" 2>"$work/refusal"; then
    echo "FAIL: $1 played through path $2"; status=1
  elif ! grep -q -i 'format' "$work/refusal"; then
    echo "FAIL: $1 on path $2: no format refusal in:"; cat "$work/refusal"; status=1
  fi
done

end=$(date +%s.%N)
echo "$(wc -l <"$work/cases") runs of aplay/arecord in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
exit $status
