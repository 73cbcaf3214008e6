# bash completion for prismdrifter: its commands and options, and for --set
# the parameters and popup items as the loaded module declares them. Both are
# asked of the command itself when completing (`COMMAND --help`, `describe
# --json`), so they follow the module and never go stale.
# Installed as share/bash-completion/completions/prismdrifter.

# Prints "param<TAB>NAME" for every parameter --set takes and
# "item<TAB>NAME<TAB>ITEM" for every popup item, from describe --json.
_prismdrifter_parameters() {
  command "$1" describe --json 2>/dev/null | awk '
    /^  "params": \[/ { in_params = 1; next }
    !in_params { next }
    /^    \{/ { type = ""; name = ""; in_items = 0; next }
    /^      "type": / { type = $2; sub(/,$/, "", type); next }
    /^      "name": / {
      name = $0; sub(/^      "name": "/, "", name); sub(/",?$/, "", name)
      # Group starts (13) and ends (14) hold no value.
      if (type != 13 && type != 14 && name != "") print "param\t" name
      next
    }
    /^      "items": \[/ { in_items = 1; next }
    in_items && /^      \]/ { in_items = 0; next }
    in_items {
      item = $0; sub(/^ *"/, "", item); sub(/",?$/, "", item)
      print "item\t" name "\t" item
    }'
}

# Adds to COMPREPLY each of the lines on stdin that starts with the word
# being completed, $1, ignoring case (the command matches names in any case).
# A word begun with a quote keeps it, and readline replaces it whole;
# otherwise spaces are escaped, and readline replaces only what follows the
# word's last "=" or ":", so that much of the word is left off each reply.
# With $2 "whole", a reply in quotes gets its closing quote: it is complete.
_prismdrifter_reply_matching() {
  local word=$1 typed=$1 whole=${2:-} quote="" candidate reply
  case $typed in
    \"* | \'*) quote=${typed:0:1} ;;
  esac
  # As the command will see it (readline may have closed the quote already).
  typed=${typed//[\"\'\\]/}
  local kept=""
  [[ -z $quote ]] && kept=${word%"${word##*[=:]}"}
  while IFS= read -r candidate; do
    if [[ ${candidate,,} == "${typed,,}"* ]]; then
      if [[ -n $quote ]]; then
        reply=$quote$candidate
        [[ $whole == whole ]] && reply+=$quote
      else
        reply=$(printf '%q' "$candidate")
      fi
      # The typed part may differ in case from the candidate's.
      COMPREPLY+=("${reply:${#kept}}")
    fi
  done
}

_prismdrifter() {
  local cur prev words cword
  _init_completion -n =: || return

  local program=${words[0]} command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      describe | params | render | preview) command=${words[i]}; break ;;
    esac
  done

  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W 'describe params render preview --help --version' -- "$cur"))
    return
  fi

  case $prev in
    --set)
      compopt -o nospace
      local parameters
      parameters=$(_prismdrifter_parameters "$program")
      # The word as the command will see it: no opening quote, no escapes.
      local bare=${cur//[\"\'\\]/}
      if [[ $bare == *=* ]]; then
        # NAME=: the popup's items, if NAME is a popup.
        local name=${bare%%=*}
        _prismdrifter_reply_matching "$cur" whole < <(awk -F '\t' -v name="${name,,}" \
          '$1 == "item" && tolower($2) == name { print $2 "=" $3 }' <<<"$parameters")
        compopt +o nospace
      else
        _prismdrifter_reply_matching "$cur" < <(awk -F '\t' '$1 == "param" { print $2 "=" }' \
          <<<"$parameters")
      fi
      return
      ;;
    -o | --output | --params)
      _filedir
      return
      ;;
    --module)
      _filedir so
      return
      ;;
    --depth | --path | --downsample | --region | --threads | --max-pixels | --frames | --fps | \
      --compression | --quality | --subsampling | --input-format | --output-format | \
      --input-colorspace | --working-colorspace | --output-colorspace | --port)
      # A value the help describes; nothing to list.
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    # The options as the command's own help lists them ("  -o,--output TEXT ...").
    local options
    options=$(command "$program" "$command" --help 2>/dev/null |
      sed -n 's/^  \(-[A-Za-z],\)\{0,1\}\(--[A-Za-z0-9-]*\).*/\1\2/p' | tr ',' '\n')
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  # The input image (render and preview take one).
  _filedir
}
complete -F _prismdrifter prismdrifter
