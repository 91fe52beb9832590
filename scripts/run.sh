#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quorl and starts the main program under Wine: on the
# user's display when there is one, else on a private Xvfb with a screenshot saved in the build folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

quorl_install_packages
quorl_fetch_deps
quorl_build -DQUORL_BUILD_TESTS=OFF -DQUORL_BUILD_BENCHMARKS=OFF

exe="$QUORL_BUILD/app/quorl.exe"
if [[ ! -f "$exe" ]]; then
  echo "Quorl's main program is not built yet: this tree holds its foundations only (see README.md)." >&2
  exit 2
fi

quorl_wine_env
trap quorl_stop_all EXIT
trap 'exit 130' INT TERM
headless=""
if [[ -z "${DISPLAY:-}" ]]; then
  headless=1
  quorl_start_xvfb
fi
quorl_prepare_prefix
quorl_start_wineserver

if [[ -z "$headless" ]]; then
  wine "$exe" "$@"
  exit $?
fi

# Without a display: let the window come up, take a screenshot of the virtual screen, then stop.
command -v xwd >/dev/null || quorl_as_root apt-get install -y -qq x11-apps >/dev/null
command -v convert >/dev/null || quorl_as_root apt-get install -y -qq imagemagick >/dev/null
wine "$exe" "$@" </dev/null >/dev/null 2>&1 &
sleep "${QUORL_SCREENSHOT_DELAY:-8}"
shot="$QUORL_BUILD/quorl-screenshot.png"
xwd -root -silent -display "$DISPLAY" | convert xwd:- "$shot"
echo "screenshot: $shot"
