#!/usr/bin/env bash
# Runs a command on a private Xvfb display that is started here and stopped afterwards.
# Xvfb picks a free display number itself (-displayfd), so parallel runs never collide.
set -euo pipefail

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!

for _ in $(seq 1 200); do
  if grep -q '[0-9]' "$work/display" 2>/dev/null; then break; fi
  if ! kill -0 "$xvfb" 2>/dev/null; then cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; fi
  sleep 0.05
done
grep -q '[0-9]' "$work/display" || { echo "Xvfb gave no display number" >&2; exit 1; }

export DISPLAY=":$(tr -dc '0-9' < "$work/display")"
# No accessibility bus here; without this GTK waits for one.
export NO_AT_BRIDGE=1

# SONALTO_TEST_WINDOW_MANAGER=openbox runs the tests under a real window manager (focus, frames,
# the close button's request), as a desktop has one.
if [ "${SONALTO_TEST_WINDOW_MANAGER:-}" = openbox ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  trap 'kill "$wm" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

"$@"
