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

# Without a display: the program draws its window on the private Xvfb and saves that window's
# picture itself (its screenshot switch), then ends.
shot="$QUORL_BUILD/quorl-screenshot.png"
rm -f "$shot"
# With nothing asked for, the picture shows a folder of many kinds of files in the details view.
if [[ $# -eq 0 ]]; then
  set -- --size 1280x800 --view details 'C:\windows'
fi
status=0
timeout 120 wine "$exe" --shot "$(winepath -w "$shot")" "$@" </dev/null >/dev/null 2>&1 || status=$?
[[ -s "$shot" ]] || quorl_die "no screenshot was written (exit status $status)"
echo "screenshot: $shot"
