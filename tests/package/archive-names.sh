#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the global names libdcr.a defines: every public name, and beside them only names that
# carry the library's prefix (C++ names in the namespace dcr, assembly names starting dcr_), so no
# internal name can meet one of the program the archive is linked into. Prints
#   <globals> <public> <prefixed>
# and fails, naming them, when a public name is missing or another name is global.
# Usage: archive-names.sh NM ARCHIVE
set -euo pipefail
nm=$1 archive=$2
public="DCR_Close DCR_GetBufferSize DCR_Open DCR_Process DCR_Process_24 DCR_Process_24_High_Precision DCR_ReConfig DC_Removal_Gain_Step_Table DC_Removal_Hold_Sample_Count_Table DC_Removal_Ramp_Sample_Count_Table dump_buf"
# Defined global names (T, D, R, B, W, V, ...: upper case), each once; members' headers skipped.
globals=$("$nm" -g --defined-only "$archive" 2>/dev/null | awk 'NF >= 3 && $(NF-1) ~ /^[A-Z]$/ {print $NF}' | sort -u)
n_public=0 n_prefixed=0 others=
for name in $globals; do
  case " $public " in
    *" $name "*) n_public=$((n_public + 1)); continue ;;
  esac
  case $name in
    dcr_* | _ZN3dcr* | _ZNK3dcr* | _ZZN3dcr*) n_prefixed=$((n_prefixed + 1)) ;;
    *) others="$others $name" ;;
  esac
done
missing=
for name in $public; do
  printf '%s\n' "$globals" | grep -qx "$name" || missing="$missing $name"
done
total=$(printf '%s\n' "$globals" | grep -c . || true)
echo "$total $n_public $n_prefixed"
[ -z "$missing" ] || { echo "FAIL: $archive does not define:$missing" >&2; exit 1; }
[ -z "$others" ] || { echo "FAIL: $archive has global names without the dcr prefix:$others" >&2; exit 1; }
