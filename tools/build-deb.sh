#!/usr/bin/env bash
# Builds the Debian source and binary packages with dpkg-buildpackage from debian/, as Debian's
# build machines do, into OUTDIR:
#   whirlbeak_<upstream>.orig.tar.xz     the tracked files of this checkout less debian/ (what a
#                                        release archive of the repository holds)
#   whirlbeak_<version>.debian.tar.xz, .dsc, _<arch>.buildinfo, _<arch>.changes
#   whirlbeak_<version>_<arch>.deb and whirlbeak-dbgsym_<version>_<arch>.deb
# The files are taken as they are in the work tree. SOURCE_DATE_EPOCH is the time of
# debian/changelog's last entry unless it is set (as Debian's build machines take it), and the
# upstream tarball's members have fixed owners, modes and times, so that the same sources give
# the same bytes wherever and whenever they are built.
# DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck leave the tests out. The log is
# OUTDIR/whirlbeak_<version>_<arch>.build.
#   build-deb.sh OUTDIR [JOBS]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$1
jobs=${2:-$(nproc)}
cd "$src"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "build-deb.sh: $src is not a git checkout (the package holds its tracked files)" >&2; exit 1; }

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${version%-*}
project=$(sed -nE 's/^project\(whirlbeak VERSION ([^ ]+).*/\1/p' CMakeLists.txt)
if [[ $upstream != "$project" ]]; then
  echo "build-deb.sh: debian/changelog is at $version, CMakeLists.txt at $project:" \
       "add a debian/changelog entry for $project-1" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l debian/changelog -S Timestamp)}
arch=$(dpkg --print-architecture)

mkdir -p "$out"
out=$(cd "$out" && pwd)
tree=$out/whirlbeak-$upstream
rm -rf "$tree" "$out"/whirlbeak_* "$out"/whirlbeak-dbgsym_*

# The upstream tarball: the tracked files (those deleted in the work tree left out) in the
# index's order, with the modes git gives them (0644, or 0755 where any execute bit is set).
tracked() { git ls-files -z -- "$@" | while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done; }
tracked ':(exclude)debian' |
  tar --create --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
      --mode='a+rX,u+w,go-w' --transform="s,^,whirlbeak-$upstream/,S" \
      --null --no-recursion --files-from=- |
  xz --threads=1 -6 >"$out/whirlbeak_$upstream.orig.tar.xz"
tar -xf "$out/whirlbeak_$upstream.orig.tar.xz" -C "$out"
tracked debian | tar --create --null --no-recursion --files-from=- | tar -x -C "$tree"
# dpkg-source packs debian/ with the modes and times it finds (the times clamped to
# SOURCE_DATE_EPOCH), and dh_installdocs keeps them: those of the tarball, whatever the umask
# and the checkout's times.
chmod -R a+rX,u+w,go-w "$tree"
find "$tree" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

log=$out/whirlbeak_${version}_$arch.build
echo "== dpkg-buildpackage in $tree (log: $log)"
if ! (cd "$tree" && dpkg-buildpackage --no-sign -J"$jobs") >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "build-deb.sh: dpkg-buildpackage failed (the whole log: $log)" >&2
  exit 1
fi
grep -E '^[0-9]+% tests passed|No tests were found' "$log" || echo "(the tests were not run: nocheck)"
(cd "$out" && ls -l --time-style=+ whirlbeak_* whirlbeak-dbgsym_* | awk '!/\.build$/ {print $5, $6}')
