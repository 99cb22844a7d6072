#!/usr/bin/env bash
# Runs one end-to-end case:       run-case.sh BIN CASE.cmd WORKDIR
# or one row of a topic's table:  run-case.sh BIN cases.table WORKDIR NAME
#
# The fixture directory of the case is copied into a fresh WORKDIR, where the
# program runs (it writes result.c and its working files there); the files of
# the cases and the table are left out. Files of a case, beside <case>.cmd
# (the arguments, shell words):
#   <case>.stdout, <case>.stderr   expected output; absent means empty
#   <case>.status                  expected exit status; absent means 0
#   <case>.out.<file>              expected content of <file> after the run
#   <case>.absent                  names of files that must not exist after the run
#   <case>.env                     KEY=VALUE lines for the environment (@WORK@ = WORKDIR)
#   <case>.setup                   bash lines run in WORKDIR before the program; CASE_SOURCE
#                                  names the case's own directory (for shared scripts beside it)
#   <case>.filter                  sed -E script applied to stdout, stderr and the output files
#   <case>.requires                tools that must be on PATH, else the case is skipped
# UPDATE_EXPECTED=1 writes the actual stdout, stderr and status back.
#
# A topic's cases.table holds its one-line cases, one row each:
#   name | arguments | status | absent | stream | expected
# name names the case; arguments are shell words, as in a .cmd file, with no
# literal | (write $'\x7c'); status is the expected exit status; absent lists
# the files that must not exist after the run, or is -; stream is stdout or
# stderr, the stream whose whole output is the expected line while the other
# stays empty, or - when both stay empty (expected is then empty too).
# expected runs to the end of the row, verbatim but for one space after the |,
# so it may hold any character. Lines starting with # and blank lines are
# comments. A row runs exactly as the case files it stands for would.
# UPDATE_EXPECTED=1 leaves rows alone: edit them by hand.
set -u
bin=$(realpath -m "$1") case=$(realpath -m "$2") work=$(realpath -m "$3")
dir=$(dirname "$case")
table=
if [ $# -ge 4 ]; then table=$case name=$4; else name=$(basename "$case" .cmd); fi
base=$dir/$name

trim() { local s=${1#"${1%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

# A row is turned into the case files it stands for, so it takes the same path.
row_files() {
  local line rest found= args status absent stream expected
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    [ "$(trim "${line%%|*}")" = "$name" ] || continue
    [ -z "$found" ] || { echo "row $name twice in $table"; return 1; }
    found=1
    rest=${line#*|}
    args=$(trim "${rest%%|*}") && rest=${rest#*|}
    status=$(trim "${rest%%|*}") && rest=${rest#*|}
    absent=$(trim "${rest%%|*}") && rest=${rest#*|}
    stream=$(trim "${rest%%|*}") && rest=${rest#*|}
    expected=${rest# }
    if [ "$(tr -cd '|' <<< "$line" | wc -c)" -lt 5 ] || ! [[ $status =~ ^[0-9]+$ ]] ||
       ! [[ $stream =~ ^(stdout|stderr|-)$ ]] || { [ "$stream" = - ] && [ -n "$expected" ]; }; then
      echo "malformed row $name in $table"; return 1
    fi
    printf '%s\n' "$args" > ".case/$name.cmd"
    [ "$status" = 0 ] || printf '%s\n' "$status" > ".case/$name.status"
    [ "$absent" = - ] || printf '%s\n' "$absent" > ".case/$name.absent"
    [ "$stream" = - ] || printf '%s\n' "$expected" > ".case/$name.$stream"
  done < "$table"
  [ -n "$found" ] || { echo "no row $name in $table"; return 1; }
}

if [ -z "$table" ] && [ -f "$base.requires" ]; then
  for tool in $(cat "$base.requires"); do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool not found"; exit 77; }
  done
fi

rm -rf "$work" && mkdir -p "$work" && cp -R "$dir"/. "$work"/ || exit 99
cd "$work" || exit 99
mkdir .case || exit 99
# The case files stay out of the program's sight; the other fixtures remain.
for f in ./*.stdout ./*.stderr ./*.status ./*.cmd ./*.env ./*.setup ./*.filter ./*.requires ./*.absent ./*.out.* ./cases.table; do
  [ -e "$f" ] && rm -f "$f"
done
if [ -n "$table" ]; then
  row_files || exit 99
else
  for f in "$base".*; do
    case $f in
      *.stdout|*.stderr|*.status|*.cmd|*.env|*.setup|*.filter|*.requires|*.absent|"$base".out.*) cp "$f" .case/ ;;
    esac
  done
fi

env_args=()
if [ -f ".case/$name.env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    env_args+=("${line//@WORK@/$work}")
  done < ".case/$name.env"
fi
if [ -f ".case/$name.setup" ]; then
  CASE_SOURCE=$dir bash -e ".case/$name.setup" || { echo "setup failed"; exit 99; }
fi

eval "args=($(cat ".case/$name.cmd"))"
env "${env_args[@]}" "$bin" "${args[@]}" < /dev/null > .case/actual.stdout 2> .case/actual.stderr
status=$?

if [ -f ".case/$name.filter" ]; then
  for s in stdout stderr; do
    sed -E -f ".case/$name.filter" ".case/actual.$s" > ".case/actual.$s.f" && mv ".case/actual.$s.f" ".case/actual.$s"
  done
fi

if [ "${UPDATE_EXPECTED:-}" = 1 ] && [ -z "$table" ]; then
  for s in stdout stderr; do
    if [ -s ".case/actual.$s" ]; then cp ".case/actual.$s" "$base.$s"; else rm -f "$base.$s"; fi
  done
  if [ "$status" != 0 ]; then echo "$status" > "$base.status"; else rm -f "$base.status"; fi
fi

fail=0
for s in stdout stderr; do
  expected=/dev/null
  [ -f ".case/$name.$s" ] && expected=".case/$name.$s"
  if ! diff -u --label "expected $s" --label "actual $s" "$expected" ".case/actual.$s"; then fail=1; fi
done
want=0
[ -f ".case/$name.status" ] && want=$(tr -d ' \n' < ".case/$name.status")
if [ "$status" != "$want" ]; then echo "exit status $status, expected $want"; fail=1; fi
for f in .case/"$name".out.*; do
  [ -e "$f" ] || continue
  file=${f#.case/$name.out.}
  if [ ! -f "$file" ]; then echo "missing output file $file"; fail=1; continue; fi
  if [ -f ".case/$name.filter" ]; then
    sed -E -f ".case/$name.filter" "$file" > ".case/actual.file" && file=.case/actual.file
  fi
  diff -u --label "expected $file" --label "actual $file" "$f" "$file" || fail=1
done
if [ -f ".case/$name.absent" ]; then
  for file in $(cat ".case/$name.absent"); do
    [ -e "$file" ] && { echo "file $file should not exist"; fail=1; }
  done
fi
exit $fail
