#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a fresh prefix and checks the dcr.lv2 bundle where hosts look for it:
# PREFIX/lib/lv2/dcr.lv2, with its module and metadata, readable by lv2info from there.
# Usage: installed-bundle.sh BUILD_DIR WORK_DIR LV2_SUBDIR NM READELF
set -euo pipefail
build=$1 work=$2 subdir=$3 nm=$4 readelf=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
cmake --install "$build" --prefix "$work" >/dev/null
for f in dcr.so manifest.ttl dcr.ttl; do
  [ -f "$work/$subdir/dcr.lv2/$f" ] || { echo "FAIL: $subdir/dcr.lv2/$f is not installed" >&2; exit 1; }
done
"$here/check-bundle.sh" "$work/$subdir" "$nm" "$readelf"
