#!/usr/bin/env bash
# Runs one program on an Xvfb and a Wine session of its own: cmake/run_test_program.cmake runs the
# window tests that move the pointer or need their windows to stay in front through it, so that
# they can run beside each other and beside the programs of the shared session. The session lives
# in a slot of the build folder (scripts/lib/common.sh); the slot's Xvfb, wineserver and Wine
# processes end with this script, also when it is interrupted or killed.
#
#   QUORL_BUILD_DIR=<build folder> bash scripts/private_session.sh <program> [arguments]
#
# QUORL_XVFB names the X server to start instead of Xvfb.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

(($#)) || quorl_die "usage: private_session.sh <program> [arguments]"
quorl_wine_env
quorl_take_slot
quorl_guard_slot

program=""
finish() {
  local status=$?
  if [[ -n "$program" ]]; then kill "$program" 2>/dev/null || true; fi
  quorl_release_slot
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

quorl_slot_run quorl_start_xvfb
echo "$QUORL_XVFB_PID" >"$QUORL_SLOT/xvfb.pid"
quorl_prepare_slot "$QUORL_SLOT"
quorl_slot_run quorl_start_wineserver

# The program runs in the background so that a signal reaches the traps while it runs.
quorl_slot_run "$@" &
program=$!
status=0
wait "$program" || status=$?
program=""
exit "$status"
