#!/bin/sh
# Fetches the lwIP TCP/IP stack from its Debian source package and unpacks
# it into DEST, for the network build of the device library and yxnetpeer.
#
#   scripts/fetch-lwip.sh DEST
#
# The source comes through a private apt configuration that adds a deb-src
# line for the system's own Debian mirror and suite; the system's sources,
# lists and caches are not touched. Trust chain, each link checked here:
#   1. the suite's InRelease carries a valid signature from the archive
#      keyring (apt checks it, gpgv checks it again below);
#   2. the Sources index matches its hash in InRelease (apt);
#   3. the .dsc matches its SHA-256 in the Sources index (checked below);
#   4. the tarballs match the checksums in the .dsc (dpkg-source -x).
# Downloads are kept in a cache (YX_LWIP_CACHE, default ~/.cache/yx40/lwip)
# so a second build needs no network; the cached .dsc is checked again
# against the hash recorded when it was first verified.
set -eu

dest=${1:?usage: fetch-lwip.sh DEST}
cache=${YX_LWIP_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/yx40/lwip}
keyring=${YX_LWIP_KEYRING:-/usr/share/keyrings/debian-archive-keyring.gpg}

say() { echo "fetch-lwip: $*" >&2; }
die() { say "$*"; exit 1; }

if [ -f "$dest/.yx-lwip-version" ] && [ -f "$dest/src/core/tcp.c" ]; then
    exit 0
fi

for tool in apt-get gpgv dpkg-source sha256sum awk; do
    command -v "$tool" >/dev/null 2>&1 || die "needs $tool (packages apt, gpgv, dpkg-dev)"
done
[ -r "$keyring" ] || die "archive keyring $keyring missing (package debian-archive-keyring)"

mkdir -p "$cache"

# The suite and mirror of this system: the index target whose release is
# the system's code name.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || die "no VERSION_CODENAME in /etc/os-release"

fetch() {
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
        awk -v s="$codename" '$2 == s { print $1; exit }')
    [ -n "$mirror" ] || die "no apt source for suite $codename"

    apt=$cache/apt
    rm -rf "$apt"
    mkdir -p "$apt/sources.list.d" "$apt/preferences.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    echo "deb-src [signed-by=$keyring] $mirror $codename main" >"$apt/sources.list"
    set -- -o "Dir::Etc::sourcelist=$apt/sources.list" \
        -o "Dir::Etc::sourceparts=$apt/sources.list.d" \
        -o "Dir::Etc::preferencesparts=$apt/preferences.d" \
        -o "Dir::State::Lists=$apt/lists" \
        -o "Dir::Cache=$apt/cache" \
        -o "APT::Sandbox::User=root" -qq

    apt-get "$@" update || die "apt-get update of the private source list failed"

    inrelease=$(ls "$apt"/lists/*_InRelease 2>/dev/null | head -n 1)
    [ -n "$inrelease" ] || die "no InRelease file was fetched"
    gpgv --keyring "$keyring" "$inrelease" 2>/dev/null || die "InRelease signature does not verify"

    sources=$(ls "$apt"/lists/*_source_Sources* 2>/dev/null | head -n 1)
    [ -n "$sources" ] || die "no Sources index was fetched"

    # The lwip paragraph: its version and the .dsc's SHA-256 (apt may keep
    # the index compressed; apt-helper reads any form).
    /usr/lib/apt/apt-helper cat-file "$sources" | awk '
        /^Package: / { pkg = $2; ver = ""; insha = 0 }
        pkg == "lwip" && /^Version: / { ver = $2 }
        pkg == "lwip" && /^Checksums-Sha256:/ { insha = 1; next }
        pkg == "lwip" && insha && /^ / { if ($3 ~ /\.dsc$/) print ver, $1, $3; next }
        { insha = 0 }
    ' | tail -n 1 >"$cache/dsc.expected"
    [ -s "$cache/dsc.expected" ] || die "lwip is not in the $codename Sources index"

    (cd "$cache" && rm -f ./*.dsc ./*.tar.* && apt-get "$@" source --download-only lwip) ||
        die "apt-get source lwip failed"
    rm -rf "$apt"
}

dsc_ok() {
    [ -s "$cache/dsc.expected" ] || return 1
    read -r _ sum name <"$cache/dsc.expected"
    [ -f "$cache/$name" ] || return 1
    echo "$sum  $cache/$name" | sha256sum -c --status
}

if ! dsc_ok; then
    fetch
    dsc_ok || die ".dsc does not match its hash in the signed Sources index"
fi
read -r version _ dsc <"$cache/dsc.expected"

tmp=$dest.tmp
rm -rf "$tmp"
mkdir -p "$(dirname "$dest")"
# dpkg-source checks every tarball against the .dsc's checksums. (Its
# notice that the uploader's own signature cannot be checked is expected:
# the .dsc is trusted through the signed archive index above.)
if ! dpkg-source --require-strong-checksums -x "$cache/$dsc" "$tmp" >"$dest.log" 2>&1; then
    cat "$dest.log" >&2
    die "dpkg-source could not verify and unpack $dsc"
fi
rm -f "$dest.log"
echo "$version" >"$tmp/.yx-lwip-version"
rm -rf "$dest"
mv "$tmp" "$dest"
say "lwip $version unpacked in $dest"
