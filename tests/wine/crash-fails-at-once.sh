#!/bin/sh
# A program that crashes under the tests' Wine environment ends within
# seconds with a failing status: no debugger starts and waits.
#   crash-fails-at-once.sh PROGRAM.exe
set -u
started=$(date +%s)
timeout 60 "$(dirname "$0")/wine-run.sh" "$1" >/dev/null 2>&1
status=$?
took=$(($(date +%s) - started))
echo "exit status $status after $took s"
[ $status -ne 0 ] && [ $status -ne 124 ] && [ $took -lt 30 ]
