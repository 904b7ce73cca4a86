#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The run paths (DT_RUNPATH, DT_RPATH) of every program, library and module, in the build tree and
# in an install of it into a fresh prefix:
#   - no entry anywhere is empty (the loader takes an empty entry as the current directory), and
#     none names a directory the loader searches anyway (the system's library directories);
#   - installed, every entry is relative to the file ($ORIGIN) and leads to a directory inside the
#     prefix; each file that needs libdcr.so.1 reaches the installed one by it, and the installed
#     programs run without LD_LIBRARY_PATH. Built without install run paths (RPATH=none), the
#     installed files carry none.
# Usage: run-paths.sh BUILD_DIR WORK_DIR LIB_DIR RPATH READELF SYSTEM_LIB_DIR...
#   (LIB_DIR as configured, relative to the prefix; RPATH is "origin" or "none")
set -euo pipefail
build=$(cd "$1" && pwd) work=$2 libdir=$3 rpath=$4 readelf=$5
shift 5
fail() { echo "FAIL: $*" >&2; exit 1; }
case $libdir in /*) echo "$libdir is an absolute install directory: not installed by a test"; exit 77 ;; esac
case $rpath in origin | none) ;; *) fail "RPATH is origin or none, not $rpath" ;; esac
rm -rf "$work"
mkdir -p "$work"
prefix=$(cd "$work" && pwd)/prefix

system=()
for d in / /lib /usr/lib /lib64 /usr/lib64 "$@"; do
  [ -d "$d" ] && system+=("$(cd "$d" && pwd -P)")
done

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }
# run_path FILE: the file's run paths as readelf shows them (RPATH and RUNPATH alike), one a line,
# nothing when it has none
run_path() {
  "$readelf" -d "$1" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p'
}
# check FILE INSTALLED: the rules above for one file
checked=0
check() {
  local file=$1 installed=$2 entry dir s found=no entries
  local paths
  paths=$(run_path "$file")
  checked=$((checked + 1))
  # (an empty entry: a path that is empty, or begins or ends with a colon, or has two together)
  if [ -n "$paths" ] || "$readelf" -d "$file" | grep -q '(R\(UN\)\?PATH)'; then
    ! grep -qE '^$|^:|::|:$' <<<"$paths" || fail "$file: an empty run path entry in [$paths]"
  fi
  entries=$(tr ':' '\n' <<<"$paths")
  if [ "$installed" = yes ] && [ "$rpath" = none ]; then
    [ -z "$entries" ] || fail "$file: built without install run paths, it has [$paths]"
    return
  fi
  while [ -n "$entries" ] && IFS= read -r entry; do
    case $entry in
      '$ORIGIN' | '$ORIGIN'/*) dir=$(dirname "$file")${entry#\$ORIGIN} ;;
      /*) [ "$installed" = no ] || fail "$file: installed with a run path entry [$entry] that is not relative to the file"
        dir=$entry ;;
      *) fail "$file: a run path entry [$entry] relative to the current directory" ;;
    esac
    if [ "$installed" = yes ]; then
      [ -d "$dir" ] || fail "$file: its run path entry [$entry] leads to no directory"
      dir=$(cd "$dir" && pwd -P)
      case $dir in "$(cd "$prefix" && pwd -P)"/*) ;; *) fail "$file: its run path entry [$entry] leads out of the prefix, to $dir" ;; esac
      [ -e "$dir/libdcr.so.1" ] && found=yes
    elif [ -d "$dir" ]; then
      dir=$(cd "$dir" && pwd -P)
    fi
    for s in "${system[@]}"; do
      [ "$dir" != "$s" ] || fail "$file: its run path entry [$entry] is a system library directory"
    done
  done <<<"$entries"
  if [ "$installed" = yes ] && "$readelf" -d "$file" | grep -q '(NEEDED).*\[libdcr\.so\.1\]'; then
    [ "$found" = yes ] || fail "$file needs libdcr.so.1 and its run path [$paths] does not reach the installed one"
  fi
}

# The build tree: the directories that hold the project's own outputs (not the tests' scratch
# directories, which hold other builds).
for d in . tools plugins/alsa plugins/alsa/installed plugins/alsa/tests plugins/lv2/tests lv2/dcr.lv2 \
  tools/installed conformance conformance/installed tests examples bench fuzz python; do
  [ -d "$build/$d" ] || continue
  while IFS= read -r -d '' f; do
    if is_elf "$f"; then check "$f" no; fi
  done < <(find "$build/$d" -maxdepth 1 -type f \( -name '*.so*' -o -perm -u+x \) -print0)
done
in_build=$checked
[ "$in_build" -gt 0 ] || fail "no program or library found in the build tree"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
checked=0
while IFS= read -r -d '' f; do
  if is_elf "$f"; then check "$f" yes; fi
done < <(find "$prefix" -type f -print0)
[ "$checked" -gt 0 ] || fail "the install holds no program or library"
echo "run paths: $in_build files in the build tree, $checked installed"

# The installed programs find the installed library by their run path alone.
if [ "$rpath" = origin ]; then
  for tool in dcr-filter dcr-conformance; do
    [ -x "$prefix/bin/$tool" ] || continue
    case $tool in
      dcr-filter) env -u LD_LIBRARY_PATH "$prefix/bin/$tool" --version >/dev/null ;;
      dcr-conformance) env -u LD_LIBRARY_PATH "$prefix/bin/$tool" >/dev/null ;;
    esac || fail "the installed $tool does not run without LD_LIBRARY_PATH"
    echo "$tool runs from the prefix by its run path"
  done
fi
