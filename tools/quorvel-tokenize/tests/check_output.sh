#!/usr/bin/env bash
# The output format is read by benchmarks and end-to-end tests: check it byte for byte.
set -euo pipefail
tool=$1 fixture=$2
expect() {
  local got
  got=$(printf '%s' "$1" | "$tool" "$fixture" ${2:+"$2"})
  if [ "$got" != "$3" ]; then
    echo "input '$1' ${2:-}: got $got, expected $3"; exit 1
  fi
}
expect 'é ab' '' '{"ids":[3,1,2,4],"offsets":[[0,0],[0,2],[2,5],[0,0]],"attentionMask":[1,1,1,1]}'
expect 'é ab' --no-special '{"ids":[1,2],"offsets":[[0,2],[2,5]],"attentionMask":[1,1]}'
expect '' '' '{"ids":[3,4],"offsets":[[0,0],[0,0]],"attentionMask":[1,1]}'
if printf 'x' | "$tool" /nonexistent/tokenizer.json 2>/dev/null; then
  echo "a missing tokenizer.json must fail"; exit 1
fi
echo "quorvel-tokenize output checks passed"
