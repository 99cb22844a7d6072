#!/bin/sh
# Stands in for a front end that fails: records its arguments and writes
# nothing.
printf '%s\n' "$@" > front.args
