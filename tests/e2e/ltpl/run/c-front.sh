#!/bin/sh
# Stands in for the C front end: records its arguments, one a line, and
# writes the model of front.pds to its output.
printf '%s\n' "$@" > front.args
cat front.pds
