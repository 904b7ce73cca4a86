#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a fresh prefix and plays through the plugin installed there, as ALSA
# loads it: by the installed snippet's pcm_type, the plugin finding libdcr.so.1 by its own run
# path (no LD_LIBRARY_PATH), a single entry relative to the plugin that leads to the installed
# library. Built without install run paths (RPATH=none, CMAKE_SKIP_INSTALL_RPATH), the plugin has
# none and the library is given by LD_LIBRARY_PATH. Everything installed lies below the prefix;
# the module exports ALSA's two names alone.
# Usage: installed-plugin.sh BUILD_DIR PLUGIN_DIR CONF_DIR LIB_DIR RPATH NM READELF
#   (directories as configured; RPATH is "origin" or "none")
set -euo pipefail
build=$1 plugindir=$2 confdir=$3 libdir=$4 rpath=$5 nm=$6 readelf=$7
for d in "$plugindir" "$confdir" "$libdir"; do
  case $d in /*) echo "$d is an absolute install directory: not installed by a test"; exit 77 ;; esac
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
outside=$(grep -v "^$prefix/" "$build/install_manifest.txt" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
plugin=$prefix/$plugindir/libasound_module_pcm_dcr.so
conf=$prefix/$confdir/50-dcr.conf
[ -f "$plugin" ] || fail "no plugin in $plugindir"
[ -f "$conf" ] || fail "no configuration snippet in $confdir"
grep -q "lib \"$plugin\"" "$conf" || fail "the snippet does not name the installed plugin: $(cat "$conf")"
exports=$("$nm" -D --defined-only "$plugin" | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$exports" = "__snd_pcm_dcr_open_dlsym_pcm_001 _snd_pcm_dcr_open " ] || fail "the plugin exports: $exports"
paths=$("$readelf" -d "$plugin" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\1 \2/p')
unset LD_LIBRARY_PATH
case $rpath in
  origin)
    [ "$(wc -l <<<"$paths")" = 1 ] && [ "${paths%% *}" = RUNPATH ] ||
      fail "the plugin's run paths are [$paths], expected one RUNPATH"
    entry=${paths#RUNPATH }
    case $entry in
      '$ORIGIN'|'$ORIGIN'/*) ;;
      *) fail "the plugin's run path [$entry] is not a single entry relative to the plugin" ;;
    esac
    [ "$(cd "$(dirname "$plugin")/${entry#\$ORIGIN}" && pwd -P)" = "$(cd "$prefix/$libdir" && pwd -P)" ] ||
      fail "the plugin's run path [$entry] does not lead to $libdir" ;;
  none)
    [ -z "$paths" ] || fail "built without install run paths, the plugin has [$paths]"
    export LD_LIBRARY_PATH=$prefix/$libdir ;;
  *) fail "RPATH is origin or none, not $rpath" ;;
esac

export HOME=$prefix/home
mkdir -p "$HOME"
cat >"$HOME/.asoundrc" <<RC
<$conf>
pcm.installed { type dcr  slave.pcm { type file  slave.pcm null  file "$prefix/out.raw"  format raw } }
RC
head -c 19200 /dev/urandom >"$prefix/in.raw"
aplay -D installed -t raw -f S16_LE -c 2 -r 48000 "$prefix/in.raw" 2>"$prefix/log" ||
  fail "aplay through the installed plugin: $(cat "$prefix/log")"
[ "$(stat -c %s "$prefix/out.raw")" -ge 19200 ] || fail "the installed plugin wrote $(stat -c %s "$prefix/out.raw") bytes"
cmp -s "$prefix/in.raw" "$prefix/out.raw" && fail "the installed plugin passed the samples unfiltered"
exit 0
