#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The PipeWire filter-chain recipes of docs/lv2.md, as written, in a private PipeWire daemon:
#   - each recipe (stereo, then mono fed by a stereo microphone) is taken from docs/lv2.md and put
#     where the page says; the daemon and WirePlumber run with a runtime, configuration and
#     state directory of their own under a temporary directory, no D-Bus, no sound devices (the
#     ALSA, V4L2 and camera monitors are off), so no service or device of the machine is touched;
#   - a virtual stereo source stands for the default microphone; pw-play feeds it a WAV with a DC
#     offset (dc_wav.py make), pw-record records the recipe's new source, and dc_wav.py check
#     measures the recording: the DC is gone, the tone intact, nothing at full scale, the silence
#     after the tone exactly zero;
#   - with LV2_PATH pointing at an empty directory the daemon still starts, without the new source.
# Works as root and as a user.
# Usage: pipewire.sh PAGE LV2_DIR     (LV2_DIR holds dcr.lv2, e.g. build/host/lv2)
set -euo pipefail
readme=$1
dir=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in pipewire wireplumber pw-play pw-record pw-link pw-cli; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each daemon runs in a subshell of its own (its environment stays there; a failure in it ends
# the script), which stops every process it started when it ends, by their ids.
pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}

# The recipes: the indented context.modules blocks of the page's PipeWire paragraphs, and the
# file they go in (a path under ~/.config).
awk -v out="$work/recipe" '
  /^\*\*PipeWire\*\*/ { on = 1 } /^\*\*In a DAW\*\*/ { on = 0 }
  on && /^    context\.modules = \[$/ { n++; copy = 1 }
  copy { sub(/^    /, ""); print > (out "-" n ".conf") }
  copy && /^\]$/ { copy = 0 }' "$readme"
conf=$(sed -n '/^\*\*PipeWire\*\*/,/^\*\*In a DAW\*\*/p' "$readme" |
  grep -o '`~/\.config/pipewire/[^`]*\.conf`' | head -n1 | tr -d '`')
[ -n "$conf" ] || fail "the page names no configuration file for the recipe"
[ -f "$work/recipe-1.conf" ] && [ -f "$work/recipe-2.conf" ] && [ ! -f "$work/recipe-3.conf" ] ||
  fail "the page's PipeWire paragraphs hold not exactly two filter-chain blocks"
grep -q '"urn:dcr:lv2:stereo"' "$work/recipe-1.conf" || fail "the first recipe is not the stereo one"
grep -q '"urn:dcr:lv2:mono"' "$work/recipe-2.conf" || fail "the second recipe is not the mono one"

# Polls a command for up to 10 s.
wait_for() {
  local what=$1; shift
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "timed out waiting for $what"
}
linked() { pw-link -l | grep -q -- "$1"; }
port() { pw-link -o | grep -q -- "$1"; }

# Starts PipeWire and WirePlumber in $work/$1 with LV2_PATH=$2 and the recipe $3; sets $run (the
# directory) and exports the environment every client below uses.
start() {
  run=$work/$1
  trap stop EXIT
  mkdir -p "$run"/{runtime,config,state,data,home}
  chmod 700 "$run/runtime"
  local file=$run/config/${conf#\~/.config/}
  mkdir -p "$(dirname "$file")" "$run/config/wireplumber/main.lua.d"
  cp "$3" "$file"
  # The default microphone: a virtual stereo source, the clock of the graph.
  cat > "$(dirname "$file")/test-microphone.conf" <<'EOF'
context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = test_mic
      node.description = "Test microphone"
      media.class      = Audio/Source/Virtual
      audio.position   = [ FL FR ]
      priority.session = 2000
      priority.driver  = 2000
      node.driver      = true
    }
  }
]
EOF
  # WirePlumber without the device monitors, the portal and Bluetooth, which need D-Bus.
  sed '/bluetooth\.lua/d' /usr/share/wireplumber/wireplumber.conf > "$run/config/wireplumber/wireplumber.conf"
  cat > "$run/config/wireplumber/main.lua.d/60-dcr-test.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
EOF
  # Only these variables: no session's PIPEWIRE_REMOTE, DISPLAY (D-Bus would start a bus for it)
  # or bus address reaches the daemon; both buses point at a socket that does not exist.
  # shellcheck disable=SC2046 # one word per name, as meant
  unset $(env | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)=.*/\1/p' | grep -v '^PATH$') 2>/dev/null || true
  export HOME=$run/home XDG_RUNTIME_DIR=$run/runtime XDG_CONFIG_HOME=$run/config \
    XDG_STATE_HOME=$run/state XDG_DATA_HOME=$run/data LANG=C \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$run/no-bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$run/no-bus
  LV2_PATH=$2 pipewire > "$run/pipewire.log" 2>&1 &
  pw=$!
  pids+=("$pw")
  for _ in $(seq 100); do
    kill -0 $pw 2>/dev/null || fail "PipeWire ($1) did not start: $(cat "$run/pipewire.log")"
    timeout 5 pw-cli info 0 >/dev/null 2>&1 && break
    sleep 0.1
  done
  timeout 5 pw-cli info 0 >/dev/null 2>&1 || fail "PipeWire ($1) does not answer"
  wireplumber > "$run/wireplumber.log" 2>&1 &
  pids+=("$!")
}

# Plays a WAV into the test microphone and records the recipe's source; checks the recording.
# Arguments: recorded channels, then the played signal's amplitudes, frequencies and offsets,
# then the amplitudes and offsets expected in the recording.
play_and_check() {
  local channels=$1 amp=$2 freq=$3 dc=$4 want_amp=$5 want_dc=$6
  wait_for "WirePlumber to link the test microphone into the filter" linked '|-> capture.dcr_mic:input_FL'
  "$here/dc_wav.py" make "$run/in.wav" --amp "$amp" --freq "$freq" --dc "$dc"
  pw-record -P '{ node.name = dcr_test_record }' --target dcr_mic --format f32 --rate 48000 \
    --channels "$channels" "$run/out.wav" > "$run/pw-record.log" 2>&1 &
  local rec=$!
  pids+=("$rec")
  wait_for "the recorder to be linked to dcr_mic" linked '|-> dcr_test_record:input_'
  pw-play -P '{ node.name = dcr_test_play  node.autoconnect = false }' "$run/in.wav" \
    > "$run/pw-play.log" 2>&1 &
  local play=$!
  pids+=("$play")
  wait_for "pw-play's ports" port 'dcr_test_play:output_FR'
  pw-link dcr_test_play:output_FL test_mic:input_FL
  pw-link dcr_test_play:output_FR test_mic:input_FR
  for _ in $(seq 200); do kill -0 $play 2>/dev/null || break; sleep 0.1; done
  kill -0 $play 2>/dev/null && fail "pw-play did not finish in 20 s: $(cat "$run/pw-play.log")"
  wait $play || fail "pw-play failed: $(cat "$run/pw-play.log")"
  sleep 0.3
  kill -INT $rec
  wait $rec || true
  "$here/dc_wav.py" check "$run/out.wav" --amp "$want_amp" --dc "$want_dc"
}

echo "stereo recipe, stereo microphone:"
(start stereo "$dir" "$work/recipe-1.conf"
 play_and_check 2 0.4,0.3 500,1000 0.1,-0.05 0.4,0.3 0.1,-0.05)
# Both channels at 0.8 on 0.1: peaks of 0.9, which the downmix must not push past 1.0.
echo "mono recipe, stereo microphone:"
(start mono "$dir" "$work/recipe-2.conf"
 play_and_check 1 0.8,0.8 500,500 0.1,0.1 0.8 0.1)

mkdir "$work/nowhere"
for n in 1 2; do
  (start "missing-$n" "$work/nowhere" "$work/recipe-$n.conf"
   sleep 1
   kill -0 $pw 2>/dev/null || fail "PipeWire stopped: $(cat "$run/pipewire.log")"
   nodes=$(pw-cli ls Node)
   grep -q 'node.name = "test_mic"' <<<"$nodes" || fail "PipeWire runs without its other nodes"
   ! grep -q 'dcr_mic' <<<"$nodes" || fail "a dcr_mic node without the plugin"
   echo "bundle missing, recipe $n: PipeWire runs without the new source;" \
     "it logs: $(grep -m1 -i -o 'lv2.*\|filter-chain.*' "$run/pipewire.log" || echo nothing)")
done
