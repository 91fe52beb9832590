#!/usr/bin/env bash
# Checks the private sessions of the test runner (cmake/run_test_program.cmake with
# scripts/private_session.sh): two window programs started at once through it each get a display
# and a Wine session of their own and find only their own window, their slots give nothing back to
# the prepared prefix and leave nothing running, and a program whose Xvfb cannot start fails at once
# with a message that names Xvfb and the reason. It runs in the shared session of the test script.
#
#   private_session_check.sh <cmake> <source folder> <build folder> <emulator> <quorl_session_probe.exe>
set -euo pipefail
cmake_command="$1" source="$2" build="$3" emulator="$4" probe="$5"

failures=0
fail() { echo "private_session_check: FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The runner, as ctest calls it for a program that runs in a private session.
run_private() { # [timeout seconds] own-title other-title folder
  local limit=()
  if (($# == 4)); then limit=(timeout "$1"); shift; fi
  "${limit[@]}" "$cmake_command" -DPROGRAM="$probe" "-DEMULATOR=$emulator" \
    -DSESSION="$source/scripts/private_session.sh" -DBUILD_DIR="$build" "-DPROGRAM_ARGS=$1;$2;Z:$3" \
    -P "$source/cmake/run_test_program.cmake"
}

report_of() { tr -d '\r' <"$1" | grep '^session_probe: ' || true; }

# Two probes in the shared session find each other's window: the probe can tell the cases apart.
shared="$work/shared"
mkdir -p "$shared"
"$emulator" "$probe" "shared-a-$$" "shared-b-$$" "Z:$shared" >"$shared/a.out" 2>&1 &
a=$!
"$emulator" "$probe" "shared-b-$$" "shared-a-$$" "Z:$shared" >"$shared/b.out" 2>&1 &
b=$!
wait "$a" || fail "the first probe in the shared session ended with $?: $(cat "$shared/a.out")"
wait "$b" || fail "the second probe in the shared session ended with $?: $(cat "$shared/b.out")"
for side in a b; do
  [[ "$(report_of "$shared/$side.out")" == "session_probe: display=$DISPLAY own=found other=found" ]] ||
    fail "probe $side in the shared session reported '$(report_of "$shared/$side.out")'"
done

# Two probes started at once through the runner each see their own window only, on a display of their own.
private="$work/private"
mkdir -p "$private"
run_private "private-a-$$" "private-b-$$" "$private" >"$private/a.out" 2>&1 &
a=$!
run_private "private-b-$$" "private-a-$$" "$private" >"$private/b.out" 2>&1 &
b=$!
wait "$a" || fail "the first private probe ended with $?: $(cat "$private/a.out")"
wait "$b" || fail "the second private probe ended with $?: $(cat "$private/b.out")"
displays=()
for side in a b; do
  report="$(report_of "$private/$side.out")"
  [[ "$report" =~ ^session_probe:\ display=(:[0-9]+)\ own=found\ other=absent$ ]] ||
    { fail "private probe $side reported '$report': $(cat "$private/$side.out")"; continue; }
  displays+=("${BASH_REMATCH[1]}")
done
if ((${#displays[@]} == 2)); then
  [[ "${displays[0]}" != "${displays[1]}" ]] || fail "both private probes ran on display ${displays[0]}"
  for display in "${displays[@]}"; do
    [[ "$display" != "$DISPLAY" ]] || fail "a private probe ran on the shared display $DISPLAY"
    # Xvfb removes its lock file when it ends, and the runner waits for that before it returns.
    [[ ! -e "/tmp/.X${display#:}-lock" ]] || fail "the Xvfb of display $display still runs after its runner returned"
  done
fi

# A slot's hard links to the prepared prefix are never written through: Wine replaces the files it
# saves, and the slot holds copies of the rest that it writes.
for stamp in "$build"/wineslots/*/prefix/.quorl-prefix; do
  [[ -f "$stamp" ]] || continue
  written="$(find "$(dirname "$stamp")" -type f -links +1 -newer "$stamp" -print)"
  [[ -z "$written" ]] || fail "files shared with the prepared prefix were written in a slot: $written"
done

# A runner whose Xvfb cannot start fails at once, and its message names Xvfb and the reason.
printf '#!/bin/sh\necho "cannot open the screen" >&2\nexit 7\n' >"$work/broken-xvfb"
chmod +x "$work/broken-xvfb"
cases=(
  "missing|$work/no-such-xvfb|Xvfb did not start: $work/no-such-xvfb is not an installed program"
  "failing|$work/broken-xvfb|Xvfb did not start: $work/broken-xvfb exited with status 7 before it reported a display: cannot open the screen"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name xvfb message <<<"$row"
  status=0
  QUORL_XVFB="$xvfb" run_private 60 x y "$work" >"$work/$name.out" 2>&1 || status=$?
  if ((status == 124)); then fail "$name: the runner had not returned after 60 s"; continue; fi
  ((status != 0)) || fail "$name: the runner passed"
  grep -qF "$message" "$work/$name.out" || fail "$name: no '$message' in: $(cat "$work/$name.out")"
done

((failures == 0)) || exit 1
echo "private_session_check: all checks passed"
