#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds every target and runs every test under Wine.
# Extra arguments go to ctest (for example -R common_tests).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

quorl_install_packages
quorl_fetch_deps
quorl_build -DQUORL_BUILD_TESTS=ON

quorl_wine_env
trap quorl_stop_all EXIT
trap 'exit 130' INT TERM
quorl_start_xvfb
quorl_prepare_prefix
quorl_start_wineserver

set +e
# A test program that fails is run once more before the run fails: window tests under Wine and Xvfb
# on a loaded machine have failed once in many runs without a fault of the program. Both runs'
# output is printed, so a flaky test stays visible.
(cd "$QUORL_BUILD" && ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@" </dev/null)
status=$?
set -e
exit $status
