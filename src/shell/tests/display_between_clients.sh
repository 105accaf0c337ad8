#!/usr/bin/env bash
# Run under scripts/with-xvfb. The display takes every client, also while
# others come and go: an X server that resets when its last client leaves
# refuses connections for the moment of the reset, and a window started then
# ends at once with "cannot open the display" (a check polling the display
# with short-lived clients, as the start screen check does, would then wait
# in vain for a window).
set -u
churn() { for _ in $(seq 1 300); do xwininfo -root >/dev/null 2>&1; done; }
churn &
first=$!
churn &
second=$!
refused=0
for _ in $(seq 1 200); do xdpyinfo >/dev/null 2>&1 || refused=$((refused + 1)); done
wait "$first" "$second"
if [ "$refused" -gt 0 ]; then
  echo "$refused of 200 connections to $DISPLAY were refused while other clients came and went"
  exit 1
fi
echo "200 connections to $DISPLAY while other clients came and went, none refused"
