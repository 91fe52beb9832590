#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds every target and runs every test under Wine.
# Extra arguments go to ctest (for example -R common_tests).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

quorl_install_packages
quorl_fetch_deps
# Both switches are set every time: the run script shares this build folder and turns them off.
quorl_build -DQUORL_BUILD_TESTS=ON -DQUORL_BUILD_BENCHMARKS=ON

quorl_wine_env
trap quorl_stop_all EXIT
trap 'exit 130' INT TERM
quorl_start_xvfb
quorl_prepare_prefix
quorl_start_wineserver

set +e
(cd "$QUORL_BUILD" && ctest --output-on-failure -j "$(nproc)" "$@" </dev/null)
status=$?
set -e
exit $status
