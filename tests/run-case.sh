#!/usr/bin/env bash
# Runs one end-to-end case: run-case.sh BIN CASE.cmd WORKDIR
#
# The fixture directory of CASE is copied into a fresh WORKDIR, where the
# program runs (it writes result.c and its working files there). Files of a
# case, beside <case>.cmd (the arguments, shell words):
#   <case>.stdout, <case>.stderr   expected output; absent means empty
#   <case>.status                  expected exit status; absent means 0
#   <case>.out.<file>              expected content of <file> after the run
#   <case>.absent                  names of files that must not exist after the run
#   <case>.env                     KEY=VALUE lines for the environment (@WORK@ = WORKDIR)
#   <case>.setup                   bash lines run in WORKDIR before the program
#   <case>.filter                  sed -E script applied to stdout, stderr and the output files
#   <case>.requires                tools that must be on PATH, else the case is skipped
# UPDATE_EXPECTED=1 writes the actual stdout, stderr and status back.
set -u
bin=$(realpath -m "$1") case=$(realpath -m "$2") work=$(realpath -m "$3")
dir=$(dirname "$case")
name=$(basename "$case" .cmd)
base=$dir/$name

if [ -f "$base.requires" ]; then
  for tool in $(cat "$base.requires"); do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool not found"; exit 77; }
  done
fi

rm -rf "$work" && mkdir -p "$work" && cp -R "$dir"/. "$work"/ || exit 99
cd "$work" || exit 99
mkdir .case || exit 99
# The case files stay out of the program's sight; the other fixtures remain.
for f in ./*.stdout ./*.stderr ./*.status ./*.cmd ./*.env ./*.setup ./*.filter ./*.requires ./*.absent ./*.out.*; do
  [ -e "$f" ] && rm -f "$f"
done
for f in "$base".*; do
  case $f in
    *.stdout|*.stderr|*.status|*.cmd|*.env|*.setup|*.filter|*.requires|*.absent|"$base".out.*) cp "$f" .case/ ;;
  esac
done

env_args=()
if [ -f ".case/$name.env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    env_args+=("${line//@WORK@/$work}")
  done < ".case/$name.env"
fi
if [ -f ".case/$name.setup" ]; then
  bash -e ".case/$name.setup" || { echo "setup failed"; exit 99; }
fi

eval "args=($(cat ".case/$name.cmd"))"
env "${env_args[@]}" "$bin" "${args[@]}" < /dev/null > .case/actual.stdout 2> .case/actual.stderr
status=$?

if [ -f ".case/$name.filter" ]; then
  for s in stdout stderr; do
    sed -E -f ".case/$name.filter" ".case/actual.$s" > ".case/actual.$s.f" && mv ".case/actual.$s.f" ".case/actual.$s"
  done
fi

if [ "${UPDATE_EXPECTED:-}" = 1 ]; then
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
