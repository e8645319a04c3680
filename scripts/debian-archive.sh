#!/usr/bin/env bash
# Prints the address of the Debian archive that this machine's apt already uses, so that
# fetching from it goes through the same mirror (and, through apt.conf, the same proxy).
#
#   debian-archive.sh [APT_ETC]   APT_ETC is apt's configuration folder (default /etc/apt)
#
# Looks at deb822 stanzas (sources.list.d/*.sources) first, then one-line entries
# (sources.list, sources.list.d/*.list). An address ending in /debian wins; otherwise the
# first entry for one of the machine's own Debian suites (or a Debian release name) that is
# not a security suite. Prints nothing and fails when apt knows no Debian archive.
set -euo pipefail
etc="${1:-/etc/apt}"
codename="${VANDRELS_OS_CODENAME:-$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")}"

# One "URI SUITE..." line per enabled source entry, in apt's reading order.
entries() {
  local f
  for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (uris != "" && types ~ /(^| )deb(-src)?( |$)/ && tolower(enabled) != "no")
          { n = split(uris, u, " "); for (i = 1; i <= n; i++) print u[i], suites }
        uris = types = suites = enabled = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { next }                       # continuation of a multi-line field (Signed-By)
      {
        field = tolower($0); sub(/:.*/, "", field)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value); gsub(/[ \t]+/, " ", value)
        if (field == "types") types = value
        else if (field == "uris") uris = value
        else if (field == "suites") suites = value
        else if (field == "enabled") enabled = value
      }
      END { flush() }' "$f"
  done
  for f in "$etc"/sources.list "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '
      $1 != "deb" && $1 != "deb-src" { next }
      {
        line = $0; sub(/#.*/, "", line)
        sub(/^[ \t]*deb(-src)?[ \t]+/, "", line)
        if (line ~ /^\[/) sub(/^\[[^]]*\][ \t]*/, "", line)   # [signed-by=... arch=...]
        n = split(line, w, /[ \t]+/)
        if (n >= 2) print w[1], w[2]
      }' "$f"
  done
}

list="$(entries | grep -v '^cdrom:' || true)"
# A mirror or proxy of the archive keeps its last path element in the usual case.
archive="$(awk '$1 ~ /\/debian\/?$/ { print $1; exit }' <<<"$list")"
if [ -z "$archive" ]; then
  archive="$(awk -v own="$codename" '
    {
      for (i = 2; i <= NF; i++) {
        suite = $i; sub(/-(updates|backports|proposed-updates)$/, "", suite)
        if ($i ~ /-security$/) continue
        if ((own != "" && suite == own) || suite ~ /^(stable|testing|unstable|oldstable|sid|bullseye|bookworm|trixie|forky|duke)$/) {
          print $1; exit
        }
      }
    }' <<<"$list")"
fi
[ -n "$archive" ] || exit 1
echo "${archive%/}"
