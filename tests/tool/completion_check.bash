#!/usr/bin/env bash
# The bash completion of qv, checked by bash itself: sourcing it registers
# a completion for qv, and it completes commands and a command's options.
#   bash completion_check.bash COMPLETION_SCRIPT
set -u
source "$1"
complete -p qv | grep -q -- '-F _qv' || { echo "complete -p qv: $(complete -p qv 2>&1)"; exit 1; }
fail=0
expect() {  # expect "WORDS..." "EXPECTED" : completing the last word gives exactly EXPECTED
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<< "$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qv
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$expected" ]; then
    echo "completing '$line': got '$got', expected '$expected'"
    fail=1
  fi
}
expect "qv ru" "run"
expect "qv com" "compile"
expect "qv run --ex" "--exec"
expect "qv run --st" "--stop-on-failure --store"
expect "qv compile -W" "-Wall -Werror"
expect "qv vars --j" "--json"
expect "qv help deb" "debug"
exit $fail
