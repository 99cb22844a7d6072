# chain.sh N OP TERM LAST: writes N terms joined by OP on one line, TERM N-1
# times and LAST at the end, so the verdict shows that the whole chain counted.
awk -v n="$1" -v op="$2" -v t="$3" -v last="$4" \
  'BEGIN { for (i = 1; i < n; i++) printf "%s %s ", t, op; print last }'
