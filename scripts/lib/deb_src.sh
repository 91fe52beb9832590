# Derives the apt source entries for Debian source packages from the binary entries a machine is
# configured with. Debian 12 from its installer has /etc/apt/sources.list in the one-line format;
# container images and newer installs have /etc/apt/sources.list.d/debian.sources in deb822.
# Source it; it defines functions only.

# True when some configured entry already serves source packages.
quorl_has_deb_src() { # apt-etc-dir
  local etc="$1" f
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [[ -f "$f" ]] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done
  for f in "$etc"/sources.list.d/*.sources; do
    [[ -f "$f" ]] && grep -Eiq '^Types:.*[[:space:]:]deb-src([[:space:]]|$)' "$f" && return 0
  done
  return 1
}

# Prints a source list that serves the sources of every configured binary entry, with the same
# mirrors, suites, components and signing options, and prints the file name it belongs in
# (".sources" for deb822, ".list" for one-line entries) on its first line. Fails when nothing
# is configured to derive it from.
quorl_derive_deb_src() { # apt-etc-dir
  local etc="$1" f out=""
  # deb822 stanzas: keep those whose Types list "deb", and serve sources only.
  local stanzas
  for f in "$etc"/sources.list.d/*.sources; do
    [[ -f "$f" ]] || continue
    stanzas="$(awk '
      BEGIN { RS = "" }
      {
        n = split($0, lines, "\n"); keep = 0; text = ""
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (tolower(line) ~ /^types:/) {
            m = split(substr(line, 7), types, /[ \t]+/)
            for (j = 1; j <= m; j++) if (types[j] == "deb") keep = 1
            line = "Types: deb-src"
          }
          if (tolower(line) ~ /^enabled:[ \t]*no/) { keep = 0; break }
          text = text line "\n"
        }
        if (keep) printf "%s\n", text
      }' "$f")"
    [[ -n "$stanzas" ]] && out+="${out:+$'\n\n'}$stanzas"
  done
  if [[ -n "$out" ]]; then
    printf 'sources\n%s\n' "$out"
    return 0
  fi
  # One-line entries: "deb [options] uri suite components..." becomes "deb-src ...".
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    out+="$(sed -n -E 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$f")"$'\n'
  done
  if [[ -n "${out//$'\n'/}" ]]; then
    printf 'list\n%s' "$out"
    return 0
  fi
  return 1
}
