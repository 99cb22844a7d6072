#!/usr/bin/env bash
# Shows that layers.sh finds what it looks for: on a small tree of its own,
# each planted fault must be reported, and the clean tree must pass.
set -u
check=$(dirname "$(realpath "$0")")/layers.sh
tree=$(mktemp -d)
trap 'rm -rf -- "$tree"' EXIT
fail=0

plant() {  # plant <what must be reported> [<file> <text>]...
  rm -rf "$tree"/src "$tree"/tests
  mkdir -p "$tree"/src/{base,dd,core} "$tree"/tests/unit/core
  printf 'base: \ndd: base\ncore: dd base\n' > "$tree"/layers.txt
  for m in base dd core; do
    printf '#pragma once\n' > "$tree/src/$m/$m.h"
    printf '#include "%s/%s.h"\n' "$m" "$m" > "$tree/src/$m/$m.cpp"
  done
  printf '#include "dd/dd.h"\n' >> "$tree"/src/core/core.cpp
  local want=$1
  shift
  while [ $# -ge 2 ]; do
    mkdir -p "$(dirname "$tree/$1")"
    printf '%b' "$2" >> "$tree/$1"
    shift 2
  done
  out=$("$check" "$tree" "$tree"/layers.txt)
  status=$?
  if [ -z "$want" ]; then
    [ "$status" = 0 ] || { echo "clean tree refused: $out"; fail=1; }
  elif [ "$status" = 0 ] || ! grep -qF -- "$want" <<< "$out"; then
    echo "not reported: $want (got: $out)"
    fail=1
  fi
}

plant ""
plant "may not use core" src/dd/dd.cpp '#include "core/core.h"\n'
plant "may not use core" src/base/base.h '#include "core/core.h"\n'
plant "may not use core" tests/unit/dd/test.cpp '#include "core/core.h"\n'
plant "only src/dd may include <bdd.h>" src/core/core.cpp '#include <bdd.h>\n'
plant "no header src/core/extra.h" src/core/extra.cpp '\n'
plant "is not a module" src/other/other.h '#pragma once\n'
plant "belongs to its reader alone" src/core/core.cpp '#include "pdsparse.tab.hpp"\n'
plant "files of src/core include each other in a circle" \
  src/core/core.h '#include "core/more.h"\n' src/core/more.cpp '#include "core/core.h"\n' \
  src/core/more.h '#pragma once\n'
plant "modules include each other in a circle" layers.txt 'base: core\n'
exit $fail
