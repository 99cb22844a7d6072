#!/bin/sh
# Stands in for the C front end: records its arguments, one a line, and
# writes to its output the model that the case left in front-output.
printf '%s\n' "$@" > front.args
[ ! -f front-output ] || cat front-output
