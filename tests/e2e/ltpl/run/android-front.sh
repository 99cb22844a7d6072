#!/bin/sh
# Stands in for the Android front end: records its arguments, one a line,
# and writes tmp.pds from front.pds.
printf '%s\n' "$@" > front.args
cp front.pds tmp.pds
