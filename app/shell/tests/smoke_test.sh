#!/usr/bin/env bash
# Starts the desktop program under a private Xvfb display and checks what a
# user would see: the page loads and paints with its icon, a command is
# answered through the bridge (a scrub of a text that ends in half a
# surrogate pair, too), the global shortcut reaches the page as "hotkey-triggered",
# closing the window wipes the session and the program exits with 0.
# Usage: smoke_test.sh APP CLOSER SCREENSHOT.png
set -euo pipefail
app=$1 closer=$2 shot=$3

work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT

# An empty data folder: a first start.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

display=
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb ":$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

log=$work/app.log
QUORVEL_SHELL_PROBE=1 "$app" 2>"$log" &
app_pid=$!

wait_for() {  # wait_for TEXT SECONDS
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    grep -q -- "$1" "$log" && return 0
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended early"; cat "$log"; exit 1; }
    sleep 0.1
  done
  echo "timed out waiting for: $1"; cat "$log"; exit 1
}

wait_for "probe: page loaded" 60
wait_for "probe: painted" 30
wait_for "probe: command answered" 30
wait_for "probe: unknown command refused" 30
wait_for "probe: csp enforced" 5
wait_for "probe: icon loaded" 10
wait_for "probe: ocr languages listed" 30
wait_for "probe: events hooked" 30
wait_for "probe: session scrubbed" 60
wait_for "probe: page content shown" 30
# The first start's screen (the setup wizard, once it has faded in).
sleep 3
import -window root "$shot"

# The default shortcut of a first start.
sleep 0.5
xdotool key --clearmodifiers ctrl+shift+k
wait_for "probe: event hotkey-triggered" 10

"$closer" "Quorvel — Offline AI"
wait_for "probe: emitted vault-cleared" 10
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$log"; exit 1; }
[ "$(grep -c 'probe: emitted vault-cleared' "$log")" -eq 1 ] || { echo "expected exactly one wipe event"; cat "$log"; exit 1; }
# A first start that saved nothing leaves nothing behind: no caches, no
# storage, no recent-files list.
sleep 0.5
left=$(find "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$HOME" -mindepth 1 2>/dev/null | grep -v "^$XDG_RUNTIME_DIR" || true)
[ -z "$left" ] || { echo "files written by the program:"; echo "$left"; exit 1; }
grep "probe:" "$log"
echo "smoke test passed"
