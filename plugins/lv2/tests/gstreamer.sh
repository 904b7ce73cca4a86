#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The built dcr.lv2 bundle in GStreamer's lv2 element: gst-inspect-1.0 offers both plugins, the
# stereo one as one element with one stereo sink pad and one stereo source pad (its port groups),
# and a WAV with a DC offset through each plugin in gst-launch-1.0 comes out without the offset,
# its tone intact and its digital silence as zeros (dc_wav.py check).
# Uses a registry of its own, so the user's GStreamer cache is neither read nor written.
# Usage: gstreamer.sh LV2_DIR     (the directory holding dcr.lv2, e.g. build/host/lv2)
set -euo pipefail
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in gst-inspect-1.0 gst-launch-1.0; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GST_REGISTRY=$work/registry.bin LV2_PATH=$dir

features=$(gst-inspect-1.0 lv2) || fail "gst-inspect-1.0 lv2: $features"
for element in urn-dcr-lv2-mono urn-dcr-lv2-stereo; do
  grep -q "^ *$element:" <<<"$features" || fail "GStreamer does not offer $element: $features"
done
info=$(gst-inspect-1.0 urn-dcr-lv2-stereo)
pads=$(sed -n '/^Pad Templates:/,/^Element has/p' <<<"$info")
[ "$(grep -c 'SINK template' <<<"$pads")" = 1 ] && [ "$(grep -c 'SRC template' <<<"$pads")" = 1 ] ||
  fail "urn-dcr-lv2-stereo: not one sink and one source pad: $pads"
[ "$(grep -c 'channels: 2$' <<<"$pads")" = 2 ] || fail "urn-dcr-lv2-stereo: pads not stereo: $pads"
echo "gst-inspect-1.0: urn-dcr-lv2-mono and urn-dcr-lv2-stereo (one stereo sink pad, one stereo source pad)"

# element, then the channels' amplitudes, frequencies and offsets
cases=(
  "urn-dcr-lv2-stereo 0.4,0.3 500,1000 0.1,-0.05"
  "urn-dcr-lv2-mono   0.4     500      0.1"
)
for c in "${cases[@]}"; do
  read -r element amp freq dc <<<"$c"
  "$here/dc_wav.py" make "$work/in.wav" --amp "$amp" --freq "$freq" --dc "$dc"
  gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! "$element" ! wavenc ! \
    filesink location="$work/out.wav" || fail "gst-launch-1.0 through $element failed"
  echo "$element:"
  "$here/dc_wav.py" check "$work/out.wav" --amp "$amp" --dc "$dc" || fail "$element in GStreamer"
done
