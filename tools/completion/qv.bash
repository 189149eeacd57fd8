# bash completion for qv: its commands, each command's options, and files.
_qv() {
  local cur prev command
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="run compile check debug list vars get set repl fmt lsp help"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  command=${COMP_WORDS[1]}
  local warnings="-w -Wall -Werror --warnings-as-errors --color=auto --color=always --color=never --help --version"
  local options=""
  case $command in
    run) options="--exec --stop-on-failure --store --keep-partial --set --init --show --keep --max-steps --trace --trace=records -e $warnings" ;;
    compile) options="-o $warnings" ;;
    check) options="$warnings" ;;
    debug) options="--store --set --exec --commands -x $warnings" ;;
    repl) options="--store --exec $warnings" ;;
    vars) options="--json --help --version" ;;
    fmt) options="--check --help --version" ;;
    help) COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;
    *) options="--help --version" ;;
  esac
  case $prev in
    --store|--keep|-o|--commands|-x) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --set|--init|--show|--max-steps|-e) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _qv qv
