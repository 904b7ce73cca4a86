#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a fresh prefix and checks the tools it installs: dcr-filter,
# dcr-response and dcr-conformance (those named) in bin/, each running from there, and each with a manual page
# in share/man/man1 that man renders and groff finds nothing to warn about, and that names every
# option the tool's own usage text lists.
# Usage: tools.sh BUILD_DIR WORK_DIR LIB_DIR TOOL...   (LIB_DIR as configured)
set -euo pipefail
build=$1 work=$2 libdir=$3
shift 3
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
bin=$prefix/bin man1=$prefix/share/man/man1
case $libdir in /*) ;; *) libdir=$prefix/$libdir ;; esac
export LD_LIBRARY_PATH=$libdir
# usage TOOL: the tool's usage text (--help where it has one, else what a wrong call prints)
usage() {
  case $1 in
    dcr-filter) "$bin/dcr-filter" --help ;;
    # their usage goes to standard error
    dcr-response) { "$bin/dcr-response" >/dev/null || true; } 2>&1 ;;  # no arguments
    dcr-conformance) { "$bin/dcr-conformance" --unknown >/dev/null || true; } 2>&1 ;;
  esac
}
for tool in "$@"; do
  [ -x "$bin/$tool" ] || fail "$tool is not installed in bin/"
  page=$man1/$tool.1
  [ -f "$page" ] || fail "$tool has no manual page in share/man/man1"
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff fails on $page: $warnings"
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  text=$(MANWIDTH=100 man -l "$page" 2>"$work/man.err") || fail "man -l $page fails: $(cat "$work/man.err")"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
  grep -q "^NAME" <<<"$text" || fail "$page renders without its NAME section"
  grep -q "^ *$tool - " <<<"$text" || fail "$page does not name $tool in its NAME section"
  # man's output hyphenates and may join lines; compare with each line's words.
  options=$(usage "$tool" | grep -oE -- '(^|[][ ,|])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "$tool: no options found in its usage text"
  for o in $options; do
    grep -qE -- "(^|[^a-z-])$o([^a-z-]|$)" <<<"$text" || fail "the manual page of $tool does not describe $o"
  done
  echo "$tool: installed, manual page renders, describes $(tr '\n' ' ' <<<"$options")"
done
"$bin/dcr-filter" --version
