#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Copies the project's sources, and nothing built from them, from SOURCE_DIR into DEST_DIR (made if
# missing): in a git checkout, the tracked files as they are in the working tree (a tracked file
# deleted there is left out); elsewhere (an unpacked tarball) everything but build directories
# inside the tree (build*/, a distribution's obj-*/ and debian/, out/) and .git. A build
# directory inside the tree may hold the very copy being made.
# Usage: tracked-sources.sh SOURCE_DIR DEST_DIR
set -euo pipefail
src=$(cd "$1" && pwd -P) dest=$2
mkdir -p "$dest"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1 &&
   [ "$(git -C "$src" rev-parse --show-toplevel)" = "$src" ]; then
  git -C "$src" ls-files -z | while IFS= read -r -d '' f; do
    if [ -f "$src/$f" ] || [ -L "$src/$f" ]; then
      mkdir -p "$dest/$(dirname "$f")" && cp -P -p "$src/$f" "$dest/$f"
    fi
  done
else
  tar -C "$src" --exclude='./build*' --exclude='./obj-*' --exclude=./debian --exclude=./out \
    --exclude=./.git -cf - . | tar -C "$dest" -xf -
fi
