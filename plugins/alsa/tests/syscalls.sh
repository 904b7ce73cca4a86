#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The plugin makes no system call per period: aplay (arecord) through `dcr` on `null` makes no more
# additional system calls for 20 times the audio than through ALSA's `copy` in the same place
# (arecord's own count wanders by one between chains); what the plugin adds (loading the module
# and the library) comes once, at open. Formats and channel
# counts on each call, both directions.
# Usage: syscalls.sh SNIPPET
set -euo pipefail
command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
strace -f -c -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }
command -v aplay >/dev/null || { echo "FAIL: aplay is not installed (alsa-utils)"; exit 1; }
snippet=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work
cat >"$HOME/.asoundrc" <<EOF
<$snippet>
pcm.auto { type dcr  slave.pcm null }
pcm.wide { type dcr  path first-order  slave.pcm null }
pcm.high { type dcr  path high-precision  slave.pcm null }
pcm.copied { type copy  slave.pcm null }
EOF
head -c $((48000 * 8 * 4 * 2)) /dev/urandom >"$work/long"
# System calls of one run: TOOL PCM FORMAT CHANNELS FRAMES
calls() {
  local tool=$1 pcm=$2 fmt=$3 ch=$4 frames=$5 bytes
  bytes=$([ "$fmt" = S16_LE ] && echo 2 || echo 4)
  local opts=(-q -D "$pcm" -t raw -f "$fmt" -c "$ch" -r 48000 --period-size=480 --buffer-size=1920)
  if [ "$tool" = aplay ]; then
    head -c $((frames * ch * bytes)) "$work/long" >"$work/in"
    strace -f -c -o "$work/count" aplay "${opts[@]}" "$work/in" || echo "$tool -D $pcm $fmt ${ch}ch" >>"$work/failed"
  else
    strace -f -c -o "$work/count" arecord "${opts[@]}" -s "$frames" "$work/out" ||
      echo "$tool -D $pcm $fmt ${ch}ch" >>"$work/failed"
  fi
  awk '$NF == "total" { print $4 }' "$work/count"
}
status=0
while read -r tool pcm fmt ch; do
  grow_dcr=$(( $(calls "$tool" "$pcm" "$fmt" "$ch" 96000) - $(calls "$tool" "$pcm" "$fmt" "$ch" 4800) ))
  grow_copy=$(( $(calls "$tool" copied "$fmt" "$ch" 96000) - $(calls "$tool" copied "$fmt" "$ch" 4800) ))
  if [ "$grow_dcr" -gt "$grow_copy" ]; then
    echo "FAIL: $tool $pcm $fmt ${ch}ch: 190 more periods cost $grow_dcr more system calls through dcr, $grow_copy through copy"
    status=1
  fi
done <<'CASES'
aplay auto S16_LE 2
aplay wide S16_LE 6
aplay auto S32_LE 8
aplay high S24_LE 2
aplay auto FLOAT_LE 1
arecord auto S16_LE 2
arecord wide S32_LE 8
CASES
# A run that fails makes few system calls: it is a failure, not a pass.
if [ -s "$work/failed" ]; then
  echo "FAIL: these runs failed (their counts say nothing):"
  sort -u "$work/failed"
  status=1
fi
exit $status
