#!/usr/bin/env bash
# Builds the index engine's fuzz program natively with the host's g++ and the address and
# undefined-behaviour sanitizers, and runs it:
#
#     scripts/fuzz_native.sh INPUT [index_engine_fuzz arguments...]
#     scripts/fuzz_native.sh build
#
# INPUT is records, runs, snapshot, pinyin or notify; the arguments are the program's own (--seed,
# --rounds, --seconds, --round, --seed-file). The byte-level readers are the engine's own sources:
# the master file table reader compiles against the stand-in headers in
# tests/index/engine/fuzz/native, and the snapshot and side-file checks and the directory-change
# record reader include no Windows header (natively the notify input only reads the records; the
# Windows program also applies them to a folder index).
# The snapshot and side-file checks read UTF-16 fields in place, so their program is built with
# 16-bit wchar_t (and uses no wide library call); the master file table program keeps the host's.
#
# The snapshot input needs a written snapshot, which only the Windows program can make: unless
# --seed-file is given, it is made once with the cross-built index_engine_fuzz.exe under Wine
# (QUORL_BUILD_DIR, default build/) and kept as build-native/snapshot.seed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

out="${QUORL_NATIVE_BUILD_DIR:-$QUORL_REPO/build-native}"
mkdir -p "$out"
cxx="${CXX:-g++}"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
  -Wall -Wextra -I"$QUORL_REPO" -I"$QUORL_REPO/tests/index/engine/fuzz/native")
fuzz="$QUORL_REPO/tests/index/engine/fuzz"
engine="$QUORL_REPO/index/engine"

# Rebuilds a program when any of its sources or the headers they include changed.
build_program() { # name extra-flags sources...
  local name=$1 extra=$2
  shift 2
  local target="$out/$name"
  if [[ -x "$target" && -f "$target.d" ]] &&
     ! find "$@" $(sed -e 's/^[^:]*://' -e 's/\\$//' "$target.d") -newer "$target" 2>/dev/null | grep -q .; then
    return 0
  fi
  quorl_log "building $target"
  # shellcheck disable=SC2086
  "$cxx" "${flags[@]}" $extra -MD -MF "$target.d.tmp" "$@" -o "$target" 2>&1 | sed 's/^/  /' >&2
  [[ ${PIPESTATUS[0]} -eq 0 ]] || quorl_die "the native build of $name failed"
  cat "$target".d.tmp > "$target.d" 2>/dev/null || true
  rm -f "$target".d.tmp
}

build_all() {
  build_program index_engine_fuzz_mft "" \
    "$fuzz/fuzz_main.cpp" "$fuzz/fuzz_mft.cpp" "$fuzz/fuzz_notify.cpp" "$fuzz/native/native_windows.cpp" \
    "$QUORL_REPO/tests/index/engine/mft_record_builder.cpp" \
    "$QUORL_REPO/tests/index/engine/notify_buffer_builder.cpp" \
    "$QUORL_REPO/tests/index/engine/notify_mutation.cpp" \
    "$engine/mft_scan.cpp" "$engine/mft_record.cpp" "$engine/mft_runs.cpp" "$engine/notify_records.cpp"
  build_program index_engine_fuzz_tables "-fshort-wchar" \
    "$fuzz/fuzz_main.cpp" "$fuzz/fuzz_snapshot.cpp" "$fuzz/fuzz_pinyin.cpp" \
    "$engine/snapshot_checks.cpp" "$engine/hierarchy_tables.cpp" "$engine/pinyin_side_parse.cpp"
}

snapshot_seed() {
  local seed="$out/snapshot.seed"
  [[ -s "$seed" ]] && return 0
  local exe="$QUORL_BUILD/tests/index/engine/index_engine_fuzz.exe"
  [[ -f "$exe" ]] || quorl_die "no snapshot seed: build index_engine_fuzz in $QUORL_BUILD, or give --seed-file"
  quorl_wine_env
  trap quorl_stop_all EXIT
  # The session's start makes a window, so it needs a display even though the program shows none.
  quorl_start_xvfb
  quorl_prepare_prefix
  quorl_start_wineserver
  wine "$exe" snapshot --save-seed "$(winepath -w "$seed")" >&2 || quorl_die "the snapshot seed was not written"
  quorl_stop_all
  trap - EXIT
}

[[ $# -ge 1 ]] || quorl_die "usage: fuzz_native.sh INPUT|build [arguments...]"
input=$1
shift
build_all
case "$input" in
  build) exit 0 ;;
  records|runs|notify) exec "$out/index_engine_fuzz_mft" "$input" "$@" ;;
  pinyin) exec "$out/index_engine_fuzz_tables" "$input" "$@" ;;
  snapshot)
    if [[ " $* " != *" --seed-file "* ]]; then
      snapshot_seed
      set -- --seed-file "$out/snapshot.seed" "$@"
    fi
    exec "$out/index_engine_fuzz_tables" snapshot "$@" ;;
  *) quorl_die "unknown input $input (records, runs, snapshot, pinyin or notify)" ;;
esac
