#!/bin/sh
# check_page.sh PAGE PROGRAM help|usage
# Checks that a manual page says what its program says of itself: with `help`, every option, environment
# variable and exit status that `PROGRAM --help` lists; with `usage` (the front-end, which has no
# options), the status of a bad command line. Then, when groff is there, that the page formats without
# a warning, and when man is there, that `man -l` shows it.
set -eu
page=$1 program=$2 kind=$3
failed=0
# The page's text with the font changes and escaped hyphens taken out.
text=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$page")
fail() {
  echo "$page: $*" >&2
  failed=1
}

if [ "$kind" = help ]; then
  help=$("$program" --help)
  for option in $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*=\{0,1\}' | sort -u); do
    printf '%s\n' "$text" | grep -q -- "$option" || fail "option $option of --help is not described"
  done
  for variable in $(printf '%s\n' "$help" | grep -o '^ *[A-Z][A-Z0-9_]*=' | tr -d ' =' | sort -u); do
    printf '%s\n' "$text" | grep -q "^\.B $variable\$" || fail "environment variable $variable is not described"
  done
  # The exit statuses: the lines after "Exit status:" that start with a number.
  for status in $(printf '%s\n' "$help" | sed -n '/^Exit status:/,$p' | grep -o '^ *[0-9][0-9]*' | tr -d ' '); do
    printf '%s\n' "$text" | grep -q "^\.B $status\$" || fail "exit status $status is not described"
  done
else
  status=0
  "$program" >/dev/null 2>&1 || status=$?
  printf '%s\n' "$text" | grep -q "^\.B $status\$" || fail "the usage error's status $status is not described"
fi

if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
fi
if command -v man >/dev/null 2>&1; then
  shown=$(MANWIDTH=80 man -P cat -l "$page" 2>&1) || fail "man -l fails: $shown"
  printf '%s\n' "$shown" | grep -q "^NAME" || fail "man -l shows no NAME section"
fi
exit $failed
