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
    fonts-noto-cjk fonts-dejavu-core googletest npm unzip libarchive-tools opencc python3)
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

quorl_start_xvfb() {
  local fdfile
  fdfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" </dev/null >/dev/null 2>&1 &
  QUORL_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [[ -s "$fdfile" ]] && break
    kill -0 "$QUORL_XVFB_PID" 2>/dev/null || quorl_die "Xvfb did not start"
    sleep 0.1
  done
  [[ -s "$fdfile" ]] || quorl_die "Xvfb did not report a display"
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
  quorl_log "Xvfb on $DISPLAY (pid $QUORL_XVFB_PID)"
}

quorl_start_wineserver() {
  setsid nohup wineserver -p </dev/null >/dev/null 2>&1 &
  QUORL_WINESERVER_STARTED=1
  # The first program of a session starts Wine's own services (explorer, services, plugplay),
  # which inherit its standard handles. Start them here on /dev/null so they never hold the
  # pipes of ctest or of CI.
  wine wineboot </dev/null >/dev/null 2>&1 || quorl_die "wine did not start in $WINEPREFIX"
  # The first program that makes a window starts the session's desktop (explorer.exe /desktop) and
  # its RPC service, which then live until the session ends holding that program's standard
  # handles: a test program's pipe would stay open and ctest would count the whole session as its
  # run time. rundll32 makes a window and ends, so both start here, on /dev/null.
  wine rundll32.exe user32.dll,MessageBeep </dev/null >/dev/null 2>&1 ||
    quorl_die "the Wine desktop did not start in $WINEPREFIX"
}

quorl_stop_all() {
  if [[ -n "$QUORL_WINESERVER_STARTED" ]]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    QUORL_WINESERVER_STARTED=""
  fi
  if [[ -n "$QUORL_XVFB_PID" ]]; then
    kill "$QUORL_XVFB_PID" 2>/dev/null || true
    wait "$QUORL_XVFB_PID" 2>/dev/null || true
    QUORL_XVFB_PID=""
  fi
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
# program and its window tests, the modal dialog tests, the colour picker, shortcut help and toolbar
# customise window tests and the search menu tests (whose menus take the activation) show and close
# many such windows, so for them Wine places the windows itself. The tab drag and tear-off tests need
# it too: a managed window does not follow the pointer in the system's move loop without a window
# manager. Wine keys this setting by the program's file name, so the list names the test programs
# that hold those tests.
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
    ui_popups_color_picker_tests; do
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
  printf '%s\n' "$reg" >"$WINEPREFIX/quorl-prefix.reg"
  wine regedit /S "$(winepath -w "$WINEPREFIX/quorl-prefix.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 ||
    quorl_die "registry set-up of the prefix failed"
  wineserver -w
  echo "$want" >"$stamp"
}
