#!/usr/bin/env bash
# The manual page renders without a warning, and its OPTIONS are exactly the options that
# --help lists: an option added to one and not the other fails here.
#   check_manpage.sh PAGE.6 WHIRLBEAK
set -euo pipefail
page=$1 bin=$2

warnings=$(groff -man -ww -z "$page" 2>&1) || { echo "groff failed: $warnings"; exit 1; }
if [[ -n $warnings ]]; then
  echo "groff -man -ww warns:"; echo "$warnings"; exit 1
fi
# What lintian runs on an installed page.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
           man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || true
if [[ -n $warnings ]]; then
  echo "man --warnings warns:"; echo "$warnings"; exit 1
fi

# Option names: in the page, the .TP items of the OPTIONS section; in --help, the first word
# of each indented line that starts with --.
documented=$(awk '/^\.SH /{in_opts = ($2 == "OPTIONS")} in_opts && prev ~ /^\.TP/ {print} {prev=$0}' \
               "$page" | sed 's/\\-/-/g' | grep -oE -- '--[a-z-]+' | sort -u)
helped=$("$bin" --help | grep -oE '^ +--[a-z-]+' | tr -d ' ' | sort -u)
if [[ -z $helped || -z $documented ]]; then
  echo "no options found (help: '$helped', page: '$documented')"; exit 1
fi
if [[ $documented != "$helped" ]]; then
  echo "the page's options and --help's differ:"
  diff <(echo "$documented") <(echo "$helped") | sed 's/^</  page only:/; s/^>/  help only:/' | grep only
  exit 1
fi
echo "ok: $(echo "$helped" | wc -l) options documented, no warnings"
