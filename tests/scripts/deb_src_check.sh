#!/usr/bin/env bash
# Checks how the set-up derives the Debian source-package entries from a machine's apt
# configuration, on fixture folders in both of apt's formats.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/deb_src.sh"

failures=0
fail() { echo "deb_src_check: FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fixture() { # name -> a fresh apt etc folder
  local d="$work/$1"
  mkdir -p "$d/sources.list.d"
  echo "$d"
}

expect_derived() { # case etc expected-text
  local got
  if ! got="$(quorl_derive_deb_src "$2")"; then fail "$1: nothing derived"; return; fi
  [[ "$got" == "$3" ]] || fail "$1: derived
$got
expected
$3"
}

# A container image: deb822 only, two stanzas, one of them disabled.
etc="$(fixture deb822)"
cat >"$etc/sources.list.d/debian.sources" <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://example.invalid/disabled
Suites: bookworm
Components: main
Enabled: no
SRC
cat >"$etc/sources.list.d/extra.sources" <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
SRC
quorl_has_deb_src "$etc" && fail "deb822: claims a deb-src entry where there is none"
expect_derived deb822 "$etc" "sources
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main"

# Debian 12 from its installer: only the one-line sources.list, with options and comments.
etc="$(fixture oneline)"
cat >"$etc/sources.list" <<'SRC'
# deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_]/ bookworm main
deb http://deb.debian.org/debian/ bookworm main non-free-firmware
# deb-src http://deb.debian.org/debian/ bookworm main non-free-firmware
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security bookworm-security main
SRC
quorl_has_deb_src "$etc" && fail "oneline: a commented deb-src line counts as configured"
expect_derived oneline "$etc" "list
deb-src http://deb.debian.org/debian/ bookworm main non-free-firmware
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.debian.org/debian-security bookworm-security main"

# Sources already configured, in either format.
etc="$(fixture has-oneline)"
printf 'deb http://deb.debian.org/debian bookworm main\ndeb-src http://deb.debian.org/debian bookworm main\n' \
  >"$etc/sources.list"
quorl_has_deb_src "$etc" || fail "has-oneline: the deb-src line is not seen"
etc="$(fixture has-deb822)"
printf 'Types: deb deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' \
  >"$etc/sources.list.d/debian.sources"
quorl_has_deb_src "$etc" || fail "has-deb822: 'Types: deb deb-src' is not seen"

# Nothing to derive from.
etc="$(fixture empty)"
quorl_derive_deb_src "$etc" >/dev/null && fail "empty: derived an entry from nothing"

if ((failures)); then exit 1; fi
echo "deb_src_check: all cases passed"
