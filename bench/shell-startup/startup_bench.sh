#!/usr/bin/env bash
# Start-up time of the desktop program to its first painted page, under
# Xvfb: RUNS starts (default 5), each in a fresh data folder; prints each
# time and the median.
# Usage: bench/shell-startup/startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
app=$build/bin/quorvel-app
[ -x "$app" ] || { echo "build the desktop program first ($app)"; exit 1; }
work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
display=
for n in $(seq 161 200); do [ -e "/tmp/.X11-unix/X$n" ] || { display=$n; break; }; done
Xvfb ":$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display" NO_AT_BRIDGE=1
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
times=()
for i in $(seq "$runs"); do
  home=$work/run$i
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home/d XDG_CACHE_HOME=$home/c XDG_CONFIG_HOME=$home/cfg QUORVEL_SHELL_PROBE=1 \
    "$app" 2>"$home/log" &
  pid=$!
  for _ in $(seq 300); do grep -q "probe: painted" "$home/log" && break; sleep 0.05; done
  ms=$(sed -n 's/^probe: painted (\([0-9]*\) ms)$/\1/p' "$home/log")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  [ -n "$ms" ] || { echo "run $i: no painted page"; cat "$home/log"; exit 1; }
  echo "run $i: first painted page after $ms ms"
  times+=("$ms")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "start-up to first painted page: median $median ms over $runs runs"
