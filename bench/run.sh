#!/usr/bin/env bash
# Times whole runs of stacksat on generated pushdown systems and prints one
# table: family, size, rules, check, wall seconds, peak memory, verdict.
#
# Usage: bench/run.sh [-q] [-k] [-t SECONDS] [PROGRAM [CASE ...]]
#
#   PROGRAM  the stacksat binary (default: build/src/stacksat of this tree);
#            nothing is built
#   CASE     FAMILY:SIZE:CHECK, or FAMILY:SIZE:CHECK:STATES for abpds-some
#            and abpds-all (STATES: comma-separated accepting states, default
#            the family's own); the cases given replace the default list
#   CHECK    post-unreach, post-reach, pre-unreach, pre-reach, ltl-holds,
#            ltl-fails, ctl-holds, ctl-fails, ef-reach, ef-unreach,
#            abpds-some or abpds-all; for the boolean programs (bp-*
#            families) bp-read, bp-reach or bp-unreach, with options of the
#            run appended (bp-unreach-m1 runs "-b -m1 -r", bp-reach-o-pB
#            "-b -o -pB -r"), and twin-reach or twin-unreach, post* on the
#            program's twin in pushdown-system text; for the LTPL
#            families (ltpl-*) ltpl-list, the -l4 run up to the formula's
#            automaton, which the product check then refuses ("listed")
#   -q       quick: the smallest sizes only
#   -k       keep the scratch directory with the models and the outputs
#   -t       wall-clock limit of one run in seconds (default 300)
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
quick=0
keep=0
limit=300

usage() {
    sed -n '5,21p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while getopts qkt:h opt; do
    case $opt in
        q) quick=1 ;;
        k) keep=1 ;;
        t) limit=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))

prog=${1:-$root/build/src/stacksat}
[ $# -gt 0 ] && shift
case $prog in
    /*) ;;
    *) prog=$PWD/$prog ;;
esac
if [ ! -x "$prog" ]; then
    echo "run.sh: $prog is not an executable program" >&2
    exit 2
fi

# The engine's targets are set for the largest sizes; the smaller ones show
# how the time grows when the size doubles.
if [ $# -gt 0 ]; then
    cases=("$@")
elif [ $quick = 1 ]; then
    cases=(
        chain:250:post-unreach chain:250:post-reach chain:250:pre-unreach
        rec:150:post-unreach rec:150:post-reach rec:150:pre-unreach
        rec:150:ltl-holds rec:150:ltl-fails
        rec:150:ctl-holds rec:150:ctl-fails
        chain:250:ef-reach chain:250:ef-unreach
        rand:375:post-unreach rand:375:post-reach rand:375:pre-unreach
        rand-bool:375:post-unreach rand-bool:375:post-reach
        counter-int:4:post-unreach counter-states:4:post-unreach
        globals-vars:16:post-unreach globals-vars:16:pre-unreach
        rec:150:abpds-some rec:150:abpds-all rand:375:abpds-some
        bp-chain:250:bp-unreach bp-chain:250:twin-unreach
        bp-pairs:10:bp-unreach bp-pairs:10:bp-unreach-m1
        ltpl-gf:4:ltpl-list ltpl-until:4:ltpl-list ltpl-forall:250:ltpl-list
    )
else
    cases=(
        chain:1000:post-unreach chain:2000:post-unreach chain:4000:post-unreach
        chain:4000:post-reach chain:4000:pre-unreach
        rec:600:post-unreach rec:1200:post-unreach rec:2400:post-unreach
        rec:2400:post-reach rec:2400:pre-unreach
        rec:600:ltl-holds rec:1200:ltl-holds rec:2400:ltl-holds
        rec:2400:ltl-fails
        rec:600:ctl-holds rec:1200:ctl-holds rec:2400:ctl-holds
        rec:600:ctl-fails rec:1200:ctl-fails rec:2400:ctl-fails
        chain:1000:ef-reach chain:2000:ef-reach chain:4000:ef-reach
        chain:1000:ef-unreach chain:2000:ef-unreach chain:4000:ef-unreach
        rand:1500:post-unreach rand:3000:post-unreach rand:6000:post-unreach
        rand:6000:post-reach rand:6000:pre-unreach
        rand-bool:1500:post-unreach rand-bool:3000:post-unreach
        rand-bool:6000:post-unreach rand-bool:6000:post-reach
        counter-int:2:post-unreach counter-int:4:post-unreach
        counter-int:6:post-unreach counter-int:8:post-unreach
        globals-vars:64:post-unreach globals-vars:64:post-reach
        globals-vars:64:pre-unreach globals-vars:64:pre-reach
        counter-states:2:post-unreach counter-states:4:post-unreach
        counter-states:6:post-unreach counter-states:8:post-unreach
        rec:600:abpds-some rec:1200:abpds-some rec:2400:abpds-some
        rec:600:abpds-all rec:1200:abpds-all rec:2400:abpds-all
        rand:1500:abpds-some
        bp-chain:250:bp-unreach bp-chain:250:twin-unreach
        bp-chain:500:bp-unreach bp-chain:500:twin-unreach
        bp-chain:1000:bp-unreach bp-chain:1000:twin-unreach
        bp-chain:2000:bp-unreach bp-chain:2000:twin-unreach
        bp-chain:1000:bp-reach bp-chain:1000:twin-reach
        bp-chain:1000:bp-unreach-pB bp-chain:1000:bp-unreach-o
        bp-rec:300:bp-unreach bp-rec:600:bp-unreach bp-rec:600:bp-reach
        bp-pairs:10:bp-unreach bp-pairs:20:bp-unreach bp-pairs:20:bp-reach
        bp-pairs:10:bp-unreach-m1 bp-pairs:20:bp-unreach-m1
        bp-globals:32:bp-unreach bp-globals:32:bp-unreach-o
        bp-globals:32:bp-reach
        ltpl-gf:1:ltpl-list ltpl-gf:2:ltpl-list ltpl-gf:3:ltpl-list
        ltpl-gf:4:ltpl-list ltpl-gf:5:ltpl-list ltpl-gf:6:ltpl-list
        ltpl-gf:7:ltpl-list ltpl-gf:8:ltpl-list
        ltpl-until:1:ltpl-list ltpl-until:2:ltpl-list ltpl-until:3:ltpl-list
        ltpl-until:4:ltpl-list ltpl-until:5:ltpl-list ltpl-until:6:ltpl-list
        ltpl-until:7:ltpl-list ltpl-until:8:ltpl-list
        ltpl-forall:250:ltpl-list ltpl-forall:500:ltpl-list
        ltpl-forall:1000:ltpl-list ltpl-forall:2000:ltpl-list
    )
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/stacksat-bench.XXXXXX") || exit 2
if [ $keep = 1 ]; then
    echo "# scratch directory: $scratch"
else
    trap 'rm -rf "$scratch"' EXIT
fi
mkdir "$scratch/models"

# Runs "$@" in the current directory, with its output in out and err, and
# writes "wall-seconds peak-KiB" to time and the exit status to rc.
measure() {
    local cmd=("$@")
    if command -v timeout > /dev/null; then
        cmd=(timeout "$limit" "${cmd[@]}")
    fi
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%e %M' -o time "${cmd[@]}" > out 2> err
        echo $? > rc
        # time adds a line of its own when the command fails
        tail -n 1 time > time.last && mv time.last time
    else
        python3 - "${cmd[@]}" <<'EOF'
import resource, subprocess, sys, time
t = time.monotonic()
with open("out", "w") as out, open("err", "w") as err:
    rc = subprocess.call(sys.argv[1:], stdout=out, stderr=err)
wall = time.monotonic() - t
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
open("time", "w").write("%.2f %d\n" % (wall, peak))
open("rc", "w").write("%d\n" % (rc if rc >= 0 else 128 - rc))
EOF
    fi
}

# The verdict of a finished run, checked against the expected one.
verdict() {
    local expect=$1 rc got
    rc=$(cat rc)
    got=$(grep -E '^(YES|NO)\.' out | tail -n 1 | sed 's/\..*//')
    if grep -q 'memory out' out; then
        echo "memout"
    elif [ "$rc" = 124 ] || grep -q 'time out' out; then
        echo "timeout"
    elif [ -n "$got" ]; then
        local v=$got
        [ "$got" != "$expect" ] && v="$got (WRONG, expected $expect)"
        [ "$rc" != 0 ] && v="$v, exit $rc"
        echo "$v"
    else
        echo "exit $rc: $(head -n 1 err | cut -c 1-60)"
    fi
}

info() {
    sed -n "s/^$2 //p" "$1" | head -n 1
}

# The LTPL listing: the run ends at the product check, which is refused, so a
# run that printed the automaton is "listed", with its states (the pairs the
# listing names) and transitions.
listed() {
    local states transitions v
    if grep -q -- '--->' out; then
        transitions=$(grep -c -- '--->' out)
        states=$(grep -- '--->' out | awk '{ print $1; print $(NF - 1) }' |
                 sed 's/;$//' | sort -u | wc -l)
        v=$(sed -n 's/^\(YES\|NO\)\.$/\1/p' out | tail -n 1)
        echo "listed, $states states, $transitions transitions${v:+, $v}"
    else
        verdict -
    fi
}

# One line of the table: family size rules check seconds peak-MB verdict.
row() {
    printf '%-15s %6s %7s  %-12s %8s %8s  %s\n' "$@"
}

# timed_row DIR FAMILY SIZE RULES CHECK VERDICT: the row of the run whose
# "time" file (seconds and peak KiB) lies in DIR.
timed_row() {
    local dir=$1 secs kib mb
    read -r secs kib < "$dir/time"
    mb=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')
    row "$2" "$3" "$4" "$5" "$secs" "$mb" "$6"
}

echo "# $prog"
echo "# $(uname -srm), $(nproc 2> /dev/null || echo '?') cpus," \
    "limit ${limit}s per run"
row family size rules check seconds "peak MB" verdict/exit
# The emptiness check on the alternating translation (in the current
# directory; out, err, time, rc as measure leaves them) and its LTL partner
# (in partner/) print two rows. The partner's answer that matches an
# accepting run is $2 (NO for abpds-some, YES for abpds-all); with reachable
# deadlocks the universal translation has no partner, as the LTL check
# ignores the runs that end.
emptiness_rows() {
    local check=$1 match=$2 dl=$3 got want levels v pv
    got=$(if grep -q 'has an accepting run' out; then echo run
          elif grep -q 'has not an accepting run' out; then echo empty; fi)
    levels=$(sed -n 's/^The recusive times: //p' out | tail -n 1)
    pv=$(cd partner && verdict -)
    pv=${pv% (WRONG*}
    case $pv in
        YES|NO) if [ "$pv" = "$match" ]; then want=run; else want=empty; fi ;;
        *) want= ;;
    esac
    if [ -z "$got" ]; then
        v=$(verdict -)
    else
        v=$got
        [ -n "$levels" ] && v="$v, $levels levels"
        if [ "$dl" != 0 ]; then
            v="$v ($dl deadlocks, no partner)"
        elif [ -n "$want" ] && [ "$got" != "$want" ]; then
            v="$v (WRONG, partner $pv)"
        fi
        [ "$(cat rc)" != 0 ] && v="$v, exit $(cat rc)"
    fi
    timed_row . "$family" "$size" "$rules" "$check" "$v"
    timed_row partner "" "" "" "  ltl-partner" "$pv"
}

# The CTL check (in the current directory) and its partner (in partner/),
# the LTL check of the same property or pre* on the same head, which must
# answer alike: two rows. $2 is the partner's check name.
ctl_rows() {
    local check=$1 pcheck=$2 expect=$3 got levels v pv pv0
    got=$(if grep -q 'does not satisfy the CTL specification' out; then
              echo NO
          elif grep -q 'satisfies the CTL specification' out; then
              echo YES; fi)
    levels=$(sed -n 's/^The recusive times: //p' out | tail -n 1)
    pv=$(cd partner && verdict "$expect")
    if [ -z "$got" ]; then
        v=$(verdict -)
    else
        v=$got
        [ -n "$levels" ] && v="$v, $levels levels"
        pv0=${pv% (WRONG*}
        if [ "$pv0" != "$got" ] && { [ "$pv0" = YES ] || [ "$pv0" = NO ]; }
        then
            v="$v (WRONG, partner $pv0)"
        elif [ "$got" != "$expect" ]; then
            v="$v (WRONG, expected $expect)"
        fi
        [ "$(cat rc)" != 0 ] && v="$v, exit $(cat rc)"
    fi
    timed_row . "$family" "$size" "$rules" "$check" "$v"
    timed_row partner "" "" "" "  $pcheck" "$pv"
}

# A regular-predicate check and its partner, the same shape with an atom:
# both CTL runs, both verdicts against the known answer.
reg_rows() {
    local check=$1 pcheck=$2 expect=$3 d v
    for d in . partner; do
        v=$(if grep -q 'does not satisfy the CTL specification' "$d/out"; then
                echo NO
            elif grep -q 'satisfies the CTL specification' "$d/out"; then
                echo YES; fi)
        if [ -z "$v" ]; then
            v=$(cd "$d" && verdict -)
        else
            [ "$v" != "$expect" ] && v="$v (WRONG, expected $expect)"
            v="$v, $(sed -n 's/^The recusive times: //p' "$d/out" | tail -n 1) levels"
        fi
        if [ "$d" = . ]; then
            timed_row "$d" "$family" "$size" "$rules" "$check" "$v"
        else
            timed_row "$d" "" "" "" "  $pcheck" "$v"
        fi
    done
}

# The binary-code cases (binary:PROCEDURES:model-o, PROCEDURES of 13
# instructions each) run after the others, in a loop of their own; without
# cases on the command line, the default sizes.
binary_cases=()
other_cases=()
ltpl_cases=()
for c in "${cases[@]}"; do
    case $c in
        binary:*) binary_cases+=("$c") ;;
        *:ltpl-holds|*:ltpl-fails|*:ltpl-exists) ltpl_cases+=("$c") ;;
        *) other_cases+=("$c") ;;
    esac
done
cases=("${other_cases[@]}")
if [ $# -eq 0 ]; then
    if [ $quick = 1 ]; then
        binary_cases=(binary:1250:model-o)
    else
        binary_cases=(binary:2500:model-o binary:5000:model-o
                      binary:10000:model-o binary:20000:model-o)
    fi
fi

n=0
for c in "${cases[@]}"; do
    IFS=: read -r family size check accepting <<< "$c"
    model=$scratch/models/$family-$size.pds
    case $family in
        bp-*) model=$scratch/models/$family-$size.bp ;;
    esac
    facts=$scratch/models/$family-$size.info
    twin=()
    case $family in
        bp-*) twin=(--twin "$scratch/models/$family-$size.twin.pds") ;;
    esac
    if [ ! -f "$model" ]; then
        if ! python3 "$here/gen.py" "$family" "$size" -o "$model" \
                "${twin[@]}" > "$facts" 2> "$facts.err"; then
            row "$family" "$size" - "$check" - - \
                "generator failed: $(tail -n 1 "$facts.err" | cut -c 1-60)"
            rm -f "$model"
            continue
        fi
    fi
    rules=$(info "$facts" rules)
    case $check in
        post-unreach|post-reach|pre-unreach|pre-reach|ltl-holds|ltl-fails) ;;
        ctl-holds|ctl-fails|ef-reach|ef-unreach|abpds-some|abpds-all) ;;
        reg-ef|reg-ag) ;;
        bp-read|bp-reach|bp-unreach|twin-reach|twin-unreach) ;;
        bp-reach-*|bp-unreach-*) ;;
        ltpl-list) ;;
        *) row "$family" "$size" "$rules" "$check" - - "unknown check"
           continue ;;
    esac
    # A boolean program counts statements (its twin its rules), and has
    # only its own checks.
    case $family:$check in
        bp-*:bp-*) rules=$(info "$facts" statements) ;;
        bp-*:twin-*) rules=$(info "$facts" twin-rules) ;;
        bp-*:*) row "$family" "$size" "$(info "$facts" statements)" \
                    "$check" - - "not a pushdown system"
                continue ;;
        *:bp-*|*:twin-*) row "$family" "$size" "$rules" "$check" - - \
                    "not a boolean program"
                continue ;;
        ltpl-*:ltpl-*) ;;
        ltpl-*:*|*:ltpl-*) row "$family" "$size" "$rules" "$check" - - \
                    "not an LTPL family"
                continue ;;
    esac
    case $check in
        post-unreach|pre-unreach|bp-unreach*)
            target=$(info "$facts" unreach); expect=NO ;;
        post-reach|pre-reach|bp-read|bp-reach*)
            target=$(info "$facts" reach); expect=YES ;;
        twin-unreach) target=$(info "$facts" twin-unreach); expect=NO ;;
        twin-reach) target=$(info "$facts" twin-reach); expect=YES ;;
    esac
    case $check in
        bp-read) args=(-b -o -q2 -r "$model" "$target") ;;
        bp-reach*|bp-unreach*)
            # The options after the label's word, each after -b (which
            # sets the dependency order, so -m1 must follow it).
            opts=()
            IFS=- read -r -a extra <<< "${check#bp-*reach}"
            for o in "${extra[@]}"; do
                [ -n "$o" ] && opts+=("-$o")
            done
            args=(-b "${opts[@]}" -r "$model" "$target") ;;
        twin-*) args=(-r "$scratch/models/$family-$size.twin.pds" "$target") ;;
        post-*) args=(-r "$model" "$target") ;;
        pre-*) args=(-pB -r "$model" "$target") ;;
        ltl-holds|ltl-fails)
            formula=$(info "$facts" "$check")
            if [ -z "$formula" ]; then
                row "$family" "$size" "$rules" "$check" - - \
                    "no formula for this family"
                continue
            fi
            args=("$model" "$formula")
            if [ "$check" = ltl-holds ]; then expect=YES; else expect=NO; fi ;;
        ctl-*|ef-*)
            formula=$(info "$facts" "$check")
            case $check in
                ctl-*) pcheck=ltl-${check#ctl-}
                       partner=("$model" "$(info "$facts" "$pcheck")") ;;
                ef-*) pcheck=pre-${check#ef-}
                      partner=(-pB -r "$model"
                               "$(info "$facts" "${check#ef-}")") ;;
            esac
            if [ -z "$formula" ] || [ -z "${partner[-1]}" ]; then
                row "$family" "$size" "$rules" "$check" - - \
                    "no formula for this family"
                continue
            fi
            case $check in
                ctl-holds|ef-reach) expect=YES ;;
                *) expect=NO ;;
            esac
            args=(-l1 "$model" f.ctl) ;;
        ltpl-list)
            formula=$(info "$facts" ltpl)
            args=(-l4 "$model" f.ltpl) ;;
        reg-*)
            formula=$(info "$facts" "$check")
            pcheck=$check-atom
            pformula=$(info "$facts" "$pcheck")
            if [ -z "$formula" ] || [ -z "$pformula" ]; then
                row "$family" "$size" "$rules" "$check" - - \
                    "no formula for this family"
                continue
            fi
            if [ "$check" = reg-ef ]; then expect=YES; else expect=NO; fi
            partner=(-l1 "$model" f.ctl)
            args=(-l1 "$model" f.ctl) ;;
        abpds-*)
            how=${check#abpds-}
            key=$family-$size-$how-${accepting:-default}
            sys=$scratch/models/$key.abpds
            claim=$scratch/models/$key.ba
            acc=()
            [ -n "$accepting" ] && acc=(--accepting "$accepting")
            if ! python3 "$here/gen.py" "$family" "$size" \
                    -o "$scratch/models/$key.pds" "--abpds-$how" "$sys" \
                    "--claim-$how" "$claim" "${acc[@]}" \
                    > "$scratch/models/$key.info" 2> "$facts.err"; then
                row "$family" "$size" "$rules" "$check" - - \
                    "generator failed: $(tail -n 1 "$facts.err" | cut -c 1-60)"
                continue
            fi
            dl=$(info "$scratch/models/$key.info" deadlocks)
            args=(-l2 "$sys") ;;
    esac
    # Each run gets its own directory: the program writes its run log and
    # working files into the current one.
    n=$((n + 1))
    dir=$scratch/run-$n
    mkdir "$dir"
    case $check in
        ctl-*|ef-*|reg-*) printf '%s\n' "$formula" > "$dir/f.ctl" ;;
        ltpl-list) printf '%s\n' "$formula" > "$dir/f.ltpl" ;;
    esac
    (cd "$dir" && printf '%s\n' "$prog -s0 ${args[*]}" > cmdline &&
        measure "$prog" -s0 "${args[@]}")
    case $check in
        reg-*)
            mkdir "$dir/partner"
            printf '%s\n' "$pformula" > "$dir/partner/f.ctl"
            (cd "$dir/partner" &&
                printf '%s\n' "$prog -s0 ${partner[*]}" > cmdline &&
                measure "$prog" -s0 "${partner[@]}")
            (cd "$dir" && reg_rows "$check" "$pcheck" "$expect")
            continue ;;
        ctl-*|ef-*)
            mkdir "$dir/partner"
            (cd "$dir/partner" &&
                printf '%s\n' "$prog -s0 ${partner[*]}" > cmdline &&
                measure "$prog" -s0 "${partner[@]}")
            (cd "$dir" && ctl_rows "$check" "$pcheck" "$expect")
            continue ;;
        abpds-*)
            mkdir "$dir/partner"
            (cd "$dir/partner" &&
                printf '%s\n' "$prog -s0 -f $model $claim" > cmdline &&
                measure "$prog" -s0 -f "$model" "$claim")
            if [ "$check" = abpds-some ]; then match=NO; else match=YES; fi
            (cd "$dir" && emptiness_rows "$check" "$match" "${dl:-0}")
            continue ;;
        ltpl-list)
            timed_row "$dir" "$family" "$size" "$rules" "$check" "$(cd "$dir" && listed)"
            continue ;;
    esac
    timed_row "$dir" "$family" "$size" "$rules" "$check" "$(cd "$dir" && verdict "$expect")"
done

# The binary-code front end: "-l3 -o" on a generated fixture set, with the
# disassemblers' stand-ins of the end-to-end tests on PATH: the three reading
# steps and the three writers, no check. "rules" is the number of
# instructions; the run ends with status 1 by design, so "written" tells a
# run that left all three files.
for c in "${binary_cases[@]}"; do
    IFS=: read -r family size check _ <<< "$c"
    set_dir=$scratch/models/binary-$size
    facts=$set_dir.info
    if [ "$check" != model-o ]; then
        row "$family" "$size" - "$check" - - "unknown check"
        continue
    fi
    if [ ! -d "$set_dir" ] && ! python3 "$here/gen.py" binary "$size" \
            -o "$set_dir" > "$facts" 2> "$facts.err"; then
        row "$family" "$size" - "$check" - - \
            "generator failed: $(tail -n 1 "$facts.err" | cut -c 1-60)"
        rm -rf "$set_dir"
        continue
    fi
    n=$((n + 1))
    dir=$scratch/run-$n
    mkdir -p "$dir/bin" "$dir/Jakstab"
    cp -R "$set_dir"/. "$dir"/
    cp "$root/tests/e2e/binary/tools/idal" "$root/tests/e2e/binary/tools/jakstab" "$dir/bin/"
    cp "$root/tests/e2e/binary/tools/jakstab" "$dir/Jakstab/"
    (cd "$dir" && printf '%s\n' "$prog -s0 -l3 -o prog.exe f.ctpl" > cmdline &&
        PATH=$dir/bin:$PATH measure "$prog" -s0 -l3 -o prog.exe f.ctpl)
    if [ "$(cat "$dir/rc")" = 1 ] && [ -s "$dir/prog.exe.pds" ] &&
            [ -s "$dir/prog.exe.API" ] && [ -e "$dir/prog.exe.TOPmap" ]; then
        v="written, $(wc -l < "$dir/prog.exe.pds") lines"
    else
        v=$(cd "$dir" && verdict -)
    fi
    timed_row "$dir" "$family" "$size" "$(info "$facts" instructions)" "$check" "$v"
done

# The binary-code checks, on the same generated sets with the stand-ins on
# PATH (without cases on the command line only). With M = N imports the
# import called by the last procedure is renamed "ExitProcess", so "EF call('ExitProcess)" holds
# first at the last entry: every entry before it is translated and checked in
# full. CHECK names the options and the formula; the verdict is the run's
# closing line ("satisfies" or "does not").
#   l3-ef-exit     -l3 "EF call('ExitProcess)"
#   l3-ag-box      -l3 "AG !call('MessageBoxA)"
#   l3-ef-exit-d3  -l3 --depth3 "EF call('ExitProcess)"
#   l5-f-exit      -l5 "F call('ExitProcess)"
#   l3-i1-box      -l3 -I1 "EF call('MessageBoxA)" under the header
#                  "[strategy keywords] call(Api0)": Api0 is the import of
#                  the procedures 0 and N - 1 (M = N - 1 imports), so two
#                  entries pass the pre-filter, both fail
#   l3-box         the same formula without header and -I: every entry
#   l3-a-exit      -l3 -A "EF call('ExitProcess)"
#   l3-a-box       -l3 -A "AG !call('MessageBoxA)": the collapse and its
#                  listing beside one entry's check (l3-ag-box without -A)
binary_check() {
    local size=$1 check=$2 m=$1 opts formula header=
    case $check in
        l3-ef-exit) opts="-s0 -l3" formula="EF call('ExitProcess)" ;;
        l3-ag-box) opts="-s0 -l3" formula="AG !call('MessageBoxA)" ;;
        l3-ef-exit-d3) opts="-s0 -l3 --depth3" formula="EF call('ExitProcess)" ;;
        l5-f-exit) opts="-s0 -l5" formula="F call('ExitProcess)" ;;
        l3-i1-box) opts="-s0 -l3 -I1" formula="EF call('MessageBoxA)"
                   header="[strategy keywords] call(Api0)" m=$((size - 1)) ;;
        l3-box) opts="-s0 -l3" formula="EF call('MessageBoxA)" m=$((size - 1)) ;;
        l3-a-exit) opts="-s0 -l3 -A" formula="EF call('ExitProcess)" ;;
        l3-a-box) opts="-s0 -l3 -A" formula="AG !call('MessageBoxA)" ;;
        *) row binary "$size" - "$check" - - "unknown check"; return ;;
    esac
    local set_dir=$scratch/models/binary-check-$size-$m
    local facts=$set_dir.info
    if [ ! -d "$set_dir" ]; then
        if ! python3 "$here/gen.py" binary "$size" -m "$m" -o "$set_dir" \
                > "$facts" 2> "$facts.err"; then
            row binary "$size" - "$check" - - \
                "generator failed: $(tail -n 1 "$facts.err" | cut -c 1-60)"
            rm -rf "$set_dir"
            return
        fi
        # "__imp_Api<k>" too: the listing names an import by its slot's word.
        [ "$m" = "$size" ] && sed -i -E "s/Api$((size - 1))\>/ExitProcess/g" \
            "$set_dir/prog.exe.fx/import_API.lst" "$set_dir/stubs/API.def"
    fi
    n=$((n + 1))
    local dir=$scratch/run-$n
    mkdir -p "$dir/bin" "$dir/Jakstab"
    cp -R "$set_dir"/. "$dir"/
    cp "$root/tests/e2e/binary/tools/idal" "$root/tests/e2e/binary/tools/jakstab" "$dir/bin/"
    cp "$root/tests/e2e/binary/tools/jakstab" "$dir/Jakstab/"
    {
        [ -n "$header" ] && printf '%s\n' "$header"
        printf '%s\n' "$formula"
    } > "$dir/f.spec"
    # shellcheck disable=SC2086
    (cd "$dir" && printf '%s\n' "$prog $opts prog.exe f.spec" > cmdline &&
        PATH=$dir/bin:$PATH measure "$prog" $opts prog.exe f.spec)
    local v entries
    entries=$(grep -c 'yes  label:' "$dir/out")
    if grep -q 'The Binary code prog.exe satisfies' "$dir/out"; then
        v="satisfies, $entries entries"
    elif grep -q 'The Binary code prog.exe does not satisfy' "$dir/out"; then
        v="does not, $entries entries"
    else
        v=$(cd "$dir" && verdict -)
    fi
    timed_row "$dir" binary "$size" "$(info "$facts" instructions)" "$check" "$v"
}

if [ $# -eq 0 ]; then
    if [ $quick = 1 ]; then
        binary_checks=(200:l3-ef-exit 100:l5-f-exit 200:l3-i1-box)
    else
        binary_checks=(1000:l3-ef-exit 2000:l3-ef-exit 1000:l3-ag-box
                       1000:l3-ef-exit-d3 200:l5-f-exit 400:l5-f-exit
                       1000:l3-i1-box 1000:l3-box 10000:l3-a-exit
                       10000:l3-ag-box 10000:l3-a-box)
    fi
    for c in "${binary_checks[@]}"; do
        binary_check "${c%%:*}" "${c#*:}"
    done
fi

# The LTPL product checks (-l4) on the LTPL variants of the families
# (gen.py chain-ltpl and rec-ltpl: popped symbols of three characters, Q(k)
# at the control state qk), each next to its LTL partner on the same model.
# An LTPL verdict is existential and an LTL one universal, so the check must
# answer the opposite of its partner; a row that does not is marked WRONG.
# CASE: FAMILY:SIZE:CHECK, FAMILY chain or rec (or chain-ltpl, rec-ltpl):
#   ltpl-holds   "G F Q('0)", YES; partner "<> [] !q0"
#   ltpl-fails   "F (Q('k) && G !Q('0))", NO, qk the last control state;
#                partner "[] (qk -> <> q0)"
#   ltpl-exists  "E x G F Q(x)", YES, and the same with -n (the quantifier
#                expanded into a disjunction); partner "<> [] !(q0 || ...)"
ltpl_check() {
    local family=${1%-ltpl}-ltpl size=$2 check=$3 expect pexpect formula pformula
    case $check in
        ltpl-holds|ltpl-exists) expect=YES pexpect=NO ;;
        ltpl-fails) expect=NO pexpect=YES ;;
        *) row "$family" "$size" - "$check" - - "unknown check"; return ;;
    esac
    local model=$scratch/models/$family-$size.pds
    local facts=$scratch/models/$family-$size.info
    if [ ! -f "$model" ] && ! python3 "$here/gen.py" "$family" "$size" \
            -o "$model" > "$facts" 2> "$facts.err"; then
        row "$family" "$size" - "$check" - - \
            "generator failed: $(tail -n 1 "$facts.err" | cut -c 1-60)"
        rm -f "$model"
        return
    fi
    formula=$(info "$facts" "$check")
    pformula=$(info "$facts" "$check-partner")
    local rules v pv opts sub
    rules=$(info "$facts" rules)
    n=$((n + 1))
    local dir=$scratch/run-$n
    mkdir -p "$dir/partner"
    printf '%s\n' "$formula" > "$dir/f.ltpl"
    (cd "$dir" && printf '%s\n' "$prog -s0 -l4 $model f.ltpl" > cmdline &&
        measure "$prog" -s0 -l4 "$model" f.ltpl)
    (cd "$dir/partner" &&
        printf '%s\n' "$prog -s0 $model '$pformula'" > cmdline &&
        measure "$prog" -s0 "$model" "$pformula")
    pv=$(cd "$dir/partner" && verdict "$pexpect")
    pv=${pv% (WRONG*}
    local subs=(.)
    [ "$check" = ltpl-exists ] && subs=(. with-n) &&
        mkdir "$dir/with-n" && cp "$dir/f.ltpl" "$dir/with-n/" &&
        (cd "$dir/with-n" &&
            printf '%s\n' "$prog -s0 -n -l4 $model f.ltpl" > cmdline &&
            measure "$prog" -s0 -n -l4 "$model" f.ltpl)
    for sub in "${subs[@]}"; do
        v=$(cd "$dir/$sub" && verdict "$expect")
        case $pv in
            YES|NO) [ "${v%% *}" = "$pv" ] && v="$v (WRONG, partner $pv)" ;;
        esac
        if [ "$sub" = . ]; then
            timed_row "$dir" "$family" "$size" "$rules" "$check" "$v"
        else
            timed_row "$dir/$sub" "" "" "" "  with -n" "$v"
        fi
    done
    timed_row "$dir/partner" "" "" "" "  ltl-partner" "$(cd "$dir/partner" && verdict "$pexpect")"
}

if [ $# -eq 0 ]; then
    if [ $quick = 1 ]; then
        ltpl_cases=(rec:150:ltpl-holds rec:150:ltpl-fails rec:150:ltpl-exists
                    chain:250:ltpl-holds)
    else
        ltpl_cases=(rec:600:ltpl-holds rec:600:ltpl-fails rec:600:ltpl-exists
                    rec:1200:ltpl-holds rec:1200:ltpl-fails
                    rec:1200:ltpl-exists
                    rec:2400:ltpl-holds rec:2400:ltpl-fails
                    rec:2400:ltpl-exists
                    chain:1000:ltpl-holds chain:1000:ltpl-fails
                    chain:1000:ltpl-exists chain:4000:ltpl-holds)
    fi
fi
for c in "${ltpl_cases[@]}"; do
    IFS=: read -r family size check _ <<< "$c"
    ltpl_check "$family" "$size" "$check"
done
