#!/usr/bin/env bash
# Each case is an apt configuration folder written from the table below and the archive
# address scripts/debian-archive.sh must take from it ("-" when it must find none).
set -uo pipefail
script="${1:?path of debian-archive.sh}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VANDRELS_OS_CODENAME=bookworm
failed=0

# check NAME EXPECTED FILE=CONTENT...
check() {
  local name="$1" want="$2" etc="$work/$1" got
  shift 2
  mkdir -p "$etc/sources.list.d"
  for entry in "$@"; do printf '%b' "${entry#*=}" >"$etc/${entry%%=*}"; done
  got="$(bash "$script" "$etc" 2>&1)" || got="-"
  if [ "$got" = "$want" ]; then echo "ok   $name"; else echo "FAIL $name: got '$got', want '$want'"; failed=1; fi
}

standard='Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\n'
check deb822_default "http://deb.debian.org/debian" "sources.list.d/debian.sources=$standard"
check deb822_mirror_first_of_two_uris "http://mirror.example.net/debian" \
  'sources.list.d/debian.sources=Types: deb deb-src\nURIs: http://mirror.example.net/debian/ http://deb.debian.org/debian\nSuites: bookworm\nComponents: main contrib\n'
check deb822_security_listed_first "http://apt-cache.lan:3142/debian" \
  'sources.list.d/a-security.sources=Types: deb\nURIs: http://apt-cache.lan:3142/debian-security\nSuites: bookworm-security\nComponents: main\n' \
  'sources.list.d/debian.sources=Types: deb\nURIs: http://apt-cache.lan:3142/debian\nSuites: bookworm\nComponents: main\n'
check deb822_disabled_stanza_skipped "https://mirror.example.org/debian" \
  'sources.list.d/debian.sources=Enabled: no\nTypes: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm\n\nTypes: deb\nURIs: https://mirror.example.org/debian\nSuites: bookworm\n'
check deb822_multiline_signed_by "http://ftp.example.de/debian" \
  'sources.list.d/debian.sources=Types: deb\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n URIs: http://wrong.example/debian\n -----END PGP PUBLIC KEY BLOCK-----\nURIs: http://ftp.example.de/debian\nSuites: bookworm\n'
check deb822_mirror_by_suite "mirror+file:///etc/apt/mirrors/debian.list" \
  'sources.list.d/nodesource.sources=Types: deb\nURIs: https://deb.nodesource.com/node_20.x\nSuites: nodistro\nComponents: main\n' \
  'sources.list.d/debian.sources=Types: deb\nURIs: mirror+file:///etc/apt/mirrors/debian.list\nSuites: bookworm bookworm-updates\n'
check one_line_with_options "http://proxy.corp:8080/debian" \
  'sources.list=# comment\ndeb cdrom:[Debian GNU/Linux 12 _Bookworm_]/ bookworm main\ndeb [arch=amd64 signed-by=/k.gpg] http://proxy.corp:8080/debian/ bookworm main\n'
check one_line_mirror_by_suite "http://ftp.example.com/pub/linux/dist" \
  'sources.list.d/extra.list=deb http://security.example.com/pub/linux/dist-security bookworm-security main\ndeb http://ftp.example.com/pub/linux/dist bookworm main\n'
check deb822_before_one_line "http://deb822.example/debian" \
  'sources.list=deb http://oneline.example/debian bookworm main\n' \
  'sources.list.d/debian.sources=Types: deb\nURIs: http://deb822.example/debian\nSuites: bookworm\n'
check no_debian_archive "-" 'sources.list.d/other.list=deb https://packages.example.com/repo stable-extra main\n'
check empty_configuration "-"

exit $failed
