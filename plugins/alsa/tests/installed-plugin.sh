#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a staging directory and plays through the installed plugin there, as
# ALSA loads it: by the installed snippet's pcm_type, the plugin finding libdcr.so.1 by its own run
# path (no LD_LIBRARY_PATH). The module exports ALSA's two names alone.
# Usage: installed-plugin.sh BUILD_DIR PLUGIN_DIR CONF_DIR LIBDIR NM READELF
set -euo pipefail
build=$1 plugindir=$2 confdir=$3 libdir=$4 nm=$5 readelf=$6
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" >/dev/null
plugin=$stage$plugindir/libasound_module_pcm_dcr.so
conf=$stage$confdir/50-dcr.conf
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$plugin" ] || fail "no plugin at $plugindir"
[ -f "$conf" ] || fail "no configuration snippet at $confdir"
[ -f "$stage$libdir/libdcr.so.1" ] || fail "no libdcr.so.1 at $libdir"
grep -q "lib \"$plugindir/libasound_module_pcm_dcr.so\"" "$conf" || fail "the snippet does not name the installed plugin: $(cat "$conf")"
exports=$("$nm" -D --defined-only "$plugin" | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$exports" = "__snd_pcm_dcr_open_dlsym_pcm_001 _snd_pcm_dcr_open " ] || fail "the plugin exports: $exports"
"$readelf" -d "$plugin" | grep -q 'RUNPATH.*\$ORIGIN' || fail "no \$ORIGIN run path: $("$readelf" -d "$plugin" | grep PATH)"

export HOME=$stage/home
mkdir -p "$HOME"
sed "s|lib \"|lib \"$stage|" "$conf" >"$HOME/installed.conf"
cat >"$HOME/.asoundrc" <<RC
<$HOME/installed.conf>
pcm.installed { type dcr  slave.pcm { type file  slave.pcm null  file "$stage/out.raw"  format raw } }
RC
head -c 19200 /dev/urandom >"$stage/in.raw"
env -u LD_LIBRARY_PATH aplay -D installed -t raw -f S16_LE -c 2 -r 48000 "$stage/in.raw" 2>"$stage/log" ||
  fail "aplay through the installed plugin: $(cat "$stage/log")"
[ "$(stat -c %s "$stage/out.raw")" -ge 19200 ] || fail "the installed plugin wrote $(stat -c %s "$stage/out.raw") bytes"
cmp -s "$stage/in.raw" "$stage/out.raw" && fail "the installed plugin passed the samples unfiltered"
exit 0
