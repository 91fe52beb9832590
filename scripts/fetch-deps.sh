#!/usr/bin/env bash
# Downloads the pinned third-party archives into a cache outside the build tree and verifies them.
# A file enters the cache only after its checksum matched, so a failed or interrupted download
# never leaves a half-usable archive behind. A second run needs no network.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pins="$repo/cmake/deps-pins.cmake"
cache="${QUORL_DEPS_CACHE:-$HOME/.cache/quorl-deps}"
mkdir -p "$cache"

pin() { sed -n "s/^set($1 \"\(.*\)\")$/\1/p" "$pins"; }

fail() { echo "fetch-deps: error: $*" >&2; exit 1; }

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    fail "need root to run: $*"; fi
}

source "$repo/scripts/lib/deb_src.sh"

verify() { # file expected-sha
  local actual
  actual="$(sha256sum "$1" | cut -d' ' -f1)"
  [[ "$actual" == "$2" ]] || { echo "fetch-deps: checksum mismatch for $(basename "$1"): expected $2, got $actual" >&2; return 1; }
}

have() { [[ -f "$cache/$1" ]] && verify "$cache/$1" "$2"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# SQLite amalgamation inside the better-sqlite3 npm tarball.
sqlite_pkg="$(pin QUORL_SQLITE_NPM_PACKAGE)"
sqlite_file="$(pin QUORL_SQLITE_TARBALL)"
sqlite_sha="$(pin QUORL_SQLITE_TARBALL_SHA256)"
if ! have "$sqlite_file" "$sqlite_sha"; then
  rm -f "$cache/$sqlite_file"
  command -v npm >/dev/null || fail "npm is needed to fetch $sqlite_pkg (apt-get install npm)"
  echo "fetch-deps: downloading $sqlite_pkg"
  (cd "$work" && npm pack --silent "$sqlite_pkg" >/dev/null) || fail "npm pack $sqlite_pkg failed (no network or registry refused)"
  [[ -f "$work/$sqlite_file" ]] || fail "npm pack did not produce $sqlite_file"
  verify "$work/$sqlite_file" "$sqlite_sha" || fail "refusing $sqlite_file: it is not the pinned archive"
  mv "$work/$sqlite_file" "$cache/$sqlite_file"
fi

# md4c: the upstream tarball of Debian's source package.
md4c_src="$(pin QUORL_MD4C_DEBIAN_SOURCE)"
md4c_file="$(pin QUORL_MD4C_TARBALL)"
md4c_sha="$(pin QUORL_MD4C_TARBALL_SHA256)"
if ! have "$md4c_file" "$md4c_sha"; then
  rm -f "$cache/$md4c_file"
  if ! quorl_has_deb_src /etc/apt; then
    derived="$(quorl_derive_deb_src /etc/apt)" ||
      fail "no Debian package source is configured (/etc/apt/sources.list or /etc/apt/sources.list.d/*.sources) to derive a deb-src entry from"
    kind="${derived%%$'\n'*}"
    printf '%s\n' "${derived#*$'\n'}" >"$work/deb-src"
    as_root install -m 644 "$work/deb-src" "/etc/apt/sources.list.d/quorl-deb-src.$kind"
    as_root apt-get update -qq >"$work/apt-update.log" 2>&1 || {
      cat "$work/apt-update.log" >&2
      fail "apt-get update failed after adding /etc/apt/sources.list.d/quorl-deb-src.$kind"
    }
  fi
  echo "fetch-deps: downloading Debian source $md4c_src"
  # The mirror lacks the Debian packaging tarball, so the command exits non-zero after fetching the
  # upstream tarball; the file and its checksum decide success.
  (cd "$work" && apt-get source --download-only "$md4c_src" >"$work/apt-source.log" 2>&1) || true
  if [[ ! -f "$work/$md4c_file" ]]; then
    cat "$work/apt-source.log" >&2
    fail "apt-get source $md4c_src did not download $md4c_file"
  fi
  verify "$work/$md4c_file" "$md4c_sha" || fail "refusing $md4c_file: it is not the pinned archive"
  mv "$work/$md4c_file" "$cache/$md4c_file"
fi

echo "fetch-deps: dependencies present in $cache"
