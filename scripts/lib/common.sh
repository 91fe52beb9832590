# Shared by the setup, test and run scripts: packages, build, Wine prefix, Xvfb and wineserver.
# Source it; it defines functions only.

QUORL_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
QUORL_BUILD="${QUORL_BUILD_DIR:-$QUORL_REPO/build}"

quorl_log() { echo "[quorl] $*" >&2; }
quorl_die() { echo "[quorl] error: $*" >&2; exit 1; }

quorl_as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    quorl_die "need root to run: $*"; fi
}

# Installs the Debian packages the build and the tests need, when any is missing.
quorl_install_packages() {
  local wanted=(cmake ninja-build ccache g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 mingw-w64-tools mingw-w64-x86-64-dev wine wine64 xvfb xauth
    fonts-noto-cjk fonts-dejavu-core googletest npm unzip libarchive-tools opencc python3 ntfs-3g unicode-data bzip2)
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # npm may come with Node.js from elsewhere; any working npm will do.
  if command -v npm >/dev/null; then
    local keep=(); for p in "${missing[@]}"; do [[ $p == npm ]] || keep+=("$p"); done; missing=("${keep[@]}")
  fi
  if ((${#missing[@]})); then
    quorl_log "installing: ${missing[*]}"
    quorl_as_root apt-get update -qq >/dev/null || quorl_die "apt-get update failed"
    DEBIAN_FRONTEND=noninteractive quorl_as_root apt-get install -y -qq "${missing[@]}" >/dev/null ||
      quorl_die "apt-get install failed for: ${missing[*]}"
  fi
}

quorl_fetch_deps() { bash "$QUORL_REPO/scripts/fetch-deps.sh" || quorl_die "dependencies could not be fetched"; }

quorl_build() {
  cmake -S "$QUORL_REPO" -B "$QUORL_BUILD" -G Ninja "$@" >/dev/null || quorl_die "cmake configuration failed"
  cmake --build "$QUORL_BUILD" -j "$(nproc)" || quorl_die "build failed"
}

# --- Wine ---------------------------------------------------------------------------------

quorl_wine_env() {
  export WINEPREFIX="$QUORL_BUILD/wineprefix"
  export WINEARCH=win64
  export WINEDEBUG="${QUORL_WINEDEBUG:--all}"
  # No desktop menu entries, no Mono or Gecko install prompts.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  # The prefix's Desktop, Documents and trash live under HOME, so keep them inside the build.
  export HOME="$QUORL_BUILD/winehome"
  mkdir -p "$HOME"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
}

QUORL_XVFB_PID=""
QUORL_WINESERVER_STARTED=""

# Starts Xvfb ($QUORL_XVFB, or Xvfb from PATH) on a display number it picks itself and exports
# DISPLAY. Xvfb writes the number to the pipe once it accepts clients; when it ends before that, the
# pipe closes and the read returns at once, so a broken Xvfb fails here with its reason, never hangs.
quorl_start_xvfb() {
  local xvfb="${QUORL_XVFB:-Xvfb}" dir display="" reason status
  command -v "$xvfb" >/dev/null || quorl_die "Xvfb did not start: $xvfb is not an installed program"
  dir="$(mktemp -d)"
  mkfifo "$dir/display"
  "$xvfb" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" </dev/null >/dev/null 2>"$dir/log" &
  QUORL_XVFB_PID=$!
  local waited=0
  read -r -t 30 display <"$dir/display" || waited=$?
  if [[ ! "$display" =~ ^[0-9]+$ ]]; then
    # read ends with a status above 128 when its time ran out; otherwise Xvfb closed the pipe.
    if ((waited > 128)); then
      reason="$xvfb reported no display within 30 s"
      kill "$QUORL_XVFB_PID" 2>/dev/null || true
      wait "$QUORL_XVFB_PID" 2>/dev/null || true
    else
      status=0
      wait "$QUORL_XVFB_PID" 2>/dev/null || status=$?
      reason="$xvfb exited with status $status before it reported a display"
    fi
    QUORL_XVFB_PID=""
    if [[ -s "$dir/log" ]]; then reason+=": $(tail -n 3 "$dir/log" | tr '\n' ' ')"; fi
    rm -rf "$dir"
    quorl_die "Xvfb did not start: $reason"
  fi
  rm -rf "$dir"
  export DISPLAY=":$display"
  quorl_log "Xvfb on $DISPLAY (pid $QUORL_XVFB_PID)"
}

# Runs a Windows program that starts a session's desktop and services under Wine for at most
# QUORL_SESSION_START_LIMIT seconds (120 by default), its input on /dev/null and its output in a file,
# never a pipe, and fails the start with the program's status and the end of what Wine printed when
# it fails or does not end. Wine's server kills the Unix process of a program with SIGKILL when it is
# still there a second after the program ended, which on a loaded machine happens to programs that
# ended well; the build's relay (tests/support/windows_exit_main.cpp) reads the code from the Windows
# process instead, and leaves the program and the desktop and services it started running whatever
# happens to the relay (--outliving). Without a built relay the program runs directly.
# With --first the program runs without the relay and only its time is bounded: the first program of
# a new session starts while Wine starts the session itself, and through the relay that start failed
# now and then under load (the new process ended before it reported its start, error 1359). The
# program that follows it through the relay shows that the session works.
quorl_session_start_run() { # [--first] what program [arguments]
  local first=""
  if [[ "$1" == --first ]]; then first=1; shift; fi
  local what="$1" limit="${QUORL_SESSION_START_LIMIT:-120}" relay="$QUORL_BUILD/tests/support/quorl_windows_exit.exe"
  local log status=0 started=$SECONDS
  shift
  if [[ -z "$first" && -f "$relay" ]]; then set -- "$relay" --outliving "$@"; fi
  log="$(mktemp)"
  timeout --kill-after=10 "$limit" wine "$@" </dev/null >"$log" 2>&1 || status=$?
  if [[ -n "$first" ]] && ((SECONDS - started < limit)); then status=0; fi
  if ((status != 0)); then
    local reason="ended with status $status"
    ((SECONDS - started < limit)) || reason="did not end within $limit s"
    reason+=" (WINEPREFIX $WINEPREFIX)"
    if [[ -s "$log" ]]; then reason+=": $(tail -n 5 "$log" | tr '\n' ' ')"; fi
    rm -f "$log"
    quorl_die "$what: $reason"
  fi
  rm -f "$log"
}

quorl_start_wineserver() {
  # wineserver returns once the server it forked accepts clients (2: one already serves the prefix),
  # so the first program never starts a second server of its own beside it.
  local status=0
  setsid --wait wineserver -p </dev/null >/dev/null 2>&1 || status=$?
  ((status == 0 || status == 2)) || quorl_die "the wineserver of $WINEPREFIX did not start (status $status)"
  QUORL_WINESERVER_STARTED=1
  # The first program of a session starts Wine's own services (explorer, services, plugplay),
  # which inherit its standard handles. Start them here, away from the pipes of ctest and of CI,
  # so that they never hold them.
  quorl_session_start_run --first "wine did not start" wineboot
  # The first program that makes a window starts the session's desktop (explorer.exe /desktop) and
  # its RPC service, which then live until the session ends holding that program's standard
  # handles: a test program's pipe would stay open and ctest would count the whole session as its
  # run time. rundll32 makes a window and ends, so both start here, away from those pipes.
  quorl_session_start_run "the Wine desktop did not start" rundll32.exe user32.dll,MessageBeep
}

# Stops the Xvfb and the wineserver that this shell started.
quorl_stop_session() {
  if [[ -n "$QUORL_WINESERVER_STARTED" ]]; then
    # Bounded, so that a server that no longer answers cannot hold up the end of a run.
    timeout 60 wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 ||
      quorl_log "the wineserver of $WINEPREFIX had not ended 60 s after it was told to"
    QUORL_WINESERVER_STARTED=""
  fi
  if [[ -n "$QUORL_XVFB_PID" ]]; then
    kill "$QUORL_XVFB_PID" 2>/dev/null || true
    wait "$QUORL_XVFB_PID" 2>/dev/null || true
    QUORL_XVFB_PID=""
  fi
}

quorl_stop_all() {
  quorl_stop_session
  quorl_stop_slots
}

# Encodes a list of strings as a .reg hex(7) value (REG_MULTI_SZ, UTF-16LE).
quorl_reg_multi_sz() {
  local s out=""
  for s in "$@"; do out+="$s"$'\n'; done
  out+=$'\n'
  printf '%s' "$out" | tr '\n' '\0' | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' ' ' |
    sed 's/^ //; s/ $//; s/ /,/g'
}

# The registry of the test prefix. Xvfb runs no window manager, so Wine waits 2 s for one each time
# a window it manages (any captioned window, and any activated one) is hidden or destroyed; the main
# program and its window tests, the modal dialog tests (the file-conflict window's among them), the
# colour picker, shortcut help and toolbar customise window tests and the search menu tests (whose
# menus take the activation) show and close many such windows, so for them Wine places the windows
# itself. The tab drag and tear-off tests need it too: a managed window does not follow the pointer
# in the system's move loop without a window manager. Wine keys this setting by the program's file
# name, so the list names the test programs that hold those tests.
quorl_prefix_reg() {
  local latin="DejaVu Sans" cjk_link="NotoSansCJK-Regular.ttc,Noto Sans CJK SC"
  local link
  link="$(quorl_reg_multi_sz "$cjk_link")"
  cat <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Segoe UI"="$latin"
"Segoe UI Semibold"="$latin"
"Segoe UI Variable Text"="$latin"
"Segoe UI Variable Display"="$latin"
"Microsoft YaHei UI"="Noto Sans CJK SC"
"Microsoft YaHei"="Noto Sans CJK SC"
"Microsoft JhengHei UI"="Noto Sans CJK TC"
"Microsoft JhengHei"="Noto Sans CJK TC"
"Cascadia Mono"="DejaVu Sans Mono"
"Consolas"="DejaVu Sans Mono"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]
"$latin"=hex(7):$link
"Segoe UI"=hex(7):$link
"Tahoma"=hex(7):$link
"Microsoft Sans Serif"=hex(7):$link

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]
"winemenubuilder.exe"=""
REG
  # The programs for which Wine places the windows itself, as said above.
  local program
  for program in quorl app_window_tests app_window_part_shot_tests app_panes_window_ops_tests \
    ui_view_model_window_ops_tests app_panes_window_ops_tab_drag_tests app_panes_window_ops_tab_tear_off_tests \
    app_window_move_merge_tests \
    ui_popups_tests ui_popups_confirm_dialog_tests common_modal_loop_tests ui_popups_fluent_menu_search_tests \
    ui_popups_color_picker_tests ui_popups_conflict_window_tests; do
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s.exe\\X11 Driver]\n"Managed"="N"\n' "$program"
  done
}

# Creates the private prefix once per build folder (again when this set-up changes).
quorl_prepare_prefix() {
  local reg stamp want
  reg="$(quorl_prefix_reg)"
  want="$(printf '%s\n%s' "$reg" "$(wine --version 2>/dev/null)" | sha256sum | cut -d' ' -f1)"
  stamp="$WINEPREFIX/.quorl-prefix"
  if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then return 0; fi
  quorl_log "preparing the Wine prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || quorl_die "wineboot failed"
  wine winecfg /v win10 </dev/null >/dev/null 2>&1 || quorl_die "winecfg /v win10 failed"
  # Replaced, not written in place: the slots made from an earlier preparation hold hard links to it.
  printf '%s\n' "$reg" >"$WINEPREFIX/quorl-prefix.reg.new"
  mv -f "$WINEPREFIX/quorl-prefix.reg.new" "$WINEPREFIX/quorl-prefix.reg"
  wine regedit /S "$(winepath -w "$WINEPREFIX/quorl-prefix.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 ||
    quorl_die "registry set-up of the prefix failed"
  wineserver -w
  echo "$want" >"$stamp"
}

# --- Private sessions ---------------------------------------------------------------------------
# The window tests that move the pointer or need their windows to stay in front each run on an Xvfb
# and a Wine session of their own (scripts/private_session.sh): the cursor and the foreground window
# live in the wineserver, and a wineserver serves one prefix, so each such program takes a slot, a
# prefix made from the prepared one with a HOME of its own, under a lock for the length of its run.

QUORL_SLOTS="$QUORL_BUILD/wineslots"

# What Wine and the tests write in a prefix. A slot holds real copies of these and hard links to
# everything else; Wine saves a registry file by writing a new file and renaming it over the old one,
# so even the copies are never written through, but a link would then leave the slots sharing a file.
QUORL_SLOT_WRITTEN=(system.reg user.reg userdef.reg .update-timestamp drive_c/users drive_c/ProgramData
  drive_c/windows/temp drive_c/windows/win.ini drive_c/windows/system.ini)

# Hard-links the prepared prefix's files into a slot's, leaving out the stamp and the written paths
# and never linking a file inside them, not even for a moment: the programs of the shared session
# create their files there, and a second name on such a file is seen by them (a file with two names
# is refused by the diagnostics export, and a new name is a change that folder watches report).
quorl_link_prefix() { # source-folder target-folder path-in-prefix
  local source="$1" target="$2" relative="$3" entry name path written inside
  mkdir -p "$target"
  shopt -s dotglob nullglob
  for entry in "$source"/*; do
    name="${entry##*/}"
    path="${relative:+$relative/}$name"
    [[ "$path" != .quorl-prefix ]] || continue
    inside=""
    for written in "${QUORL_SLOT_WRITTEN[@]}"; do
      if [[ "$written" == "$path" ]]; then inside=written; break; fi
      if [[ "$written" == "$path/"* ]]; then inside=parent; fi
    done
    case "$inside" in
      written) ;;
      parent) quorl_link_prefix "$entry" "$target/$name" "$path" ;;
      *) cp -al "$entry" "$target/$name" ;;
    esac
  done
  shopt -u dotglob nullglob
}

# Makes the slot's prefix from the prepared one, again whenever the prepared one's stamp changed.
quorl_prepare_slot() { # slot-folder
  local slot="$1" source="$QUORL_BUILD/wineprefix" want path link
  want="$(cat "$source/.quorl-prefix" 2>/dev/null)" ||
    quorl_die "no prepared Wine prefix in $source: run the tests through scripts/test.sh"
  if [[ -f "$slot/prefix/.quorl-prefix" && "$(cat "$slot/prefix/.quorl-prefix")" == "$want" ]]; then return 0; fi
  quorl_log "making the Wine prefix of slot $slot"
  rm -rf "$slot/prefix" "$slot/home"
  mkdir -p "$slot/home"
  quorl_link_prefix "$source" "$slot/prefix" ""
  for path in "${QUORL_SLOT_WRITTEN[@]}"; do
    [[ -e "$source/$path" ]] || continue
    if [[ ! -d "$source/$path" ]]; then
      cp -a "$source/$path" "$slot/prefix/$path"
      continue
    fi
    mkdir -p "$slot/prefix/$path"
    # The programs of the shared session write and remove their temporary files and the program's
    # data folder here while a slot is made: those are not the slot's, and a file that goes away
    # during the copy must not fail it (tar's status 1 says only that some file changed).
    local status=0
    tar -C "$source/$path" --exclude='*/Temp/*' --exclude='*/AppData/Local/Quorl' \
      --ignore-failed-read --warning=no-file-changed --warning=no-file-removed -cf - . |
      tar -C "$slot/prefix/$path" -xf - || status=$?
    ((status <= 1)) || quorl_die "the Wine prefix of slot $slot could not be copied ($path)"
  done
  # The user's Desktop, Documents and the other shell folders link into HOME; the slot has its own.
  local home="$QUORL_BUILD/winehome" target
  while IFS= read -r -d '' link; do
    target="$(readlink "$link")"
    [[ "$target" == "$home" || "$target" == "$home/"* ]] || continue
    ln -sfn "$slot/home${target#"$home"}" "$link"
  done < <(find "$slot/prefix/drive_c/users" -maxdepth 2 -type l -print0)
  echo "$want" >"$slot/prefix/.quorl-prefix"
}

# Takes the first free slot, waiting for one when as many programs hold slots as there may be, and
# points the Wine environment at it. The lock stays held on QUORL_SLOT_LOCK_FD until this shell and
# the slot's guard (quorl_guard_slot) have both let go of it.
QUORL_SLOT=""
QUORL_SLOT_LOCK_FD=""
quorl_take_slot() {
  local count="${QUORL_SLOT_COUNT:-16}" n fd
  mkdir -p "$QUORL_SLOTS"
  for ((n = 0; n < count; n++)); do
    mkdir -p "$QUORL_SLOTS/$n"
    exec {fd}>"$QUORL_SLOTS/$n/lock"
    if flock -n "$fd"; then QUORL_SLOT="$QUORL_SLOTS/$n"; break; fi
    exec {fd}>&-
  done
  if [[ -z "$QUORL_SLOT" ]]; then
    n=$((RANDOM % count))
    exec {fd}>"$QUORL_SLOTS/$n/lock"
    flock "$fd"
    QUORL_SLOT="$QUORL_SLOTS/$n"
  fi
  QUORL_SLOT_LOCK_FD=$fd
  export WINEPREFIX="$QUORL_SLOT/prefix" HOME="$QUORL_SLOT/home"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
}

# Starts the slot's guard: a process outside this one's process tree that holds the slot's lock
# and reads the pipe on QUORL_SLOT_GUARD_FD. When this shell ends without saying that it stopped
# the slot's session itself (ctest kills a program that ran out of time with SIGKILL, its whole
# process tree at once), the pipe closes and the guard stops the Xvfb and the wineserver.
QUORL_SLOT_GUARD_FD=""
quorl_guard_slot() {
  rm -f "$QUORL_SLOT/guard"
  mkfifo "$QUORL_SLOT/guard"
  (setsid bash -c 'source "$1" && quorl_slot_guard "$2"' quorl-slot-guard "$QUORL_REPO/scripts/lib/common.sh" \
    "$QUORL_SLOT" <"$QUORL_SLOT/guard" >/dev/null 2>&1 &)
  exec {QUORL_SLOT_GUARD_FD}>"$QUORL_SLOT/guard"
}

quorl_slot_guard() { # slot-folder; the runner's pipe on standard input
  local said=""
  read -r said || true
  [[ "$said" == stopped ]] || quorl_stop_slot "$1"
}

# Runs a command without the slot's lock and guard pipe, so that nothing it leaves behind (Wine's
# services, the wineserver) holds the slot or keeps the guard from noticing the end of this shell.
quorl_slot_run() {
  "$@" {QUORL_SLOT_LOCK_FD}>&- {QUORL_SLOT_GUARD_FD}>&-
}

# Stops the session this shell started in its slot and lets the guard go; the lock goes with the shell.
quorl_release_slot() {
  [[ -n "$QUORL_SLOT" ]] || return 0
  quorl_stop_session
  rm -f "$QUORL_SLOT/xvfb.pid"
  if [[ -n "$QUORL_SLOT_GUARD_FD" ]]; then
    # The guard's pipe is already closed when the runner ends inside quorl_slot_run, and its number
    # may then hold a copy of another file that bash saved there; the guard then stops the slot once
    # more, which finds nothing left.
    if [[ "$(readlink "/proc/$BASHPID/fd/$QUORL_SLOT_GUARD_FD" 2>/dev/null)" == "$QUORL_SLOT/guard" ]]; then
      printf 'stopped\n' >&"$QUORL_SLOT_GUARD_FD" || true
      exec {QUORL_SLOT_GUARD_FD}>&-
    fi
    QUORL_SLOT_GUARD_FD=""
  fi
}

# Stops what a slot's runner left running: its wineserver (with every Wine process of the session)
# and its Xvfb.
quorl_stop_slot() { # slot-folder
  local slot="$1" pid
  if [[ -d "$slot/prefix" ]]; then
    WINEPREFIX="$slot/prefix" timeout 60 wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$slot/prefix" timeout 60 wineserver -w >/dev/null 2>&1 || true
  fi
  pid="$(cat "$slot/xvfb.pid" 2>/dev/null)" || pid=""
  if [[ "$pid" =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- '-displayfd'; then
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$slot/xvfb.pid"
}

# Stops the sessions of slots whose runner and guard were both killed. A slot still locked belongs
# to a runner or guard that stops its session itself; its lock is awaited, so that nothing of the
# slot runs when this returns.
quorl_stop_slots() {
  local slot fd
  [[ -d "$QUORL_SLOTS" ]] || return 0
  for slot in "$QUORL_SLOTS"/*/; do
    slot="${slot%/}"
    [[ -f "$slot/lock" ]] || continue
    exec {fd}>"$slot/lock"
    if flock -w 60 "$fd"; then quorl_stop_slot "$slot"; fi
    exec {fd}>&-
  done
}
