#!/usr/bin/env bash
# Writes the seeds of one entry as AFL++ wants them, one input per file:
#   tests/fuzz/afl-seeds.sh <entry> <dir>
# Model, claim and boolean-program entries take the tree's samples (examples/, tests/e2e/) and
# their own seed files; text entries take one line of their seed files each,
# without its newline.
set -eu
entry=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$out"
n=0
take() { cp "$1" "$out/seed$((n += 1))"; }
case $entry in
  model-decl|model-rules|claim|bp)
    suffix=.pds
    [ "$entry" = claim ] && suffix=.ba
    [ "$entry" = bp ] && suffix=.bp
    while IFS= read -r -d '' f; do
      [ "$(stat -c %s "$f")" -le 8192 ] || continue
      if [ "$entry" = model-rules ]; then grep -q 'Rules:' "$f" || continue; fi
      if [ "$entry" = model-decl ]; then ! grep -q 'Rules:' "$f" || continue; fi
      take "$f"
    done < <(find "$root/examples" "$root/tests/e2e" -name "*$suffix" -print0 | sort -z)
    for f in "$here/seeds/$entry"/*; do take "$f"; done
    ;;
  ltl|prop|reach|options)
    for f in "$here/seeds/$entry"/*; do
      while IFS= read -r line; do
        case $line in ''|'#'*) continue ;; esac
        printf '%s' "$line" > "$out/seed$((n += 1))"
      done < "$f"
    done
    ;;
  *) echo "afl-seeds.sh: unknown entry $entry" >&2; exit 64 ;;
esac
echo "$n seeds in $out"
