#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a virtual X screen of its own (Xvfb, 1280x800, or the
# size RUVO_TEST_SCREEN names, e.g. 1280x720) with a
# window manager (openbox) that frames its windows with title bars, moves
# the focus and places what asks it to, as on a user's desktop. The command
# runs with QT_QPA_PLATFORM=xcb and RUVO_TEST_WINDOW_MANAGER=openbox.
#   under_window_manager.sh COMMAND [ARG...]
# Exits 77 (what CTest counts as skipped) when xvfb-run, openbox or xprop is
# missing; scripts/deps.sh installs them.
set -euo pipefail
for tool in xvfb-run openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/deps.sh installs it)"
    exit 77
  fi
done
wm_home=$(mktemp -d "${RUVO_TEST_TMP_ROOT:-${TMPDIR:-/tmp}}/openbox.XXXXXX")
trap 'rm -rf "$wm_home"' EXIT
export QT_QPA_PLATFORM=xcb RUVO_TEST_WINDOW_MANAGER=openbox RUVO_WM_HOME=$wm_home
xvfb-run -a -s "-screen 0 ${RUVO_TEST_SCREEN:-1280x800}x24" bash -c '
  HOME=$RUVO_WM_HOME XDG_CONFIG_HOME=$RUVO_WM_HOME XDG_CACHE_HOME=$RUVO_WM_HOME openbox --sm-disable \
    > "$RUVO_WM_HOME/openbox.log" 2>&1 &
  wm=$!
  # Ready once it has announced itself on the root window.
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$wm" 2>/dev/null || { echo "openbox did not start:" >&2; cat "$RUVO_WM_HOME/openbox.log" >&2; exit 1; }
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit "$status"
' under_window_manager "$@"
