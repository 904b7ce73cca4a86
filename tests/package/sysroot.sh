#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The board integrator's build: a sysroot made of Debian's own armhf and arm64 packages (libc,
# libsndfile, libasound, lv2, lilv, alsa-utils and what they depend on, downloaded by apt into a
# private state directory and unpacked with dpkg -x: no foreign architecture is added to the
# machine); the whole project cross-built against it with the toolchain files and
# -DCMAKE_SYSROOT, and its tests run under qemu on that root; then installed with DESTDIR onto a
# copy of the root and run there under qemu-user: the target's own aplay through `type dcr` into a
# file PCM, and dcr-filter on WAV files, each compared byte for byte with the host build.
# Usage: sysroot.sh SOURCE_DIR WORK_DIR HOST_BUILD_DIR [ARCH...]   (ARCH: armhf arm64; default both)
# Downloads are kept in WORK_DIR/debs-ARCH and reused; the rest of WORK_DIR is rebuilt.
set -euo pipefail
src=$(cd "$1" && pwd) work=$2 host=$(cd "$3" && pwd)
shift 3
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(armhf arm64)
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=${DCR_JOBS:-8}
fail() { echo "FAIL: $*" >&2; exit 1; }

# apt with a state of its own: the machine's sources, the target's architecture.
apt_for() {  # ARCH
  local dir=$work/apt-$1
  mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial" "$work/debs-$1/partial"
  touch "$dir/state/status"
  cat >"$dir/apt.conf" <<CONF
APT::Architecture "$1";
APT::Architectures { "$1"; };
APT::Install-Recommends "false";
Dir::State "$dir/state";
Dir::State::status "$dir/state/status";
Dir::Cache "$dir/cache";
Dir::Cache::archives "$work/debs-$1";
Debug::NoLocking "true";
CONF
  echo "$dir/apt.conf"
}

packages=(libc6-dev libstdc++6 libsndfile1-dev libasound2-dev lv2-dev lilv-utils alsa-utils)

# The host's side of each comparison, once: the input files and what the host build makes of them.
ref=$work/host
rm -rf "$ref"
mkdir -p "$ref/home"
python3 - "$ref" <<'PY'
import math, struct, sys, wave
out = sys.argv[1]
def write(name, rate, channels, width, frames):
    with wave.open(f"{out}/{name}", "wb") as w:
        w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)
        full = (1 << (8 * width - 1)) - 1
        data = bytearray()
        for n in range(frames):
            for c in range(channels):
                # a DC offset and a tone, then silence (the tail), then a quieter burst
                s = 0 if frames // 3 < n < frames // 2 else 0.1 + 0.5 * math.sin(2 * math.pi * (220 + 110 * c) * n / rate)
                data += int(round(s * full)).to_bytes(width, "little", signed=True)
        w.writeframes(bytes(data))
write("s16-48k-stereo.wav", 48000, 2, 2, 48000)
write("s24-96k-mono.wav", 96000, 1, 3, 96000)
write("s32-44k-stereo.wav", 44100, 2, 4, 44100)
PY
head -c 192000 /dev/urandom >"$ref/in.raw"
# Each file's output and summary (its levels come from exact sums, which 32-bit targets form
# without the compiler's 128-bit integers), run from the input's directory so the names agree.
mkdir -p "$ref/out"
for wav in "$ref"/*.wav; do
  name=$(basename "$wav" .wav)
  (cd "$ref" && "$host/tools/dcr-filter" "$name.wav" "out/$name.wav" 2>"out/$name.summary")
done
cat >"$ref/home/.asoundrc" <<RC
<$host/alsa/50-dcr.conf>
pcm.board { type dcr  slave.pcm { type file  slave.pcm null  file "$ref/aplay.out.raw"  format raw } }
RC
HOME=$ref/home aplay -q -D board -t raw -f S16_LE -c 2 -r 48000 "$ref/in.raw" ||
  fail "the host's aplay through the build tree's plugin"

for arch in "${arches[@]}"; do
  case $arch in
    armhf) triple=arm-linux-gnueabihf toolchain=arm-linux-gnueabihf.cmake qemu=qemu-arm ;;
    arm64) triple=aarch64-linux-gnu toolchain=aarch64-linux-gnu.cmake qemu=qemu-aarch64 ;;
    *) fail "unknown architecture $arch (armhf or arm64)" ;;
  esac
  echo "== $arch: sysroot"
  conf=$(apt_for "$arch")
  # The package lists of an earlier run are used as they are while what they name can be had.
  if ! APT_CONFIG=$conf apt-get -q -y -d install "${packages[@]/%/:$arch}" >/dev/null 2>&1; then
    APT_CONFIG=$conf apt-get -q update >/dev/null
    APT_CONFIG=$conf apt-get -q -y -d install "${packages[@]/%/:$arch}" >/dev/null
  fi
  root=$work/root-$arch
  rm -rf "$root"
  mkdir -p "$root"
  for deb in "$work/debs-$arch"/*.deb; do dpkg -x "$deb" "$root"; done

  echo "== $arch: the whole project against it"
  build=$work/build-$arch
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja --toolchain "$src/cmake/$toolchain" -DCMAKE_SYSROOT="$root" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DDCR_BUILD_TESTS=ON -DDCR_BUILD_BENCH=OFF \
    >"$work/configure-$arch.log" || { cat "$work/configure-$arch.log"; fail "configure for $arch"; }
  sed -n '/^-- dcr [0-9]/,/^-- Configuring/p' "$work/configure-$arch.log" | grep -v '^-- Configuring'
  grep -q '^  skipped: \(dcr-filter\|ALSA plugin\|LV2 plugin\) ' "$work/configure-$arch.log" &&
    fail "a host left out of the $arch build against a sysroot that has what it needs"
  cmake --build "$build" -j "$jobs" >"$work/build-$arch.log" || { tail -40 "$work/build-$arch.log"; fail "build for $arch"; }
  # Its tests, under qemu on the sysroot: the tools' parts and both plugins' tests among them.
  ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$work/ctest-$arch.log" 2>&1 ||
    { tail -60 "$work/ctest-$arch.log"; fail "ctest for $arch"; }
  grep -E '^[0-9]+% tests passed' "$work/ctest-$arch.log"

  echo "== $arch: installed with DESTDIR, run under $qemu"
  stage=$work/stage-$arch
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$build" >/dev/null
  # The board: the sysroot with the staged install on top, as a package manager would leave it.
  board=$work/board-$arch
  rm -rf "$board"
  cp -al "$root" "$board"
  cp -a "$stage"/. "$board"/
  run=("$qemu" -L "$board")
  out=$work/out-$arch
  rm -rf "$out"
  mkdir -p "$out/home"
  for wav in "$ref"/*.wav; do
    name=$(basename "$wav" .wav)
    (cd "$ref" && "${run[@]}" "$board/usr/bin/dcr-filter" "$name.wav" "$out/$name.wav" 2>"$out/$name.summary") ||
      fail "$arch dcr-filter on $name.wav: $(cat "$out/$name.summary")"
    cmp "$ref/out/$name.wav" "$out/$name.wav" || fail "$arch dcr-filter differs from the host's on $name.wav"
    diff "$ref/out/$name.summary" "$out/$name.summary" || fail "$arch dcr-filter's summary differs on $name.wav"
    echo "dcr-filter $name.wav: same bytes and summary as the host"
  done
  snippet=$(cd "$stage" && find . -name 50-dcr.conf | sed 's#^\.##')
  [ -n "$snippet" ] || fail "no ALSA snippet installed for $arch"
  cat >"$out/home/.asoundrc" <<RC
<$snippet>
pcm.board { type dcr  slave.pcm { type file  slave.pcm null  file "$out/aplay.out.raw"  format raw } }
RC
  HOME=$out/home "${run[@]}" "$board/usr/bin/aplay" -q -D board -t raw -f S16_LE -c 2 -r 48000 "$ref/in.raw" ||
    fail "the $arch aplay through the installed plugin"
  cmp "$ref/aplay.out.raw" "$out/aplay.out.raw" || fail "$arch aplay through type dcr differs from the host's"
  echo "aplay through type dcr: same bytes as the host"
done
