#!/usr/bin/env bash
# Checks the private sessions of the test runner (cmake/run_test_program.cmake with
# scripts/private_session.sh): two window programs started at once through it each get a display
# and a Wine session of their own and find only their own window, their slots give nothing back to
# the prepared prefix and leave nothing running, making a slot gives no file of the shared session a
# second name, and a program whose Xvfb or Wine session cannot start fails soon with a message that
# names what did not start and why. It runs in the shared session of the test script.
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

# Making a slot never gives a file that the shared session's programs write a second name, not even
# for a moment: a copy command that runs while it is made (here, after each of its copy commands)
# finds every file of the users' folders and of Wine's temporary folder with one name only.
fixture="$work/fixture-build"
prefix="$fixture/wineprefix"
mkdir -p "$prefix/drive_c/users/tester/AppData/Local/Temp" "$prefix/drive_c/windows/system32" \
  "$prefix/drive_c/windows/temp" "$prefix/dosdevices" "$fixture/winehome" "$work/shims"
for file in system.reg user.reg userdef.reg drive_c/windows/win.ini drive_c/windows/system32/kernel32.dll \
  drive_c/users/tester/AppData/Local/Temp/made-by-a-test.txt drive_c/windows/temp/wine-temp.txt; do
  echo "$file" >"$prefix/$file"
done
ln -s ../drive_c "$prefix/dosdevices/c:"
echo fixture-stamp >"$prefix/.quorl-prefix"
for tool in cp tar; do
  printf '#!/bin/sh
"%s" "$@"
status=$?
find "%s/drive_c/users" "%s/drive_c/windows/temp" -type f -links +1 >>"%s/linked"
exit $status
' \
    "$(command -v "$tool")" "$prefix" "$prefix" "$work" >"$work/shims/$tool"
  chmod +x "$work/shims/$tool"
done
: >"$work/linked"
status=0
PATH="$work/shims:$PATH" QUORL_BUILD_DIR="$fixture" bash -c 'source "$1/scripts/lib/common.sh" && quorl_prepare_slot "$2"' \
  slot "$source" "$work/fixture-slot" >"$work/fixture.out" 2>&1 || status=$?
((status == 0)) || fail "the fixture slot could not be made ($status): $(cat "$work/fixture.out")"
[[ ! -s "$work/linked" ]] || fail "making a slot gave these files a second name: $(sort -u "$work/linked" | tr '\n' ' ')"
slot_prefix="$work/fixture-slot/prefix"
[[ "$(stat -c %h "$prefix/drive_c/windows/system32/kernel32.dll")" == 2 ]] ||
  fail "the slot does not share the prepared prefix's unwritten files"
[[ "$(cat "$slot_prefix/drive_c/users/tester/AppData/Local/Temp/made-by-a-test.txt" 2>/dev/null)" == "" ]] ||
  fail "the slot copied the shared session's temporary files"
[[ "$(cat "$slot_prefix/user.reg" 2>/dev/null)" == user.reg && "$(stat -c %h "$prefix/user.reg")" == 1 ]] ||
  fail "the slot's registry is not a copy of its own"
[[ "$(cat "$slot_prefix/.quorl-prefix" 2>/dev/null)" == fixture-stamp && -L "$slot_prefix/dosdevices/c:" ]] ||
  fail "the fixture slot is incomplete: $(cd "$slot_prefix" && find . | sort | tr '\n' ' ')"

# A runner whose Xvfb or Wine session cannot start fails soon, and its message names what did not
# start and why.
printf '#!/bin/sh\necho "cannot open the screen" >&2\nexit 7\n' >"$work/broken-xvfb"
mkdir -p "$work/failing-wine" "$work/hanging-wine"
printf '#!/bin/sh\necho "the session cannot begin" >&2\nexit 3\n' >"$work/failing-wine/wine"
printf '#!/bin/sh\nexec sleep 600\n' >"$work/hanging-wine/wine"
chmod +x "$work/broken-xvfb" "$work/failing-wine/wine" "$work/hanging-wine/wine"
cases=(
  "missing|QUORL_XVFB=$work/no-such-xvfb|Xvfb did not start: $work/no-such-xvfb is not an installed program"
  "failing|QUORL_XVFB=$work/broken-xvfb|Xvfb did not start: $work/broken-xvfb exited with status 7 before it reported a display: cannot open the screen"
  "failing-wine|PATH=$work/failing-wine:$PATH|the Wine desktop did not start: ended with status 3 (WINEPREFIX $build/wineslots/"
  "hanging-wine|PATH=$work/hanging-wine:$PATH QUORL_SESSION_START_LIMIT=3|wine did not start: did not end within 3 s"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name settings message <<<"$row"
  status=0
  (
    for setting in $settings; do export "${setting?}"; done
    run_private 60 x y "$work"
  ) >"$work/$name.out" 2>&1 || status=$?
  if ((status == 124)); then fail "$name: the runner had not returned after 60 s"; continue; fi
  ((status != 0)) || fail "$name: the runner passed"
  grep -qF "$message" "$work/$name.out" || fail "$name: no '$message' in: $(cat "$work/$name.out")"
  if grep -qx stopped "$work/$name.out"; then fail "$name: what the runner tells its guard reached its output"; fi
done
grep -qF "the session cannot begin" "$work/failing-wine.out" ||
  fail "failing-wine: what Wine printed is not in: $(cat "$work/failing-wine.out")"

((failures == 0)) || exit 1
echo "private_session_check: all checks passed"
