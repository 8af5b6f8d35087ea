#!/usr/bin/env bash
# The packages build to the same bytes from the same sources: a fresh clone of this checkout
# (its tracked files as they are in the work tree), in another folder, with another umask, later
# and without the tests, builds the same upstream tarball, source package and binary packages
# as the build given, whose SOURCE_DATE_EPOCH must be the time of debian/changelog's last entry
# (the one Debian's build machines take).
#   reproducible.sh whirlbeak_<version>_<arch>.changes [JOBS]
set -euo pipefail
changes=$(realpath "$1")
jobs=${2:-$(nproc)}
src=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(dirname "$changes")
buildinfo=${changes%.changes}.buildinfo
fail() { echo "FAIL: $*"; exit 1; }

epoch=$(sed -n 's/^ SOURCE_DATE_EPOCH="\([0-9]*\)"$/\1/p' "$buildinfo")
[[ -n $epoch ]] || fail "$buildinfo records no SOURCE_DATE_EPOCH"
entry=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)
[[ $epoch == "$entry" ]] ||
  fail "the build's SOURCE_DATE_EPOCH is $epoch, debian/changelog's last entry's time $entry"

# The other build's umask: whichever of 022 and 077 this one is not.
other=0077
[[ $(umask) == 0077 ]] && other=0022
tmp=$(mktemp -d /tmp/whirlbeak-reproducible.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# A commit of the work tree's tracked files, changes not yet committed included (git stash
# create makes it without touching the work tree or any branch); its own commit time is now,
# so the epoch of the first build is passed along.
commit=$(git -C "$src" stash create)
commit=${commit:-$(git -C "$src" rev-parse HEAD)}
echo "== umask $other, $tmp/clone, $(date -u +%T), DEB_BUILD_OPTIONS=nocheck (the first: umask $(umask), $src)"
(
  umask "$other"
  git clone --quiet --no-local --no-checkout "$src" "$tmp/clone"
  git -C "$tmp/clone" fetch --quiet "$src" "$commit"
  git -C "$tmp/clone" checkout --quiet --detach "$commit"
  SOURCE_DATE_EPOCH=$epoch DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck \
    "$tmp/clone/tools/build-deb.sh" "$tmp/out" "$jobs" >"$tmp/build.txt" 2>&1 ||
    { cat "$tmp/build.txt"; exit 1; }
) || fail "the second build failed"

version=$(sed -n 's/^Version: //p' "$changes")
arch=$(sed -n 's/^Architecture: source //p' "$changes")
same=1
for f in "whirlbeak_${version%-*}.orig.tar.xz" "whirlbeak_$version.debian.tar.xz" "whirlbeak_$version.dsc" \
         "whirlbeak_${version}_$arch.deb" "whirlbeak-dbgsym_${version}_$arch.deb"; do
  a=$(sha256sum <"$dir/$f" | cut -d' ' -f1)
  b=$(sha256sum <"$tmp/out/$f" | cut -d' ' -f1)
  if [[ $a == "$b" ]]; then
    echo "same     $a  $f"
  else
    echo "DIFFERS  $a  $f"
    echo "         $b  (the second build)"
    same=0
  fi
done
(( same )) || fail "the two builds differ"
echo "== the two builds are identical"
