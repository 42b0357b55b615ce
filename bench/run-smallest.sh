#!/usr/bin/env bash
# Runs one benchmark program once in its smallest setting, the test of each
# bench: run-smallest.sh WORK PROGRAM [ARGUMENT...]. WORK is made fresh (gone
# first, its parent made) and removed after the run; KX_BENCH_SMALLEST shrinks
# what the bench does, and a zero minimum time keeps the benchmark library to
# one pass of each case.
set -uo pipefail
work=$1
shift
rm -rf "$work"
mkdir -p "$(dirname "$work")"
KX_BENCH_SMALLEST=1 "$@" --benchmark_min_time=0
status=$?
rm -rf "$work"
exit $status
