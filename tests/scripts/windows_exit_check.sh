#!/usr/bin/env bash
# Checks the relay that every test program runs through under Wine (tests/support/windows_exit_main.cpp):
# it ends with the exit code of the program's Windows process, with and without --outliving, and a
# program that cannot start, or none, gives 2 and says why; what the program starts outlives the
# relay, and the program itself ends with a relay that is killed unless it runs --outliving. It runs
# in the shared session of the test script.
#
# The test runner (cmake/run_test_program.cmake) starts a program once more only when the emulator
# ended before the relay started.
#
#   windows_exit_check.sh <emulator> <quorl_windows_exit.exe> <quorl_relay_probe.exe> <cmake> <runner script>
set -euo pipefail
emulator="$1" relay="$2" probe="$3" cmake_command="$4" runner="$5"

failures=0
fail() { echo "windows_exit_check: FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# expect <exit code> <text the standard error must hold, or ""> <relay arguments...>
# As the test runner does, a start that the emulator ended before the relay ran (Wine on a loaded
# machine has ended with 1 at once) is made once more; the relay's start file tells the two apart.
expect() {
  local want="$1" said="$2"
  shift 2
  local status=0 attempt
  for attempt in 1 2; do
    rm -f "$work/relay.started"
    status=0
    QUORL_RELAY_STARTED="Z:${work//\//\\}\\relay.started" \
      "$emulator" "$relay" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
    if [[ $status -eq 0 || -e "$work/relay.started" || $attempt -eq 2 ]]; then break; fi
    echo "windows_exit_check: the emulator ended with $status before the relay started; starting it once more" >&2
  done
  [[ $status -eq $want ]] || fail "$*: ended with $status, expected $want ($(tr -d '\r' <"$work/err" | head -n3))"
  if [[ -n "$said" ]] && ! grep -qF "$said" "$work/err"; then fail "$*: standard error does not say \"$said\""; fi
  return 0
}

expect 0 "" cmd.exe /c exit 0
[[ -e "$work/relay.started" ]] || fail "the relay left no start file, which tells a start that never reached it"
expect 5 "" cmd.exe /c exit 5
expect 7 "" --outliving cmd.exe /c exit 7
# The program's own output reaches the relay's standard output.
expect 0 "" cmd.exe /c echo relayed-line
tr -d '\r' <"$work/out" | grep -qx "relayed-line" || fail "the program's output did not come through"
expect 2 "usage:" 
expect 2 "the program did not start" no-such-program-here.exe
expect 2 "the program did not start" --outliving no-such-program-here.exe

# probe <mode> <name>: the probe's status; what it said goes to $work/probe.
probe() {
  local status=0
  "$emulator" "$probe" "$1" "$2" </dev/null >"$work/probe" 2>&1 || status=$?
  return "$status"
}

# What the program starts breaks away from the relay's job and lives on after the relay ended.
name="child-$$"
expect 0 "" "$probe" spawn "$name"
probe release "$name" || fail "the program's child did not outlive the relay: $(tr -d '\r' <"$work/probe")"

# A killed relay takes the program with it; with --outliving the program stays.
for row in "plain|gone" "--outliving|alive"; do
  IFS='|' read -r mode want <<<"$row"
  name="killed-${mode#--}-$$"
  options=()
  [[ "$mode" == plain ]] || options=("$mode")
  "$emulator" "$relay" "${options[@]}" "$probe" hold "$name" </dev/null >"$work/held" 2>&1 &
  relay_pid=$!
  if ! probe wait-held "$name"; then
    fail "$mode: the program never held: $(tr -d '\r' <"$work/held")"
    kill -KILL "$relay_pid" 2>/dev/null || true
    continue
  fi
  kill -KILL "$relay_pid"
  wait "$relay_pid" 2>/dev/null || true
  if [[ "$want" == gone ]]; then
    probe wait-gone "$name" || fail "$mode: the program outlived the killed relay"
  else
    probe release "$name" || fail "$mode: the program ended with the killed relay"
  fi
done

# through_runner <emulator>: the test runner on the probe, which the framework argument that the runner adds makes
# end at once with its usage (2).
through_runner() {
  local status=0
  "$cmake_command" -DPROGRAM="$probe" "-DEMULATOR=$1" -DRELAY="$relay" "-DPROGRAM_ARGS=wait-gone;none-$$" \
    -P "$runner" >"$work/runner" 2>&1 || status=$?
  return "$status"
}
again="before the relay started; starting it once more"
if through_runner /bin/false; then fail "the runner passed an emulator that failed"; fi
[[ "$(grep -c "$again" "$work/runner")" == 1 ]] ||
  fail "an emulator that failed before the relay was not started exactly once more: $(cat "$work/runner")"
if through_runner "$emulator"; then fail "the runner passed a program without its completion line"; fi
if grep -q "$again" "$work/runner"; then fail "a program that the relay started was started again"; fi
grep -q "ended with 2" "$work/runner" || fail "the runner did not give the program's own code: $(cat "$work/runner")"
[[ ! -e "$probe.started" ]] || fail "the runner left the relay's start file behind"

if ((failures)); then
  echo "windows_exit_check: $failures failure(s)" >&2
  exit 1
fi
echo "windows_exit_check: all checks passed"
