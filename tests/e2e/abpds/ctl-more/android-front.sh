#!/bin/sh
# Stands in for the Android front end: records its arguments, one a line,
# keeps the operator lists it was given, and writes tmp.pds from the model
# that the case left in front-output.
printf '%s\n' "$@" > front.args
[ ! -f operator_name.txt ] || cp operator_name.txt operators-seen.txt
[ ! -f front-output ] || cp front-output tmp.pds
