#!/bin/sh
# Runs the page's link ("$@") and fails it when the optimiser found a name of the ASYNCIFY list
# that matches no function: a function or class renamed, whose waits would otherwise abort the
# page only when they are reached.
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
"$@" 2>"$log"
status=$?
cat "$log" >&2
if grep -q "Asyncify addlist contained a non-matching pattern" "$log"; then
  echo "link_checked: a name in the ASYNCIFY list (platform/backends/web/CMakeLists.txt)" \
       "matches no function: renamed?" >&2
  exit 1
fi
exit $status
