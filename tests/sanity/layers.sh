#!/usr/bin/env bash
# Checks the shape of the source tree: layers.sh ROOT LAYER_TABLE
#
# LAYER_TABLE has one line per module, "name: used modules...", as the build
# writes it. The checks:
#   - every folder of src/ is a module;
#   - a file of src/<m> or tests/unit/<m> includes "x/..." only for x = m or a
#     module m uses;
#   - <bdd.h> is included in src/dd only;
#   - a generated reader header (*.tab.hpp) is included only by its own pair;
#   - every .cpp of src/ implements the header of its own name (main.cpp and
#     the seam_<m>.cpp files, which implement seam_<m>.h of a module they
#     use, aside);
#   - the modules, and the files of each module (x.h and x.cpp together as x),
#     include each other without a circle.
set -u
root=$1 table=$2
cd "$root" || exit 2
fail=0
problem() { echo "$*"; fail=1; }

declare -A uses
while IFS=: read -r name used; do
  [ -n "$name" ] && uses[$name]=" $name $used "
done < "$table"

for dir in src/*/; do
  m=$(basename "$dir")
  [ -n "${uses[$m]:-}" ] || problem "src/$m is not a module of the build"
done

# Includes of our folders.
for m in "${!uses[@]}"; do
  for f in src/"$m"/* tests/unit/"$m"/*; do
    [ -f "$f" ] || continue
    while IFS= read -r line; do
      dep=${line#*\"}
      dep=${dep%%/*}
      case ${uses[$m]} in
        *" $dep "*) ;;
        *) problem "$f: includes \"${line#*\"} but module $m may not use $dep" ;;
      esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"/]+/' "$f")
  done
done

# The BDD package and the generated reader headers.
while IFS= read -r hit; do
  case $hit in
    src/dd/*) ;;
    *) problem "$hit: only src/dd may include <bdd.h>" ;;
  esac
done < <(grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<bdd\.h>' src tests)
while IFS=: read -r file _ header; do
  header=${header#*\"}
  header=${header%\"*}
  case $file in
    *.y | *.l) [ -e "$(dirname "$file")/${header%.tab.hpp}.y" ] && continue ;;
  esac
  problem "$file: includes $header, which belongs to its reader alone"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]*\.tab\.hpp"' src tests)

# Every .cpp and its header.
for f in src/*/*.cpp; do
  stem=$(basename "$f" .cpp)
  dir=$(dirname "$f")
  case $stem in
    main) continue ;;
    seam_*)
      m=$(basename "$dir") found=
      for h in src/*/"$stem.h"; do
        hm=$(basename "$(dirname "$h")")
        [ -f "$h" ] && [ "$hm" != "$m" ] && [[ ${uses[$m]:-} == *" $hm "* ]] && found=1
      done
      [ -n "$found" ] || problem "$f: no $stem.h in a module that $m uses to implement"
      ;;
    *) [ -f "$dir/$stem.h" ] || problem "$f: no header $dir/$stem.h" ;;
  esac
done

# Circles. Edges "a b" (a includes b), searched depth-first.
find_circle() {
  awk '
    { edges[$1] = edges[$1] " " $2; nodes[$1] = 1; nodes[$2] = 1 }
    function visit(n, path,   i, k, list) {
      if (state[n] == 2) return 0
      if (state[n] == 1) { print path " " n; return 1 }
      state[n] = 1
      k = split(edges[n], list, " ")
      for (i = 1; i <= k; i++)
        if (list[i] != n && visit(list[i], path " " n)) return 1
      state[n] = 2
      return 0
    }
    END { for (n in nodes) if (visit(n, "")) exit 1 }'
}
circle=$(for m in "${!uses[@]}"; do
  for u in ${uses[$m]}; do echo "$m $u"; done
done | find_circle) || problem "modules include each other in a circle:$circle"
for m in "${!uses[@]}"; do
  circle=$(for f in src/"$m"/*.h src/"$m"/*.cpp src/"$m"/*.y src/"$m"/*.l; do
    [ -f "$f" ] || continue
    from=$(basename "$f")
    from=${from%.*}
    grep -oE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"$m/[^\"]+\.h\"" "$f" |
      sed -E "s|.*\"$m/(.*)\.h\"|\1|" | while read -r to; do echo "$from $to"; done
  done | find_circle) || problem "files of src/$m include each other in a circle:$circle"
done

[ "$fail" = 0 ] && echo "the tree keeps its layers"
exit $fail
