#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Embeds dcr in the parent project in parent/ (which has its own gtest target), as an integrator
# would, and checks that the parent's build and install hold nothing of dcr beyond the library:
#   1. add_subdirectory, shared library, the parent's own build type left alone: the parent's
#      install holds its program and the runtime library it needs (with dcr's licence), and the
#      installed program runs on it;
#   2. the same with dcr's tests switched on (its GoogleTest must not clash with the parent's gtest);
#   3. a parent that exports a library of its own linking dcr::dcr, built with a warning dcr's code
#      gives (gcc's -Wuseless-cast, clang's -Wpadded): it configures, and dcr's build only warns (DCR_WERROR is off when
#      embedded);
#   4. FetchContent from a git clone of this tree, with BUILD_SHARED_LIBS=OFF, the parent exporting
#      its library again: nothing of dcr is installed.
# Usage: embed.sh SOURCE_DIR WORK_DIR C_COMPILER CXX_COMPILER
set -euo pipefail
src=$1 work=$2 cc=$3 cxx=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
compilers=(-G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")

# Files the build produced (programs, libraries, archives) outside CMake's own scratch space and
# FetchContent's download, relative to the build directory, and every file an install put into the
# prefix.
built() {
  (cd "$1" && find . \( -path '*/CMakeFiles' -o -path './_deps/*-src' -o -path './_deps/*-subbuild' \) -prune -o -type f \
    \( -name '*.a' -o -name '*.so*' -o -perm -u+x \) -print | sed 's|^\./||' | sort | tr '\n' ' ')
}
installed() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort | tr '\n' ' '); }

# build_and_check NAME EXPECTED_BUILT EXPECTED_INSTALLED CMAKE_ARGS...: configure, build, test,
# install, compare, and run the installed program.
build_and_check() {
  local name=$1 expected=$2 expected_installed=$3
  shift 3
  local b=$work/$name-build p=$work/$name-prefix
  cmake -S "$here/parent" -B "$b" "${compilers[@]}" "$@" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; fail "$name: the parent does not configure"; }
  cmake --build "$b" >>"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; fail "$name: the parent does not build"; }
  grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$b/CMakeCache.txt" ||
    fail "$name: the parent's CMAKE_BUILD_TYPE was set: $(grep '^CMAKE_BUILD_TYPE:' "$b/CMakeCache.txt")"
  local got
  got=$(built "$b")
  [ "$got" = "$expected" ] || fail "$name: the build produced [$got], expected [$expected]"
  got=$(cd "$b" && ctest -N | awk '/^Total Tests:/ {print $3}')
  [ "$got" = 2 ] || fail "$name: the parent's ctest lists $got tests, expected its own 2"
  (cd "$b" && ctest --output-on-failure >>"$work/$name.log") || { cat "$work/$name.log" >&2; fail "$name: tests"; }
  cmake --install "$b" --prefix "$p" >/dev/null
  got=$(installed "$p")
  [ "$got" = "$expected_installed" ] || fail "$name: the install holds [$got], expected [$expected_installed]"
  # (through its INSTALL_RPATH: the library the parent's install holds)
  env -u LD_LIBRARY_PATH "$p/bin/parent_consumer" >/dev/null || fail "$name: the installed program does not run"
  echo "$name: built [$expected], installed [$got]"
}

runtime="lib/libdcr.so.1 lib/libdcr.so.1.0.0 share/doc/dcr/LICENSE share/doc/dcr/NOTICE "
build_and_check add_subdirectory \
  "dcr/libdcr.so.1.0.0 libgtest.a parent_consumer tests " "bin/parent_consumer $runtime" -DDCR_SOURCE="$src"

echo "-- add_subdirectory with dcr's tests on"
cmake -S "$here/parent" -B "$work/with-tests" "${compilers[@]}" -DDCR_SOURCE="$src" \
  -DDCR_BUILD_TESTS=ON >"$work/with-tests.log" 2>&1 ||
  { cat "$work/with-tests.log" >&2; fail "with dcr's tests on, the parent does not configure"; }
echo "configures"

# A warning dcr's code gives with this compiler, and the words it is reported with.
if "$cxx" --version 2>/dev/null | grep -qi clang; then
  extra_warning=-Wpadded warning_text='warning: padding'
else
  extra_warning=-Wuseless-cast warning_text='warning: useless cast'
fi
echo "-- a parent exporting a target that links dcr::dcr, with $extra_warning of its own"
build_and_check exporting "dcr/libdcr.so.1.0.0 libgtest.a libparent_lib.a parent_consumer tests " \
  "bin/parent_consumer lib/cmake/parent/parentTargets-noconfig.cmake lib/cmake/parent/parentTargets.cmake lib/libdcr.so.1 lib/libdcr.so.1.0.0 lib/libparent_lib.a share/doc/dcr/LICENSE share/doc/dcr/NOTICE " \
  -DDCR_SOURCE="$src" -DPARENT_EXPORT=ON -DCMAKE_CXX_FLAGS=$extra_warning
grep -q "$warning_text" "$work/exporting.log" ||
  fail "exporting: dcr's code gave no $extra_warning warning, so the case shows nothing"
grep -q 'INTERFACE_LINK_LIBRARIES "dcr::dcr_shared"' "$work/exporting-prefix/lib/cmake/parent/parentTargets.cmake" ||
  fail "exporting: the parent's export does not name dcr::dcr_shared"

echo "-- FetchContent from a git clone, static"
repo=$work/repo
mkdir -p "$repo"
"$here/tracked-sources.sh" "$src" "$repo"
git -C "$repo" init -q -b main
git -C "$repo" add -A
git -C "$repo" -c user.name=dcr -c user.email=dcr@localhost commit -q -m snapshot
build_and_check fetchcontent "_deps/dcr-build/libdcr.a libgtest.a libparent_lib.a parent_consumer tests " \
  "bin/parent_consumer lib/cmake/parent/parentTargets-noconfig.cmake lib/cmake/parent/parentTargets.cmake lib/libparent_lib.a " \
  -DDCR_GIT="file://$repo" -DBUILD_SHARED_LIBS=OFF -DPARENT_EXPORT=ON
needed=$(readelf -d "$work/fetchcontent-build/parent_consumer" | awk '/\(NEEDED\)/ {print $5}' | tr '\n' ' ')
case $needed in *libdcr*) fail "the statically linked parent needs [$needed]" ;; esac
echo "statically linked parent needs: $needed"
